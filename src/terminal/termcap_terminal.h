// The real terminal: termcap through ncurses, raw mode through termios.
#pragma once

#include "terminal/terminal.h"

// A new driver for the terminal on standard input and output.
Terminal* make_termcap_terminal();
// Restores the line settings if raw mode is in force (for fatal exits).
void termcap_emergency_restore();
