// Checks of the editor's records that hold after every command: the
// windows tile the screen, every position lies inside its line, and each
// buffer's known line count is what a walk finds.
#pragma once

#include <string>

#include "core/editor.h"

// Windows of the shown screen cover rows 0 .. rows-1 exactly, in order.
void check_tiling(Editor& e, const std::string& step);
// Every position lies in its buffer; window_count matches the windows.
void check_positions(Editor& e, const std::string& step);
// Buffer::line_count, when known, is the number of lines a walk finds.
void check_line_counts(Editor& e, const std::string& step);
