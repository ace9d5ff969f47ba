// Following a change of the terminal's size.
#pragma once

// Reads the terminal's new size, rebuilds the screen images for it, fits
// the shown screen's windows to it (keeping every window that still has a
// text row and its mode line) and clears the terminal for a full redraw.
void apply_terminal_resize();
