// STUB: replaced by the kill ring.
#include "text/killring.h"
#include "core/status.h"
void kill_init() {}
int kill_append(int, int) { return TRUE; }
void kill_clear() {}
void kill_next() {}
void kill_free_all() {}
