// The screen images and the writers of the virtual screen, shared by the
// redisplay, the mode line and the pager.
#pragma once

#include "core/records.h"

enum : int {
    P_GARBAGE = 0x01,   // physical: the terminal's content of the row is unknown
    V_CHANGED = 0x02,   // virtual: compare with the terminal
    V_EXTENDED = 0x04,  // virtual: the current line drawn shifted
};

constexpr int NO_HL_LEFT = 999;
constexpr int NO_HL_RIGHT = 0;

// One row of a screen image; the cells follow the record in one allocation.
struct ScreenRow {
    int32_t row_flags;
    int32_t cur_fg, cur_bg;
    int32_t req_fg, req_bg;
    int32_t hl_left, hl_right;

    unsigned char* cells() { return reinterpret_cast<unsigned char*>(this + 1); }
    const unsigned char* cells() const {
        return reinterpret_cast<const unsigned char*>(this + 1);
    }
};

// Columns and text rows the images can serve right now (never more than
// what was allocated, whatever the terminal geometry says).
int vs_cols();
int vs_rows();
ScreenRow* vrow(int row);   // null outside the image
ScreenRow* prow(int row);

void vs_move(int row, int hidden);   // writing position, `hidden` columns hidden
void vs_put(int c);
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
