// The records every subsystem shares: lines, buffers, windows, screens,
// key codes and bindings, with their mode, flag and redisplay bits.
//
// Lengths, offsets, rows and counts are 32-bit ints throughout, so a line of
// any size and a terminal of any height are represented exactly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/status.h"

// ---- Key codes ---------------------------------------------------------
enum : int {
    CTRL = 0x0100,
    META = 0x0200,
    CTLX = 0x0400,
    SPEC = 0x0800,
    MOUS = 0x1000,
    SHFT = 0x2000,
    ALTD = 0x4000,
};
using KeyCode = int;

// A mouse event: MOUS without SPEC (MOUS with SPEC marks pasted text).
inline bool is_mouse_key(KeyCode k) { return (k & (MOUS | SPEC)) == MOUS; }

// ---- Text lines ----------------------------------------------------------
// Every line lives in one range of address space, reserved at the first
// request for line memory (text/linemem.h), so that a link names a line by
// its offset in the range in units of 4 bytes: 32 bits reach 16 GiB of
// lines, and the header is two such links and a length, 12 bytes.
struct LineRange {
    char* base = nullptr;  // offset 0 is no line: it stands for a null link
    size_t size = 0;
};
extern LineRange line_range;

// One allocation holds the 12-byte header and the text directly after it.
// The room for text is not stored: it is what the allocation holds beyond
// the header (line_capacity in text/line.h), which keeps a line of a big
// file at 12 bytes plus its text, rounded to 4 so the next one stays
// aligned.
struct TextLine {
    uint32_t succ_;
    uint32_t pred_;
    int32_t used_len;
    unsigned char text_[];  // starts at LINE_HEAD

    // The links are reached only through these, so that how a line names
    // its neighbours is decided here alone.
    TextLine* succ() const { return at(succ_); }
    TextLine* pred() const { return at(pred_); }
    void set_succ(const TextLine* lp) { succ_ = link(lp); }
    void set_pred(const TextLine* lp) { pred_ = link(lp); }

    unsigned char* text() { return text_; }
    const unsigned char* text() const { return text_; }

    static TextLine* at(uint32_t v) {
        return v ? reinterpret_cast<TextLine*>(line_range.base + (static_cast<uintptr_t>(v) << 2)) : nullptr;
    }
    static uint32_t link(const TextLine* lp) {
        if (!lp) return 0;
        uintptr_t off = reinterpret_cast<uintptr_t>(lp) - reinterpret_cast<uintptr_t>(line_range.base);
#ifndef NDEBUG
        if (off >= line_range.size || (off & 3) != 0) line_outside_range(lp);
#endif
        return static_cast<uint32_t>(off >> 2);
    }
    [[noreturn]] static void line_outside_range(const TextLine* lp);
};
constexpr size_t LINE_HEAD = offsetof(TextLine, text_);
static_assert(LINE_HEAD == 12, "the header is two links and a length");
// Lines packed one after another are rounded to this.
constexpr size_t LINE_ALIGN = alignof(TextLine);
static_assert(LINE_ALIGN == 4 && sizeof(TextLine) == 12, "a line is aligned to 4 and padded to nothing");
// The most line memory the links can reach.
constexpr size_t LINE_RANGE_MAX = size_t{1} << 34;

constexpr int NMARKS = 16;

// ---- Buffers ---------------------------------------------------------------
enum : int {
    B_INVISIBLE = 0x01,
    B_CHANGED = 0x02,
    B_TRUNCATED = 0x04,
    B_NARROWED = 0x08,
};

enum : int {
    WRAP = 0x001,
    CMODE = 0x002,
    SPELL = 0x004,
    EXACT = 0x008,
    VIEW = 0x010,
    OVER = 0x020,
    MAGIC = 0x040,
    CRYPT = 0x080,
    ASAVE = 0x100,
    REP = 0x200,
    ABBREV = 0x400,
};
constexpr int NUM_MODES = 11;
extern const char* const mode_names[NUM_MODES];  // "WRAP" .. "ABBREV"
extern const char mode_letters[];                 // "WCSEVOMYARB"

struct UndoRecord;
struct UndoBlock;

struct LineCheckpoint {
    TextLine* line;
    int32_t num;
};

// A declared parameter of a stored procedure.
struct ParamNode {
    ParamNode* next;
    char name[20];
};

constexpr int NFILEN = 256;
constexpr int NBUFN = 128;
constexpr int NKEYLEN = 128;
// Line numbers a buffer remembers.
constexpr int NLNUM = 4;

// Where a window stands in its buffer: the dot, the marks and the first
// column shown. A window is one (its base, so its fields read as
// wp->dot_line); a buffer keeps one for when no window shows it. Saving,
// restoring and copying a window's positions are assignments of this.
struct Positions {
    TextLine* dot_line;
    int32_t dot_off;
    TextLine* mark_line[NMARKS];
    int32_t mark_off[NMARKS];
    int32_t first_col;

    // The dot at the start of lp and no marks; the first column stays.
    void start_at(TextLine* lp) {
        dot_line = lp;
        dot_off = 0;
        for (int i = 0; i < NMARKS; ++i) {
            mark_line[i] = nullptr;
            mark_off[i] = 0;
        }
    }
};

struct Buffer {
    Buffer* buf_next;
    Positions saved;   // the last window's, while no window shows the buffer
    TextLine* header;
    TextLine* cut_above;
    TextLine* cut_below;
    int is_active;
    int window_count;
    int exec_count;
    int buf_flags;
    int32_t modes;
    char file_name[NFILEN];
    char buf_name[NBUFN];
    char crypt_key[NKEYLEN];
    int32_t param_count;
    ParamNode* param_list;
    // The change history (text/undo.h): changes that undo takes back,
    // newest first, and changes that redo brings back, next first. Both
    // lists are linked both ways so that the far end can be shed at once.
    UndoRecord* undo_list;
    UndoRecord* undo_oldest;
    UndoRecord* redo_list;
    UndoRecord* redo_last;
    // the blocks each list's new records are cut from (text/undo.cpp)
    UndoBlock* undo_block;
    UndoBlock* redo_block;
    int32_t undo_count;
    int32_t redo_count;
    int32_t last_used;

    // Line-number cache (text/linenum.h): lnum_line[i], when not null, is a
    // live line of this buffer numbered lnum[i] (1-based), most recently
    // used first. Primitives that restructure the ring keep it right or
    // clear it.
    TextLine* lnum_line[NLNUM];
    int32_t lnum[NLNUM];
    // Checkpoints of a file read whole: every LNUM_STEP-th line with its
    // number, in order, kept right by the same primitives (and dropped with
    // the cache), so that going to any line walks at most half a step.
    // A checkpoint whose line is null is a dead one: its number still
    // orders it among the others. Those from lnum_lazy_from on are
    // lnum_lazy_delta lines further down than their num says, and
    // lnum_where finds a line's checkpoint by the line's address.
    LineCheckpoint* lnum_marks;
    int32_t lnum_mark_count;
    int32_t lnum_mark_cap;
    int32_t lnum_dead;
    int32_t lnum_lazy_from;
    int64_t lnum_lazy_delta;
    LineCheckpoint* lnum_where;  // open addressing; num is the index there
    uint32_t lnum_where_mask;    // its size less one, 0 while there is none
    // Lines in the ring (the header not counted), -1 when unknown. Kept by
    // the primitives, the file reader and narrowing, so that line numbers
    // near the end can be counted back from the header.
    int32_t line_count;
};

// Changed and not invisible.
inline bool buffer_is_modified(const Buffer* b) {
    return (b->buf_flags & (B_INVISIBLE | B_CHANGED)) == B_CHANGED;
}

// ---- Windows ----------------------------------------------------------------
enum : int {
    W_REFRAME = 0x01,
    W_MOVED = 0x02,
    W_LINE_EDIT = 0x04,
    W_FULL = 0x08,
    W_MODELINE = 0x10,
    W_COLOR = 0x20,
};

struct Window : Positions {
    Window* win_next;
    Buffer* buffer;
    TextLine* top_line;
    int top_row;
    int text_rows;
    int reframe_row;
    int win_flags;
    int fg_color;
    int bg_color;

    Positions& positions() { return *this; }
    const Positions& positions() const { return *this; }
};

// ---- Screens -----------------------------------------------------------------
struct Screen {
    Screen* scr_next;
    Window* first_window;
    Window* cur_window;
    char* scr_name;
    int row_origin;
    int col_origin;
    int rows;
    int cols;
    // the terminal's full size when the geometry above was taken: a screen
    // shown again after the terminal changed size takes the new size
    int term_rows;
    int term_cols;
};

// ---- Key bindings and command names -----------------------------------------
enum : int { BIND_NONE = 0, BIND_COMMAND = 1, BIND_PROCEDURE = 2 };

struct KeyBinding {
    int key_code;
    int kind;
    CommandFn fn;       // kind 1
    Buffer* proc;       // kind 2
};

struct CommandName {
    const char* name;
    CommandFn fn;
};

// ---- Command-history bits --------------------------------------------------
enum : int {
    C_GOALCOL = 0x01,
    C_KILL = 0x02,
    C_SEARCH = 0x04,
    C_YANK = 0x08,
};
