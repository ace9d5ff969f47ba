// Buffer and global modes, window and global colours, and the position
// report.
#pragma once

#include <cstdint>

#include "core/records.h"

constexpr int NUM_COLORS = 16;
// "BLACK" .. "WHITE", numbered 0..15; "GREY" (7) and "GRAY" (8) differ.
extern const char* const color_names[NUM_COLORS];

// The number of a colour name (already upper case), or -1.
int color_number(const char* name);
// The bit of a mode name (already upper case), or 0.
int mode_bit(const char* name);

// What buffer-position reports, computed without moving the dot.
struct BufferPosition {
    int64_t line;          // the dot's line, from 1
    int64_t lines;         // lines of the buffer plus 1
    int col;               // the dot's display column
    int end_col;           // display column of the end of the dot's line
    int64_t chars_before;  // characters before the dot
    int64_t chars;         // characters in the buffer
    int percent;           // 100 * before / total, 0 when empty
    int code;              // byte at the dot, 13 at a line end
};
BufferPosition measure_position();
