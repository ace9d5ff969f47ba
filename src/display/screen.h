// Named screens of windows.
#pragma once

#include "core/records.h"

// Creates a screen with one window on bp, appended to the screen list.
Screen* new_screen(const char* name, Buffer* bp);
void free_screen(Screen* sp);   // frees the screen, its windows and name
