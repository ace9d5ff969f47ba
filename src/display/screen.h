// Named screens of windows. The first screen of the list is the one shown.
#pragma once

#include "core/records.h"

// Creates a screen with one window on bp at bp's saved dot, appended to
// the screen list; null when memory ran out.
Screen* new_screen(const char* name, Buffer* bp);
void free_screen(Screen* sp);   // frees the screen, its windows and name
// The screen of that name (compared byte for byte), or null.
Screen* find_screen_named(const char* name);
// Brings sp to the front, with "[Switched to screen %s]" when announce.
int select_screen(Screen* sp, bool announce);
// Draws the screens from the last to sp (the front screen).
int refresh_screens(Screen* sp);
// The terminal's geometry stored into sp, as it is when sp stops showing.
void store_screen_geometry(Screen* sp);
