// Windows of a screen: selecting, releasing and freeing windows, the display
// of list buffers, and the window queries of the macro language.
#include "display/window.h"

#include "core/commands.h"
#include "core/editor.h"
#include "text/buffer.h"
#include "display/redisplay.h"
#include "text/mem.h"

static WindowState& wstate() { return ed->win; }

void select_window(Window* w) {
    ed->cur_window = w;
    ed->cur_buffer = w->buffer;
    mark_all_modelines();
}

void release_window(Window* w) {
    Buffer* bp = w->buffer;
    if (!bp) return;
    w->buffer = nullptr;
    if (--bp->window_count > 0) return;
    bp->window_count = 0;
    bp->saved = w->positions();
}

void free_window(Window* w) {
    if (!w) return;
    release_window(w);
    if (wstate().saved_window == w) wstate().saved_window = nullptr;
    if (wstate().drag_window == w) wstate().drag_window = nullptr;
    mem_free(w);
}

// ---- list buffers ---------------------------------------------------------------

static bool shown_on_screen(const Buffer* bp) {
    for (Window* w = ed->window_list; w; w = w->win_next)
        if (w->buffer == bp) return true;
    return false;
}

int show_list_buffer(Buffer* bp) {
    // A buffer shown only on another screen would stay out of sight, so the
    // test is on the shown screen's windows, not on window_count.
    if (!shown_on_screen(bp)) {
        if (ed->set.popflag) return show_popup(bp);
        if (!ed->window_list->win_next && split_current_window(FALSE, 1) != TRUE) return FALSE;
        Window* w = ed->window_list;
        while (w == ed->cur_window) w = w->win_next;
        release_window(w);
        w->buffer = bp;
        if (bp->window_count++ == 0) w->first_col = bp->saved.first_col;
    }
    TextLine* first = bp->header->succ();
    for (Window* w = ed->window_list; w; w = w->win_next) {
        if (w->buffer != bp) continue;
        w->top_line = first;
        w->start_at(first);
        w->win_flags |= W_FULL | W_MODELINE;
    }
    bp->modes |= VIEW;
    mark_all_modelines();
    return TRUE;
}

// ---- queries ----------------------------------------------------------------------

int window_dot_row() {
    // Lines above the top line count 0, -1, ... so that assigning the value
    // back moves the dot by the right amount.
    Window* w = ed->cur_window;
    const TextLine* hp = w->buffer->header;
    const TextLine* top = w->top_line ? w->top_line : hp->succ();
    int row = 1;
    for (const TextLine* lp = top;; lp = lp->succ(), ++row) {
        if (lp == w->dot_line) return row;
        if (lp == hp) break;
    }
    row = 0;
    for (const TextLine* lp = top; lp != hp; --row) {
        lp = lp->pred();
        if (lp == w->dot_line) return row;
    }
    return 1;
}

int window_number() {
    int n = 1;
    for (Window* w = ed->window_list; w && w != ed->cur_window; w = w->win_next) ++n;
    return n;
}

int window_total() {
    int n = 0;
    for (Window* w = ed->window_list; w; w = w->win_next) ++n;
    return n;
}
