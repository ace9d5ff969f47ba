// Columns and positions of the dot, and the test for the buffer's ends.
#pragma once

#include "core/records.h"

// Display column of the dot, by the rule the redisplay draws with.
int dot_column();
// With stop_at_text the count stops at the first byte that is neither a
// space nor a tab: the indentation of the line, or the dot's column when
// only blanks precede the dot.
int dot_column(bool stop_at_text);

// Plain column rule: a tab advances to the next multiple of $hardtab (when
// that is positive); bytes 0x00-0x1F and 0x7F-0xFF count 2; others 1.
int column_at(const TextLine* lp, int offset);
// First offset in lp whose byte ends past the goal column; the line's length
// if none does.
int offset_at_column(const TextLine* lp);
// Puts the dot on column col of its line ($curcol); TRUE when col was reached.
int move_to_column(int col);
// Forward: the end of the last line of the current buffer. Reverse: offset
// 0 of its first line.
bool at_buffer_edge(const TextLine* lp, int offset, bool reverse);
// The dot moved by n bytes (a line end counts one) whatever the text's
// characters: for counts of text taken from the buffer.
int forward_bytes(long n);
int backward_bytes(long n);
