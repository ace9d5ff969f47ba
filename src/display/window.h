// Windows of a screen.
#pragma once

#include "core/records.h"

// Shows a filled list buffer as a pop-up or in a second window, in VIEW
// mode, without changing the current window or buffer.
int show_list_buffer(Buffer* bp);
