// STUB: replaced by redisplay.
#include "display/redisplay.h"
#include "core/editor.h"
#include "terminal/terminal.h"
int vs_alloc() { return ed->term->open(); }
void vs_free() {}
void update_display(bool) {}
void mark_all_modelines() {}
void mark_all_windows() {}
int show_popup(Buffer*) { return TRUE; }
void move_cursor(int row, int col) { ed->term->move(row, col); }
void rebuild_screen_images() {}
