// The virtual and physical screen images and redisplay.
#pragma once

#include "core/records.h"

// Clears the terminal in the global colours.
void erase_terminal_page();
int vs_alloc();         // allocates both images for the open terminal
void vs_free();
void update_display(bool force);
void mark_all_modelines();
void mark_all_windows();
int show_popup(Buffer* bp);   // the pager; TRUE
// The page the pager waits on, drawn again after a size change.
void redraw_waiting_pager();
void move_cursor(int row, int col);
// Both images anew after the terminal size changed: for the terminal's
// current rows and cols, or for r lines (message line included) and c
// columns, which then become the terminal's rows/max_rows and cols/max_cols.
void rebuild_screen_images();
void rebuild_screen_images(int r, int c);
// Display column of offset off in lp, counted as the redisplay draws it.
int display_column(const TextLine* lp, int off);
// The clock text of the bottom mode line, "HH:MM"; false when the time
// cannot be had. out holds at least 6 bytes.
bool mode_line_time(char* out);
