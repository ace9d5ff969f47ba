// Allocation wrappers: when memory runs out, undo history of the least
// recently used buffer is given up until the request succeeds.
#pragma once

#include <cstddef>

void* mem_get(size_t size);
void* mem_resize(void* p, size_t size);
void mem_free(void* p);
// Memory for a line (text/linemem.h): mem_get_line gives up history as
// mem_get does; mem_plain_line makes one attempt. mem_resize and mem_free
// take line blocks too.
void* mem_get_line(size_t size);
void* mem_plain_line(size_t size);
// One plain system allocation that gives up no history (undo records use
// it, so that recording a change never destroys other history). Obeys the
// failure hook ed->mem.fail_count like every system allocation here.
void* mem_plain_alloc(size_t size);
// True when the failure hook fails this attempt: for allocators of our own
// that take room from blocks, so that each of their allocations can fail as
// a system allocation would.
bool mem_forced_failure();
