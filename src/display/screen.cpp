// Creating, freeing, switching and redrawing screens, and carrying a
// screen's geometry to and from the terminal.
#include "display/screen.h"

#include <cstring>
#include <vector>

#include "core/editor.h"
#include "core/report.h"
#include "display/redisplay.h"
#include "display/tiling.h"
#include "display/vscreen.h"
#include "display/window.h"
#include "terminal/terminal.h"
#include "text/buffer.h"
#include "text/mem.h"

void store_screen_geometry(Screen* sp) {
    Terminal* t = ed->term;
    sp->row_origin = t ? t->row_origin : 0;
    sp->col_origin = t ? t->col_origin : 0;
    sp->rows = t ? t->rows : 0;
    sp->cols = t ? t->cols : 0;
    sp->term_rows = t ? t->max_rows : 0;
    sp->term_cols = t ? t->max_cols : 0;
}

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
    store_screen_geometry(sp);

    std::memset(wp, 0, sizeof(Window));
    wp->buffer = bp;
    wp->top_line = bp->header;
    wp->dot_line = bp->saved.dot_line ? bp->saved.dot_line : bp->header->succ();
    wp->dot_off = bp->saved.dot_line ? bp->saved.dot_off : 0;
    if (bp->window_count == 0) wp->first_col = bp->saved.first_col;
    ++bp->window_count;
    wp->top_row = 0;
    wp->text_rows = sp->rows - 1 > 0 ? sp->rows - 1 : 1;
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

Screen* find_screen_named(const char* name) {
    for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next)
        if (std::strcmp(sp->scr_name, name) == 0) return sp;
    return nullptr;
}

// A screen about to be shown gets a geometry the terminal can show: the
// terminal's whole area when the terminal changed size since the screen
// was last shown, its own area otherwise, never past the screen images.
static void fit_screen(Screen* sp) {
    const Terminal* t = ed->term;
    if (sp->term_rows != t->max_rows || sp->term_cols != t->max_cols) {
        sp->rows = t->max_rows;
        sp->cols = t->max_cols;
        sp->row_origin = sp->col_origin = 0;
        sp->term_rows = t->max_rows;
        sp->term_cols = t->max_cols;
    }
    if (sp->rows > t->max_rows) sp->rows = t->max_rows;
    if (sp->rows < 1) sp->rows = 1;
    if (sp->cols > t->max_cols) sp->cols = t->max_cols;
    if (sp->cols < 1) sp->cols = 1;
    if (sp->row_origin < 0 || sp->row_origin > t->max_rows - sp->rows) sp->row_origin = 0;
    if (sp->col_origin < 0 || sp->col_origin > t->max_cols - sp->cols) sp->col_origin = 0;
    if (!tiling_holds(sp->first_window, sp->rows)) retile_windows(sp, sp->rows);
}

int select_screen(Screen* sp, bool announce) {
    if (!sp) return FALSE;
    Screen* front = ed->screen_list;
    if (sp == front) return TRUE;
    Terminal* t = ed->term;

    // the old current window's mode line drawn as that of any other window
    if (Window* old = ed->cur_window; old && ed->disp.virtual_screen) {
        ed->cur_window = nullptr;
        if (ed->set.modeflag) mode_line(old);
        ed->cur_window = old;
        update_physical(true);
        t->flush();
    }
    front->cur_window = ed->cur_window;
    store_screen_geometry(front);

    Screen** pp = &ed->screen_list;
    while (*pp != sp) pp = &(*pp)->scr_next;
    *pp = sp->scr_next;
    sp->scr_next = ed->screen_list;
    ed->screen_list = sp;
    ed->cur_screen = sp;

    fit_screen(sp);
    ed->window_list = sp->first_window;
    ed->cur_window = sp->cur_window;
    ed->cur_buffer = ed->cur_window->buffer;
    if (sp->row_origin != t->row_origin || sp->col_origin != t->col_origin || sp->rows != t->rows ||
        sp->cols != t->cols) {
        t->row_origin = sp->row_origin;
        t->col_origin = sp->col_origin;
        t->rows = sp->rows;
        t->cols = sp->cols;
        t->margin = t->cols / 10;
        t->scroll_size = t->cols - 2 * (t->cols / 10);
        ed->disp.redraw_all_pending = true;
    }
    mark_all_windows();
    if (announce) msg_write("[Switched to screen %s]", sp->scr_name);
    return TRUE;
}

// The area of the front screen: a screen whose whole area lies inside it,
// drawn first, would be drawn over entirely.
struct FrontArea {
    int top, left, bottom, right, term_rows, term_cols;
    explicit FrontArea(const Terminal* t)
        : top(t->row_origin), left(t->col_origin), bottom(t->row_origin + t->rows),
          right(t->col_origin + t->cols), term_rows(t->max_rows), term_cols(t->max_cols) {}
    bool covers(const Screen* sp) const {
        return sp->row_origin >= top && sp->col_origin >= left && sp->row_origin + sp->rows <= bottom &&
               sp->col_origin + sp->cols <= right && sp->term_rows == term_rows &&
               sp->term_cols == term_cols;
    }
};

int refresh_screens(Screen* sp) {
    if (ed->set.gflags & 0x02) return TRUE;
    if (!sp) return FALSE;
    if (sp != ed->screen_list) select_screen(sp, false);
    ed->term->clear_desktop();
    // the terminal no longer shows what the physical image holds
    ed->disp.redraw_all_pending = true;

    // From the last screen to sp, each drawn and then covered by the next;
    // a screen whose whole area the front screen covers is not drawn at
    // all. A loop, not a recursion: any number of screens may exist.
    const FrontArea front(ed->term);
    bool any_shown = false;
    for (Screen* s = sp->scr_next; s && !any_shown; s = s->scr_next) any_shown = !front.covers(s);
    if (any_shown) {
        std::vector<Screen*> all, shown;
        for (Screen* s = sp->scr_next; s; s = s->scr_next) {
            all.push_back(s);
            if (!front.covers(s)) shown.push_back(s);
        }
        for (size_t i = shown.size(); i-- > 0;) {
            select_screen(shown[i], false);
            update_display(true);
        }
        select_screen(sp, false);
        // the screens keep their order behind the front one
        Screen** pp = &sp->scr_next;
        for (Screen* s : all) {
            *pp = s;
            pp = &s->scr_next;
        }
        *pp = nullptr;
    }
    update_display(true);
    return TRUE;
}
