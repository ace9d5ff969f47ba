// The buffer list: finding, creating, clearing and deleting
// buffers. None of these records undo (buffer_clear drops bp's) or checks
// VIEW mode; buffer_clear and buffer_delete free lines (every position into
// them is repaired or goes with the buffer).
#pragma once

#include "core/records.h"

// The buffer of that name; with create, a new empty one when there is none
// (flags as its buf_flags, the global modes as its modes). Null when there
// is none, the name is too long or memory ran out.
Buffer* buffer_find(const char* name, bool create, int flags);
// Empties bp after asking "Discard changes" when it is modified: every
// line (those hidden by narrowing too), its saved positions and its undo
// records. Refuses a buffer a procedure is running from. Frees.
int buffer_clear(Buffer* bp);
// Frees bp after asking "Discard changes" when it is modified, with its
// key bindings, hooks and macro references to it. Refuses a buffer that is
// shown or current ("Buffer is being displayed") or running. Frees.
int buffer_delete(Buffer* bp);
// The next buffer after the current one that is not invisible, round the
// list; null when there is none but the current.
Buffer* next_visible_buffer();
// The invisible buffer of that name, found or made, and emptied.
Buffer* prepare_list_buffer(const char* name);
// The system buffer `name` ("[Buffers]", "[Screens]" ...), made invisible
// when new, emptied, unchanged and without a file name: ready to be
// filled. Null with *status set when it cannot be had or emptied.
Buffer* reset_list_buffer(const char* name, int* status);
// At exit: frees every buffer without asking.
void buffer_free_all();
