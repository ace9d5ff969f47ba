// Helpers shared by the character, line, C-mode and abbreviation commands:
// positions stepped one character at a time within the current buffer.
#pragma once

#include "core/records.h"

struct CharPos {
    TextLine* line;
    int off;
};

// The current window's dot as a position, and back.
CharPos dot_pos();
void move_dot_to(CharPos p);

// The byte at a position; a line end (and the end of the buffer) reads as a
// carriage return.
int pos_byte(CharPos p);

// One character back / forward in the current buffer; false (p unchanged)
// at the start of the buffer / on the end-of-buffer position.
bool pos_back(CharPos& p);
bool pos_forward(CharPos& p);

// The current buffer is in VIEW mode.
bool in_view_mode();

// Inserts n copies of c at the dot (line_insert), a huge count a block at a
// time, looking for the abort key between the blocks (ABORTED).
int insert_repeated(int n, int c);
