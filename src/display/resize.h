// Following a change of the terminal's size.
#pragma once

// Reads the terminal's new size, rebuilds the screen images for it, makes
// the current window the only one, filling the screen, and clears the
// terminal for a full redraw.
void apply_terminal_resize();
