// The mode line below each window.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/editor.h"
#include "display/syntax.h"
#include "display/redisplay.h"
#include "display/vscreen.h"
#include "terminal/terminal.h"
#include "text/undo.h"

// Builds a window's mode line in the virtual screen. mode_line writes its fields left to right
// from column 0, each starting where the last one ended, then pads the row to the screen width
// with the fill character. The clock text comes from mode_line_time, which needs room for 6 bytes
// in out and leaves an empty string there when it returns false.
bool mode_line_time(char* out) {
    out[0] = 0;
    std::time_t now = std::time(nullptr);
    if (now == (std::time_t)-1) return false;
    std::tm tmv;
    if (!localtime_r(&now, &tmv)) return false;
    if (std::strftime(out, 6, "%H:%M", &tmv) != 5) {
        out[0] = 0;
        return false;
    }
    return true;
}

static void put_text(const char* s) {
    vs_put_text(reinterpret_cast<const unsigned char*>(s), (int)std::strlen(s));
}

static void put_number(long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%ld", v);
    put_text(buf);
}

void mode_line(Window* w) {
    // The row just below the window's text: top_row 0 with 20 text rows gives row 20.
    int row = w->top_row + w->text_rows;
    ScreenRow* v = vrow(row);
    if (!v || row >= vs_rows()) return;
    int cols = vs_cols();
    Buffer* b = w->buffer;
    bool current = w == ed->cur_window;
    // The fill sets the current window apart; the others get dashes only where the terminal has no
    // reverse video to mark the row.
    unsigned char fill = current ? '=' : (ed->term->can_reverse ? ' ' : '-');

    v->row_flags |= V_CHANGED;
    v->hl_left = 0;
    v->hl_right = cols;
    v->req_fg = 7;
    v->req_bg = 0;
    vs_move(row, 0);

    vs_put((b->buf_flags & B_TRUNCATED) ? '#' : fill);
    vs_put((b->buf_flags & B_CHANGED) ? '*' : fill);
    if (b->buf_flags & B_NARROWED) {
        vs_put('<');
        vs_put('>');
    } else {
        vs_put(fill);
        vs_put(fill);
    }
    put_text(" Quorvane 4.04 ");

    // Only the last window in the list carries the clock.
    if (ed->set.timeflag && !w->win_next) {
        char t[8];
        if (mode_line_time(t)) {
            // Six bytes are the five characters and their NUL, so time_shown holds the time last
            // drawn here.
            std::memcpy(ed->disp.time_shown, t, 6);
            vs_put('[');
            put_text(t);
            put_text("] ");
        }
    }
    // With 12 undo records and 3 to redo this gives "{12/3} ", with none to redo "{12} ".
    if (ed->set.dispundo && current) {
        vs_put('{');
        put_number(b->undo_count);
        // and what redo could bring back, once there is any
        if (b->redo_count > 0) {
            vs_put('/');
            put_number(b->redo_count);
        }
        put_text("} ");
    }
    if (w->first_col > 0) {
        put_text("[<");
        put_number(w->first_col);
        vs_put(']');
    }
    if (ed->set.posflag && current) {
        put_text("L:");
        // the buffer's cache keeps this cheap deep in a long buffer
        put_number(line_number(b, w->dot_line));
        put_text(" C:");
        put_number(display_column(w->dot_line, w->dot_off));
        vs_put(' ');
    }
    vs_put('(');
    bool first = true;
    for (int i = 0; i < NUM_MODES; ++i) {
        // Bit i of modes selects mode_names[i]: modes 5 shows names 0 and 2 with one space
        // between.
        if (!(b->modes & (1 << i))) continue;
        if (!first) vs_put(' ');
        put_text(mode_names[i]);
        first = false;
    }
    put_text(") ");
    if (const Language* L = buffer_colouring(b)) {
        vs_put('[');
        put_text(language_name(L));
        put_text("] ");
    }

    vs_put(fill);
    vs_put(fill);
    vs_put(' ');
    put_text(b->buf_name);
    vs_put(' ');
    vs_put(fill);
    vs_put(fill);

    if (b->file_name[0]) {
        put_text(" File: ");
        put_text(b->file_name);
        vs_put(' ');
    }
    while (ed->disp.vs_col < cols) vs_put(fill);
}
