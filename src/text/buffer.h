// The buffer list.
#pragma once

#include "core/records.h"

Buffer* buffer_find(const char* name, bool create, int flags);
int buffer_switch(Buffer* bp);
int buffer_clear(Buffer* bp);
int buffer_delete(Buffer* bp);
Buffer* next_visible_buffer();
Buffer* prepare_list_buffer(const char* name);
void buffer_free_all();
// The dot, marks and first column moved between a window and the saved
// fields of its buffer, or from one window to another.
void save_window_into(Buffer* bp, const Window* wp);
void restore_window_from(Window* wp, const Buffer* bp);
void copy_window_position(Window* to, const Window* from);   // at exit: frees every buffer without asking
