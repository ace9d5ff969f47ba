// The key reader: plays and records keyboard macros, hands a key back, reads
// the rest of a UTF-8 character and pasted text.
#pragma once

#include <string>

#include "core/records.h"

// The next key: one handed back, a playing macro's, or the terminal's
// (recorded while a macro records; the paste markers are not). The abort
// key typed during a long playback stops it and is given as the abort key
// with ed->loop.playback_aborted set.
KeyCode get_key();
// A key straight from the terminal: never played from or recorded into a
// keyboard macro.
KeyCode read_terminal_key();
// The continuation bytes of a UTF-8 character whose lead byte was read as
// a key, read from the keys after it into seq after the lead (a key that
// cannot continue it is handed back); the count of bytes, lead included.
// Only the lead byte in any other locale.
int get_utf8_rest(KeyCode lead, unsigned char* seq);
// The same, for a key that stands for the character by its lead byte: the
// rest is read and dropped, so none of it arrives as keys of its own.
void skip_utf8_rest(KeyCode lead);
// Makes k the next key get_key gives, without recording it again: for a
// routine that read a key it does not act on, so that the loop runs it.
void hand_back_key(KeyCode k);
int kbd_next_key(KeyCode* k);  // TRUE with a key while a macro plays
void kbd_record(KeyCode k);

// The pasted text after the key PASTE_BEGIN, read to its end: line ends (CR
// LF, LF or CR) become line breaks (byte 13), NUL bytes are dropped. While
// a keyboard macro records, the text is recorded as its typed keys.
void read_pasted_text(std::string& text);
// The pasted text after PASTE_BEGIN read and thrown away, where a single
// key is asked for: none of it arrives as keys.
void drop_pasted_text();
