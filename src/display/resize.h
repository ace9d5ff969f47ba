// Following a change of the terminal's size.
#pragma once

// Reads the terminal's new size, rebuilds the screen images for it, fits
// the shown screen's windows to it (keeping every window that still has a
// text row and its mode line) and clears the terminal for a full redraw.
void apply_terminal_resize();

// Fits the shown screen's windows to the terminal's rows again, as a size
// change does, when they no longer tile them (mode lines turned on over
// windows of one row).
void refit_shown_windows();
