// Fitting a screen's windows to a number of terminal rows.
#pragma once

#include "core/records.h"

// Re-tiles the windows of sp over `rows` rows above the message line, in
// their order, each keeping its share of the rows (mode line included).
// Windows that cannot keep one text row and a mode line are freed, from
// the bottom up. sp's cur_window moves to the lowest window kept when it
// was freed. Returns the number of windows freed.
int retile_windows(Screen* sp, int rows);

// Rows the windows of a list cover, mode lines included.
int tiled_rows(const Window* first);

// Whether the windows of a list tile `rows` rows and each has the rows it
// needs (a text row above its mode line while mode lines are shown).
bool tiling_holds(const Window* first, int rows);
