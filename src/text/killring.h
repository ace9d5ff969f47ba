// The ring of sixteen kill buffers. Each buffer is a chain of fixed chunks
// that grows at both ends, so a kill made of forward and backward deletions
// reads in text order. A line break is stored as the byte 13.
#pragma once

#include "core/state/text_state.h"

enum : int { KILL_FORWARD = 0, KILL_REVERSE = 1 };

struct KillChunk {
    KillChunk* next;
    unsigned char data[KBLOCK];
};

void kill_init();       // all sixteen buffers empty, index 0
int kill_append(int direction, int c);   // TRUE, or FALSE when out of memory
void kill_clear();      // empties the current kill buffer
void kill_next();       // step to the next kill buffer and empty it
void kill_free_all();   // at exit

// The chaining rule of every kill command: a kill that directly follows
// another kill adds to the same buffer, any other starts a new one.
void kill_begin();

// Length in bytes of kill buffer i.
long kill_length(int i);
// Copies at most size - 1 bytes of kill buffer i into out, NUL-terminated;
// returns the number of bytes copied.
int kill_text(int i, char* out, int size);
// Copies the whole of kill buffer i into out, which holds kill_length(i)
// bytes.
void kill_copy(int i, unsigned char* out);

// The most text handed to the terminal's clipboard.
constexpr long MAX_CLIPBOARD = 1L << 20;
// When the top of the kill ring changed since the last call (a kill, a
// kill grown, a step round the ring): while $clipflag is on, hands it to
// the terminal's clipboard, but not while a keyboard macro plays, never
// text killed in a CRYPT buffer, and never more than MAX_CLIPBOARD bytes
// (a longer kill is refused with a message, never cut).
void kill_to_clipboard();
// The kill ring as it is now counts as handed over.
void kill_clipboard_settle();
