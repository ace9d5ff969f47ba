// The window commands: selecting, scrolling, splitting, deleting and
// resizing windows, and the terminal area the screen uses.
//
// The windows of the shown screen tile its rows above the message line:
// each has text_rows rows of text and a mode line, and the next window
// starts on the row after that mode line. Every command keeps that so.
#include <climits>
#include <cstring>

#include "core/commands.h"
#include "core/editor.h"
#include "text/buffer.h"
#include "core/report.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/window.h"
#include "terminal/terminal.h"
#include "text/mem.h"

static WindowState& wstate() { return ed->win; }

// The window list changed at its head: the shown screen follows.
static void set_first_window(Window* w) {
    ed->window_list = w;
    if (ed->screen_list) ed->screen_list->first_window = w;
}

static Window* window_before(Window* w) {
    Window* p = nullptr;
    for (Window* q = ed->window_list; q && q != w; q = q->win_next) p = q;
    return p;
}

static Window* last_window() {
    Window* w = ed->window_list;
    while (w && w->win_next) w = w->win_next;
    return w;
}

static TextLine* top_of(Window* w) {
    if (!w->top_line) w->top_line = w->buffer->header->succ();
    return w->top_line;
}

// n lines back from lp, stopping at the buffer's first line.
static TextLine* lines_back(const Buffer* bp, TextLine* lp, long long n) {
    while (n-- > 0 && lp->pred() != bp->header) lp = lp->pred();
    return lp;
}

// n lines forward from lp, stopping at the buffer's header.
static TextLine* lines_forward(const Buffer* bp, TextLine* lp, long long n) {
    while (n-- > 0 && lp != bp->header) lp = lp->succ();
    return lp;
}

// Text rows a window shows: its mode-line row holds text too when mode
// lines are off.
static int shown_rows(const Window* w) { return w->text_rows + (ed->set.modeflag ? 0 : 1); }

// ---- selecting ----------------------------------------------------------------------

int next_window(int f, int n) {
    Window* w;
    if (!f) {
        w = ed->cur_window->win_next;
        if (!w) w = ed->window_list;
    } else {
        int count = window_total();
        long long k = n;
        if (k < 0) k = count + k + 1;
        if (k < 1 || k > count) {
            msg_write("%s", "Window number out of range");
            return FALSE;
        }
        w = ed->window_list;
        while (--k > 0) w = w->win_next;
    }
    select_window(w);
    return TRUE;
}

int previous_window(int f, int n) {
    if (f) {
        if (n == INT_MIN) {
            msg_write("%s", "Window number out of range");
            return FALSE;
        }
        return next_window(TRUE, -n);
    }
    Window* w = window_before(ed->cur_window);
    if (!w) w = last_window();
    select_window(w);
    return TRUE;
}

int save_window(int, int) {
    wstate().saved_window = ed->cur_window;
    return TRUE;
}

int restore_window(int, int) {
    Window* saved = wstate().saved_window;
    for (Window* w = ed->window_list; w; w = w->win_next) {
        if (saved && w == saved) {
            select_window(w);
            return TRUE;
        }
    }
    msg_write("%s", "[No such window exists]");
    return FALSE;
}

// ---- scrolling the view -----------------------------------------------------------

int scroll_view(Window* w, long long n) {
    Buffer* bp = w->buffer;
    TextLine* top = top_of(w);
    top = n >= 0 ? lines_back(bp, top, n) : lines_forward(bp, top, -n);
    w->top_line = top;
    w->win_flags |= W_FULL;

    // The dot stays in sight: when the view left it, it goes to the start of
    // the line on the middle row.
    int rows = shown_rows(w);
    TextLine* lp = top;
    for (int i = 0; i < rows; ++i) {
        if (lp == w->dot_line) return TRUE;
        if (lp == bp->header) break;
        lp = lp->succ();
    }
    w->dot_line = lines_forward(bp, top, w->text_rows / 2);
    w->dot_off = 0;
    w->win_flags |= W_MOVED;
    return TRUE;
}

int move_window_up(int, int n) { return scroll_view(ed->cur_window, n); }
int move_window_down(int, int n) { return scroll_view(ed->cur_window, -(long long)n); }

int scroll_next_up(int f, int n) {
    next_window(FALSE, 1);
    previous_page(f, n);
    previous_window(FALSE, 1);
    return TRUE;
}

int scroll_next_down(int f, int n) {
    next_window(FALSE, 1);
    next_page(f, n);
    previous_window(FALSE, 1);
    return TRUE;
}

int redraw_display(int f, int n) {
    Window* w = ed->cur_window;
    w->reframe_row = f ? n : 0;
    w->win_flags |= W_REFRAME;
    return TRUE;
}

// ---- deleting ---------------------------------------------------------------------

int delete_window(int, int) {
    Window* cur = ed->cur_window;
    if (!ed->window_list->win_next) {
        msg_write("%s", "Can not delete this window");
        return FALSE;
    }
    // the neighbour that takes the rows: the one below when this window is
    // at the top, else the one ending just above it
    Window* heir = nullptr;
    for (Window* w = ed->window_list; w && !heir; w = w->win_next) {
        if (w == cur) continue;
        if (cur->top_row == 0 ? w->top_row == cur->text_rows + 1
                              : w->top_row + w->text_rows + 1 == cur->top_row)
            heir = w;
    }
    if (!heir) return FALSE;
    if (cur->top_row == 0) heir->top_row = 0;
    heir->text_rows += cur->text_rows + 1;

    Window* before = window_before(cur);
    if (before)
        before->win_next = cur->win_next;
    else
        set_first_window(cur->win_next);
    free_window(cur);
    heir->win_flags |= W_FULL;
    select_window(heir);
    return TRUE;
}

int delete_other_windows(int, int) {
    Window* cur = ed->cur_window;
    while (ed->window_list != cur) {
        Window* w = ed->window_list;
        set_first_window(w->win_next);
        free_window(w);
    }
    while (Window* w = cur->win_next) {
        cur->win_next = w->win_next;
        free_window(w);
    }
    // the text stays where it was on the terminal
    cur->top_line = lines_back(cur->buffer, top_of(cur), cur->top_row);
    cur->top_row = 0;
    cur->text_rows = ed->term->rows - 1;
    cur->win_flags |= W_FULL | W_MODELINE;
    return TRUE;
}

// ---- splitting ----------------------------------------------------------------------

int split_current_window(int f, int n) {
    Window* cur = ed->cur_window;
    int rows = cur->text_rows;
    if (rows < (ed->set.modeflag ? 3 : 2)) {
        msg_write("Cannot split a %d line window", rows);
        return FALSE;
    }
    auto* w = static_cast<Window*>(mem_get(sizeof(Window)));
    if (!w) {
        msg_force("%Out of memory");
        return FALSE;
    }
    std::memset(w, 0, sizeof(Window));
    Buffer* bp = cur->buffer;
    ++bp->window_count;
    w->buffer = bp;
    w->positions() = cur->positions();
    w->fg_color = ed->global_fg;
    w->bg_color = ed->global_bg;

    int upper = (rows - 1) / 2;
    int lower = rows - upper - 1;
    // lines from the top line to the dot's line (beyond the upper part when
    // the dot is not below the top line at all)
    TextLine* top = top_of(cur);
    int dist = 0;
    for (TextLine* lp = top; lp != cur->dot_line; lp = lp->succ()) {
        if (lp == bp->header || dist > upper) {
            dist = upper + 1;
            break;
        }
        ++dist;
    }

    if ((!f && dist <= upper) || (f && n == 1)) {
        // the current window stays on top
        if (dist == upper) top = top->succ();
        cur->text_rows = upper;
        w->win_next = cur->win_next;
        cur->win_next = w;
        w->top_row = cur->top_row + upper + 1;
        w->text_rows = lower;
    } else {
        Window* before = window_before(cur);
        w->win_next = cur;
        if (before)
            before->win_next = w;
        else
            set_first_window(w);
        w->top_row = cur->top_row;
        w->text_rows = upper;
        cur->top_row += upper + 1;
        cur->text_rows = lower;
        top = lines_forward(bp, top, upper + 1);
    }
    cur->top_line = top;
    w->top_line = top;
    cur->win_flags |= W_FULL | W_MODELINE;
    w->win_flags |= W_FULL | W_MODELINE;
    return TRUE;
}

// ---- resizing ---------------------------------------------------------------------

// The window that gives or takes the rows: the one below, or the one above
// for the bottom window.
static Window* resize_neighbour(Window* cur) {
    return cur->win_next ? cur->win_next : window_before(cur);
}

// Fewest rows a window may be left with.
static int min_rows() { return ed->set.modeflag ? 1 : 0; }

static int grow_by(long long n) {
    Window* cur = ed->cur_window;
    if (!ed->window_list->win_next) {
        msg_write("%s", "Only one window");
        return FALSE;
    }
    Window* nb = resize_neighbour(cur);
    if (nb->text_rows - min_rows() < n) {
        msg_write("%s", "Impossible change");
        return FALSE;
    }
    int k = (int)n;
    if (nb == cur->win_next) {
        nb->top_line = lines_forward(nb->buffer, top_of(nb), k);
        nb->top_row += k;
    } else {
        cur->top_line = lines_back(cur->buffer, top_of(cur), k);
        cur->top_row -= k;
    }
    cur->text_rows += k;
    nb->text_rows -= k;
    cur->win_flags |= W_FULL | W_MODELINE;
    nb->win_flags |= W_FULL | W_MODELINE;
    return TRUE;
}

static int shrink_by(long long n) {
    Window* cur = ed->cur_window;
    if (!ed->window_list->win_next) {
        msg_write("%s", "Only one window");
        return FALSE;
    }
    if (cur->text_rows - min_rows() < n) {
        msg_write("%s", "Impossible change");
        return FALSE;
    }
    Window* nb = resize_neighbour(cur);
    int k = (int)n;
    if (nb == cur->win_next) {
        nb->top_line = lines_back(nb->buffer, top_of(nb), k);
        nb->top_row -= k;
    } else {
        cur->top_line = lines_forward(cur->buffer, top_of(cur), k);
        cur->top_row += k;
    }
    cur->text_rows -= k;
    nb->text_rows += k;
    cur->win_flags |= W_FULL | W_MODELINE;
    nb->win_flags |= W_FULL | W_MODELINE;
    return TRUE;
}

int grow_window(int, int n) { return n < 0 ? shrink_by(-(long long)n) : grow_by(n); }
int shrink_window(int, int n) { return n < 0 ? grow_by(-(long long)n) : shrink_by(n); }

int resize_window(int f, int n) {
    if (!f) return TRUE;
    int rows = ed->cur_window->text_rows;
    if (n == rows) return TRUE;
    long long d = (long long)n - rows;
    return d < 0 ? shrink_by(-d) : grow_by(d);
}

// ---- the terminal area --------------------------------------------------------------

int change_screen_size(int f, int n) {
    Terminal* t = ed->term;
    long long lines = f ? n : (long long)t->max_rows + 1;
    if (lines < 3 || lines > (long long)t->max_rows + 1) {
        msg_write("%%Screen size out of range");
        return FALSE;
    }
    int nl = (int)lines;
    if (nl == t->rows + 1) return TRUE;
    int last_row = nl - 2;  // the bottom mode line's row
    if (nl > t->rows + 1) {
        Window* w = last_window();
        w->text_rows = last_row - w->top_row;
        w->win_flags |= W_FULL | W_MODELINE;
    } else {
        // Windows that would start below the new bottom row go. With mode
        // lines shown, one that would keep only its mode line goes too: a
        // window with no text row cannot show its dot.
        Window* keep = ed->window_list;  // starts on row 0: always stays
        while (keep->win_next && keep->win_next->top_row < last_row + (ed->set.modeflag ? 0 : 1))
            keep = keep->win_next;
        bool lost_current = false;
        while (Window* w = keep->win_next) {
            keep->win_next = w->win_next;
            if (w == ed->cur_window) lost_current = true;
            free_window(w);
        }
        if (keep->top_row + keep->text_rows != last_row) {
            keep->text_rows = last_row - keep->top_row;
            keep->win_flags |= W_FULL | W_MODELINE;
        }
        if (lost_current) select_window(ed->window_list);
    }
    t->rows = nl - 1;
    ed->disp.redraw_all_pending = true;
    return TRUE;
}

int change_screen_width(int f, int n) {
    Terminal* t = ed->term;
    int cols = f ? n : t->max_cols;
    if (cols < 10 || cols > t->max_cols) {
        msg_write("%%Screen width out of range");
        return FALSE;
    }
    t->cols = cols;
    t->margin = cols / 10;
    t->scroll_size = cols - 2 * (cols / 10);
    for (Window* w = ed->window_list; w; w = w->win_next)
        w->win_flags |= W_MOVED | W_FULL | W_MODELINE;
    ed->disp.redraw_all_pending = true;
    return TRUE;
}

int change_screen_column(int f, int n) {
    Terminal* t = ed->term;
    if (!f) n = 0;
    if (n < 0 || n > t->max_cols - t->cols) {
        msg_write("%%Column origin out of range");
        return FALSE;
    }
    t->col_origin = n;
    ed->disp.redraw_all_pending = true;
    return TRUE;
}

int change_screen_row(int f, int n) {
    Terminal* t = ed->term;
    if (!f) n = 0;
    if (n < 0 || n > t->max_rows - t->rows) {
        msg_write("%%Row origin out of range");
        return FALSE;
    }
    t->row_origin = n;
    ed->disp.redraw_all_pending = true;
    return TRUE;
}
