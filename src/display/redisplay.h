// The virtual and physical screen images and redisplay.
#pragma once

#include "core/records.h"

int vs_alloc();         // opens the terminal and allocates both images
void vs_free();
void update_display(bool force);
void mark_all_modelines();
void mark_all_windows();
int show_popup(Buffer* bp);   // the pager; TRUE
void move_cursor(int row, int col);
// Both images anew after the terminal size changed.
void rebuild_screen_images();
