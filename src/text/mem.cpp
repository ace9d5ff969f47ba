// STUB: replaced by the allocation wrappers.
#include "text/mem.h"
#include <cstdlib>
void* mem_get(size_t size) { return std::malloc(size ? size : 1); }
void* mem_resize(void* p, size_t size) { return std::realloc(p, size ? size : 1); }
void mem_free(void* p) { std::free(p); }
