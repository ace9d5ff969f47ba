// STUB: replaced by windows.
#include "display/window.h"
#include "display/redisplay.h"
int show_list_buffer(Buffer* bp) { return show_popup(bp); }
