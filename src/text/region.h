// The region between the dot and mark 0, and narrowing to it.
#pragma once

#include "core/records.h"

struct Region {
    TextLine* start_line;
    int32_t start_off;
    long size;   // characters; each line end counts one
};

int compute_region(Region* r);
int count_region_lines();
// At most 127 characters of the region, line ends as "\r"; "ERROR" without
// a region. out holds at least 128 bytes.
char* region_text(char* out);
// Frees the hidden lines of a narrowed buffer (when the buffer is freed).
void free_cut_lines(Buffer* bp);
