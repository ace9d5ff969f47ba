// Text pasted into the terminal (bracketed paste): into the buffer as one
// insertion and one undo step, or into a reply being typed.
#pragma once

#include <string>

// The pasted text after the key PASTE_BEGIN, read to its end: line ends (CR
// LF, LF or CR) become line breaks (byte 13), NUL bytes are dropped. While
// a keyboard macro records, the text is recorded as its typed keys.
void read_pasted_text(std::string& text);
// The pasted text after PASTE_BEGIN read and thrown away, where a single
// key is asked for: none of it arrives as keys.
void drop_pasted_text();
// The edit loop's answer to PASTE_BEGIN: the text goes in at the dot as it
// is, with no wrapping, indenting, electric keys, abbreviations or hooks.
int paste_into_buffer();
