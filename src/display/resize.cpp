// Following a change of the terminal's size.
#include "display/resize.h"

#include "core/commands.h"
#include "core/editor.h"
#include "display/redisplay.h"
#include "terminal/terminal.h"

void apply_terminal_resize() {
    Terminal* t = ed->term;
    t->apply_new_size();
    rebuild_screen_images();
    Screen* sp = ed->screen_list;
    sp->rows = t->rows;
    sp->cols = t->cols;
    sp->row_origin = t->row_origin;
    sp->col_origin = t->col_origin;
    // the current window becomes the only one, filling the new size
    if (ed->window_list->win_next) delete_other_windows(FALSE, 1);
    Window* wp = ed->cur_window;
    wp->top_row = 0;
    wp->text_rows = t->rows - 1 > 0 ? t->rows - 1 : 1;
    wp->win_flags |= W_FULL | W_MODELINE | W_REFRAME;
    t->move(0, 0);
    erase_terminal_page();
    ed->disp.redraw_all_pending = true;
}
