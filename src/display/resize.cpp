// Following a change of the terminal's size.
#include "display/resize.h"

#include "core/editor.h"
#include "display/redisplay.h"
#include "display/screen.h"
#include "display/tiling.h"
#include "display/window.h"
#include "terminal/terminal.h"

static void retile_shown_screen() {
    Screen* sp = ed->screen_list;
    sp->cur_window = ed->cur_window;
    retile_windows(sp, ed->term->rows);
    ed->window_list = sp->first_window;
    if (sp->cur_window != ed->cur_window) select_window(sp->cur_window);
}

void refit_shown_windows() {
    if (!ed->screen_list || tiling_holds(ed->window_list, ed->term->rows)) return;
    retile_shown_screen();
    mark_all_windows();
}

void apply_terminal_resize() {
    Terminal* t = ed->term;
    t->apply_new_size();
    rebuild_screen_images();
    store_screen_geometry(ed->screen_list);
    // every window that still fits stays, in proportion; hidden screens
    // are fitted when they are shown
    retile_shown_screen();
    t->move(0, 0);
    erase_terminal_page();
    ed->disp.redraw_all_pending = true;
}
