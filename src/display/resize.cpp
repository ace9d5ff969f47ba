// Following a change of the terminal's size.
#include "display/resize.h"

#include "core/editor.h"
#include "display/redisplay.h"
#include "display/screen.h"
#include "display/tiling.h"
#include "display/window.h"
#include "terminal/terminal.h"

void apply_terminal_resize() {
    Terminal* t = ed->term;
    t->apply_new_size();
    rebuild_screen_images();
    Screen* sp = ed->screen_list;
    sp->cur_window = ed->cur_window;
    store_screen_geometry(sp);
    // every window that still fits stays, in proportion; hidden screens
    // are fitted when they are shown
    retile_windows(sp, t->rows);
    ed->window_list = sp->first_window;
    if (sp->cur_window != ed->cur_window) select_window(sp->cur_window);
    t->move(0, 0);
    erase_terminal_page();
    ed->disp.redraw_all_pending = true;
}
