// Reading files into buffers.
#pragma once

#include "core/records.h"

// Clears bp and reads file fname into it. lock: take a lock first.
int file_read_into(Buffer* bp, const char* fname, bool lock);
