// Selecting a buffer into the current window.
#pragma once

#include "core/records.h"

// Shows bp in the current window and makes it current, running the
// buffer-exit hook before and the buffer hook after. The window takes the
// position bp has in another window, or its saved one; a buffer not read
// yet reads its file now.
int buffer_switch(Buffer* bp);
