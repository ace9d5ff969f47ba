// STUB: replaced by the C-mode routines.
#include "commands/cmode.h"
#include "text/line.h"
int insert_brace(int n, int c) { return line_insert(n, c); }
int insert_pound() { return line_insert(1, '#'); }
int fence_blink(int) { return 1; }
