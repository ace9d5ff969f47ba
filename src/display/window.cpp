// Windows of a screen: the display of list buffers.
#include "display/window.h"

#include "core/editor.h"
#include "display/redisplay.h"

int show_list_buffer(Buffer* bp) {
    if (bp->window_count == 0) {
        // Shown in no window: the pager. Until windows can be split the
        // pager serves with $popflag off too.
        return show_popup(bp);
    }
    TextLine* first = bp->header->succ;
    for (Window* w = ed->window_list; w; w = w->win_next) {
        if (w->buffer != bp) continue;
        w->top_line = first;
        w->dot_line = first;
        w->dot_off = 0;
        for (int i = 0; i < NMARKS; ++i) {
            w->mark_line[i] = nullptr;
            w->mark_off[i] = 0;
        }
        w->win_flags |= W_FULL | W_MODELINE;
    }
    bp->modes |= VIEW;
    mark_all_modelines();
    return TRUE;
}
