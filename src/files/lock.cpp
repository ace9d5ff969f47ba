// Locking of edited files. Until lock files are in place nothing is locked
// and every file counts as ours.
#include "files/lock.h"

#include "core/status.h"

int lock_file(const char*) { return TRUE; }
