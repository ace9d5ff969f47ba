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

// One terminal cell. Its content is a byte sent as it is (CELL_BYTE), a
// code point of UTF-8 text (CELL_CODE), or a cluster of several code points
// (CELL_CLUSTER: `ch` numbers it in the cluster table, display/cluster.h).
// A glyph `width` cells wide is followed by width - 1 cells of CELL_COVERED,
// which show part of it and send nothing. `attr` is reserved for the cell's
// own colours and stays 0 for now.
enum : uint8_t { CELL_BYTE = 0, CELL_CODE = 1, CELL_CLUSTER = 2, CELL_COVERED = 3 };

struct Cell {
    uint32_t ch = ' ';
    uint8_t kind = CELL_BYTE;
    uint8_t width = 1;
    uint16_t attr = 0;

    constexpr Cell() = default;
    constexpr Cell(int byte) : ch((uint32_t)(unsigned char)byte) {}
    constexpr Cell(uint32_t c, uint8_t k, uint8_t w) : ch(c), kind(k), width(w) {}
    bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 8);

inline constexpr Cell covered_cell() { return Cell(0, CELL_COVERED, 0); }
inline bool cell_is_right_half(const Cell& c) { return c.kind == CELL_COVERED; }
// The bytes a cell sends (none for a covered one) into out, at most
// CELL_BYTES_MAX of them; their count.
constexpr int CELL_BYTES_MAX = 4 * 64 + 8;
int cell_bytes(const Cell& c, unsigned char* out);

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
// The n bytes of one cluster of UTF-8 text taking `cells` cells; a wide one
// never shows split at either edge.
void vs_put_cluster(const unsigned char* s, int n, int cells);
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
