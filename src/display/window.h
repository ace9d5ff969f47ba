// Windows of a screen.
#pragma once

#include "core/records.h"

// Shows a filled list buffer as a pop-up or in a second window, in VIEW
// mode, without changing the current window or buffer.
int show_list_buffer(Buffer* bp);

// Makes w the current window (and its buffer the current buffer).
void select_window(Window* w);
// w stops showing its buffer: when no other window shows it, the buffer
// keeps w's dot, marks and horizontal scroll.
void release_window(Window* w);
// Releases and frees w (not linked anywhere any more). Every window that is
// freed goes through here, so save-window never remembers a dead window.
void free_window(Window* w);

// Moves w's top line n lines back (n > 0: the text moves down) or -n lines
// forward; a dot the view leaves goes to the start of the middle row's line.
int scroll_view(Window* w, long long n);

// The queries behind $cwline, $curwind and $numwind.
int window_dot_row();    // row of the dot's line in the current window, 1 at the top
int window_number();     // number of the current window, 1 at the top
int window_total();      // windows on the shown screen
