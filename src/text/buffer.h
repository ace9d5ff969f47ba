// The buffer list.
#pragma once

#include "core/records.h"

Buffer* buffer_find(const char* name, bool create, int flags);
int buffer_switch(Buffer* bp);
int buffer_clear(Buffer* bp);
int buffer_delete(Buffer* bp);
Buffer* next_visible_buffer();
Buffer* prepare_list_buffer(const char* name);
void buffer_free_all();   // at exit: frees every buffer without asking
