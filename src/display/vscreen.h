// The screen images and the writers of the virtual screen, shared by the
// redisplay, the mode line and the pager.
#pragma once

#include <cstdint>

#include "core/records.h"

enum : int {
    P_GARBAGE = 0x01,   // physical: the terminal's content of the row is unknown
    V_CHANGED = 0x02,   // virtual: compare with the terminal
    V_EXTENDED = 0x04,  // virtual: the current line drawn shifted
};

constexpr int NO_HL_LEFT = 999;
constexpr int NO_HL_RIGHT = 0;

// One terminal cell. Below 0x100 it is the byte sent as it is; with
// CELL_GLYPH it is a character of UTF-8 text: its code point in the low 21
// bits, one combining character above them (0 for none), CELL_WIDE when it
// covers this cell and the next, which then holds CELL_RIGHT_HALF.
using Cell = uint64_t;
constexpr Cell CELL_GLYPH = Cell(1) << 63;
constexpr Cell CELL_WIDE = Cell(1) << 62;
constexpr Cell CELL_RIGHT_HALF = Cell(1) << 61;
constexpr int CELL_MARK_SHIFT = 21;
constexpr Cell CELL_CP_MASK = (Cell(1) << 21) - 1;

inline bool cell_is_right_half(Cell c) { return c == CELL_RIGHT_HALF; }
// The text a cell holds, as a string of bytes ("" for a right half).
int cell_bytes(Cell c, unsigned char* out);   // out holds at least 8 bytes

// One row of a screen image; the cells follow the record in one allocation.
struct alignas(8) ScreenRow {
    int32_t row_flags;
    int32_t cur_fg, cur_bg;
    int32_t req_fg, req_bg;
    int32_t hl_left, hl_right;
    int32_t unused_pad;

    Cell* cells() { return reinterpret_cast<Cell*>(this + 1); }
    const Cell* cells() const { return reinterpret_cast<const Cell*>(this + 1); }
};
static_assert(sizeof(ScreenRow) % alignof(Cell) == 0);

// Columns and text rows the images can serve right now (never more than
// what was allocated, whatever the terminal geometry says).
int vs_cols();
int vs_rows();
ScreenRow* vrow(int row);   // null outside the image
ScreenRow* prow(int row);

void vs_move(int row, int hidden);   // writing position, `hidden` columns hidden
void vs_put(int c);
// A character of UTF-8 text taking `cells` cells (0 combines it with the
// cell before); a wide one never shows split at either edge.
void vs_put_glyph(uint32_t cp, int cells);
// The bytes of a line from the writing position, stopping once past the
// right edge (which then shows '$'): a long line costs only what shows.
void vs_put_text(const unsigned char* text, int len);
void vs_clear_rest();

// Column after byte c drawn at column col (tabs counted from column 0).
int display_advance(int col, unsigned char c);

// Redraws the rows of the physical screen whose virtual rows changed; stops
// early on type-ahead unless forced.
void update_physical(bool force);

// The mode line of w, into the virtual screen.
void mode_line(Window* w);
