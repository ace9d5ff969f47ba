// The mouse commands: a left press moves the dot to the pointer's cell (a
// double one selects the word there), a left drag marks the region from
// where it began or moves a mode line, the wheel scrolls the window under
// the pointer. The cell is $xpos and $ypos, set by the key reader.
#include "core/commands.h"
#include "core/editor.h"
#include "display/mouse.h"
#include "display/redisplay.h"
#include "display/window.h"
#include "terminal/terminal.h"
#include "text/charclass.h"
#include "text/colcache.h"

namespace {

WindowState& wstate() { return ed->win; }

// The pair of marks the highlight of a drag uses.
constexpr int DRAG_MARK = 14;
constexpr int WHEEL_LINES = 3;

// Rows of text a window shows: its mode-line row too when mode lines are off.
int text_rows_of(const Window* w) { return w->text_rows + (ed->set.modeflag ? 0 : 1); }

// The window whose rows hold screen row `row`; *on_modeline when the row
// is its mode line. Null for the message line and beyond.
Window* window_at_row(int row, bool* on_modeline) {
    *on_modeline = false;
    for (Window* w = ed->window_list; w; w = w->win_next) {
        int rows = text_rows_of(w);
        if (row >= w->top_row && row < w->top_row + rows) return w;
        if (ed->set.modeflag && row == w->top_row + rows) {
            *on_modeline = true;
            return w;
        }
    }
    return nullptr;
}

bool window_shown(const Window* w) {
    for (Window* q = ed->window_list; q; q = q->win_next)
        if (q == w) return true;
    return false;
}

TextLine* top_of(Window* w) {
    if (!w->top_line) w->top_line = w->buffer->header->succ();
    return w->top_line;
}

// The line on text row i of w (the header below the buffer's end).
TextLine* line_on_row(Window* w, int i) {
    TextLine* hdr = w->buffer->header;
    TextLine* lp = top_of(w);
    while (i-- > 0 && lp != hdr) lp = lp->succ();
    return lp;
}

// The offset of lp whose character covers display column col: the start
// of a character of several cells (a wide one, a tab), the line's end past
// its last character.
int offset_at_cell(const TextLine* lp, int64_t col) {
    const unsigned char* t = lp->text();
    int len = lp->used_len;
    ColumnPoint from = column_point_below(lp, col, COL_DISPLAY);
    int i = from.off;
    int64_t c = from.col;
    while (i < len) {
        int start = i;
        int64_t next = column_step(c, t, len, &i, COL_DISPLAY);
        if (next > col) return start;
        c = next;
    }
    return len;
}

// Moves w's dot to the text under screen cell (col, row), row counted from
// the window's top and held inside its rows.
void dot_to_cell(Window* w, int col, int row, bool was_shifted) {
    TextLine* lp = line_on_row(w, row);
    int off = 0;
    if (lp != w->buffer->header) {
        int64_t hidden = w->first_col;
        // the current line drawn shifted keeps its shift under the pointer
        if (was_shifted) hidden += ed->disp.shift_base;
        off = offset_at_cell(lp, hidden + (col < 0 ? 0 : col));
    }
    w->dot_line = lp;
    w->dot_off = off;
    w->win_flags |= W_MOVED;
}

// The word around the dot, when the dot is on or just after one: the
// mark at its start, the dot at its end.
void select_word(Window* w) {
    TextLine* lp = w->dot_line;
    if (lp == w->buffer->header) return;
    const unsigned char* t = lp->text();
    int len = lp->used_len;
    int a = w->dot_off, b = w->dot_off;
    while (a > 0 && is_word_char(t[a - 1])) --a;
    while (b < len && is_word_char(t[b])) ++b;
    if (a == b) return;
    w->mark_line[0] = lp;
    w->mark_off[0] = a;
    w->dot_off = b;
}

// The drag's highlight: the pair of marks from where it began to the dot,
// shown through $hilight; what they and $hilight were is given back at
// the end.
void highlight_drag(Window* w, TextLine* from, int from_off) {
    WindowState& ws = wstate();
    if (!ws.drag_moved) {
        ws.saved_hilight = ed->set.hilight;
        for (int i = 0; i < 2; ++i) {
            ws.saved_hl_line[i] = w->mark_line[DRAG_MARK + i];
            ws.saved_hl_off[i] = w->mark_off[DRAG_MARK + i];
        }
        ws.drag_moved = true;
    }
    w->mark_line[DRAG_MARK] = from;
    w->mark_off[DRAG_MARK] = from_off;
    w->mark_line[DRAG_MARK + 1] = w->dot_line;
    w->mark_off[DRAG_MARK + 1] = w->dot_off;
    ed->set.hilight = DRAG_MARK;
    w->win_flags |= W_FULL;
}

}  // namespace

void end_mouse_drag() {
    WindowState& ws = wstate();
    Window* w = ws.drag_window;
    if (ws.drag == WindowState::DRAG_TEXT && ws.drag_moved && w) {
        for (int i = 0; i < 2; ++i) {
            w->mark_line[DRAG_MARK + i] = ws.saved_hl_line[i];
            w->mark_off[DRAG_MARK + i] = ws.saved_hl_off[i];
        }
        ed->set.hilight = ws.saved_hilight;
        w->win_flags |= W_FULL;
    }
    ws.drag = WindowState::DRAG_NONE;
    ws.drag_window = nullptr;
    ws.drag_moved = false;
}

namespace {

// The mode line of w follows the pointer to screen row `row`: w and the
// window below share the rows, each keeping one at least.
void drag_modeline(Window* w, int row) {
    Window* below = w->win_next;
    if (!below) return;
    long long d = (long long)row - (w->top_row + w->text_rows);
    if (d > below->text_rows - 1) d = below->text_rows - 1;
    if (d < -(long long)(w->text_rows - 1)) d = -(long long)(w->text_rows - 1);
    if (d == 0) return;
    if (ed->cur_window != w) select_window(w);
    if (d > 0) grow_window(TRUE, (int)d);
    else shrink_window(TRUE, (int)-d);
    wstate().drag_moved = true;
}

// One step of a drag: the dot follows the pointer inside the window the
// drag began in, the view scrolling a line when the pointer is past an
// edge; the mark stays where the drag began.
void drag_text(Window* w, int col, int row) {
    WindowState& ws = wstate();
    if (ed->cur_window != w) select_window(w);
    bool first = !ws.drag_moved;
    TextLine* from = first ? w->dot_line : w->mark_line[DRAG_MARK];
    int from_off = first ? w->dot_off : w->mark_off[DRAG_MARK];
    int r = row - w->top_row;
    int rows = text_rows_of(w);
    // the view is where the pointer left it: a reframe still pending
    // would move the text under it
    w->win_flags &= ~W_REFRAME;
    if (r < 0) {
        scroll_view(w, 1);
        r = 0;
    } else if (r >= rows) {
        scroll_view(w, -1);
        r = rows - 1;
    }
    dot_to_cell(w, col, r, false);
    w->mark_line[0] = from;
    w->mark_off[0] = from_off;
    highlight_drag(w, from, from_off);
}

// A drag step or release goes on only while the window it began in is
// shown (any key but a mouse key ends the drag).
bool drag_goes_on() {
    WindowState& ws = wstate();
    if (!ws.drag_window || !window_shown(ws.drag_window)) {
        end_mouse_drag();
        return false;
    }
    return ws.drag != WindowState::DRAG_NONE;
}

int wheel(long long lines) {
    bool on_modeline;
    Window* w = window_at_row(ed->set.ypos, &on_modeline);
    if (!w) return TRUE;
    w->win_flags &= ~W_REFRAME;
    return scroll_view(w, lines);
}

}  // namespace

int mouse_press(int, int) {
    end_mouse_drag();
    bool on_modeline;
    int row = ed->set.ypos, col = ed->set.xpos;
    Window* w = window_at_row(row, &on_modeline);
    if (!w) return TRUE;
    WindowState& ws = wstate();
    bool shifted = w == ed->cur_window && row == ed->disp.cursor_row && ed->disp.shift_base > 0;
    if (w != ed->cur_window) select_window(w);
    ws.drag_window = w;
    if (on_modeline) {
        ws.drag = WindowState::DRAG_MODELINE;
        return TRUE;
    }
    ws.drag = WindowState::DRAG_TEXT;
    dot_to_cell(w, col, row - w->top_row, shifted);
    if (ed->loop.mouse_double) select_word(w);
    return TRUE;
}

int mouse_drag(int, int) {
    if (!drag_goes_on()) return TRUE;
    WindowState& ws = wstate();
    if (ws.drag == WindowState::DRAG_MODELINE) drag_modeline(ws.drag_window, ed->set.ypos);
    else drag_text(ws.drag_window, ed->set.xpos, ed->set.ypos);
    return TRUE;
}

int mouse_release(int, int) {
    if (drag_goes_on() && wstate().drag_moved) {
        WindowState& ws = wstate();
        if (ws.drag == WindowState::DRAG_MODELINE) drag_modeline(ws.drag_window, ed->set.ypos);
        else drag_text(ws.drag_window, ed->set.xpos, ed->set.ypos);
    }
    end_mouse_drag();
    return TRUE;
}

int mouse_scroll_up(int, int) { return wheel(WHEEL_LINES); }
int mouse_scroll_down(int, int) { return wheel(-WHEEL_LINES); }
