// Allocation wrappers: when memory runs out, undo history of the least
// recently used buffer is given up until the request succeeds.
#pragma once

#include <cstddef>

void* mem_get(size_t size);
void* mem_resize(void* p, size_t size);
void mem_free(void* p);
