// Creating and freeing screens.
#include "display/screen.h"

#include "display/window.h"

#include <cstring>

#include "core/editor.h"
#include "terminal/terminal.h"
#include "text/buffer.h"
#include "text/mem.h"

Screen* new_screen(const char* name, Buffer* bp) {
    auto* sp = static_cast<Screen*>(mem_get(sizeof(Screen)));
    if (!sp) return nullptr;
    std::memset(sp, 0, sizeof(Screen));
    size_t len = std::strlen(name);
    sp->scr_name = static_cast<char*>(mem_get(len + 1));
    auto* wp = static_cast<Window*>(mem_get(sizeof(Window)));
    if (!sp->scr_name || !wp) {
        mem_free(sp->scr_name);
        mem_free(wp);
        mem_free(sp);
        return nullptr;
    }
    std::memcpy(sp->scr_name, name, len + 1);
    Terminal* t = ed->term;
    sp->row_origin = t ? t->row_origin : 0;
    sp->col_origin = t ? t->col_origin : 0;
    sp->rows = t ? t->rows : 0;
    sp->cols = t ? t->cols : 0;

    std::memset(wp, 0, sizeof(Window));
    wp->buffer = bp;
    wp->top_line = bp->header;
    if (bp->window_count == 0) {
        restore_window_from(wp, bp);
    } else {
        // take the position of a window already showing the buffer
        Window* other = nullptr;
        for (Screen* s = ed->screen_list; s && !other; s = s->scr_next)
            for (Window* w = s->first_window; w; w = w->win_next)
                if (w->buffer == bp) { other = w; break; }
        if (other)
            copy_window_position(wp, other);
        else
            wp->dot_line = bp->header;
    }
    ++bp->window_count;
    wp->top_row = 0;
    wp->text_rows = (t ? t->rows : 1) - 1;
    if (wp->text_rows < 1) wp->text_rows = 1;
    wp->reframe_row = 0;
    wp->win_flags = W_FULL | W_MODELINE;
    wp->fg_color = ed->global_fg;
    wp->bg_color = ed->global_bg;
    sp->first_window = wp;
    sp->cur_window = wp;

    Screen** pp = &ed->screen_list;
    while (*pp) pp = &(*pp)->scr_next;
    *pp = sp;
    return sp;
}

void free_screen(Screen* sp) {
    while (Window* wp = sp->first_window) {
        sp->first_window = wp->win_next;
        free_window(wp);
    }
    mem_free(sp->scr_name);
    mem_free(sp);
}
