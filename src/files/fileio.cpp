// STUB: replaced by file reading.
#include "files/fileio.h"
int file_read_into(Buffer*, const char*, bool) { return 0; }
