// Characters of UTF-8 text. While the locale's character set is UTF-8, a
// character is one valid UTF-8 sequence or, failing that, one single byte;
// in any other locale every byte is a character of its own.
#pragma once

#include <cstdint>

#include "core/records.h"

// Takes the character set of the locale (LC_CTYPE from the environment)
// for the running editor, and sets its case tables to match.
void utf8_init_from_locale();
bool utf8_on();

// Length (2-4) of the valid sequence at s, of at most len bytes, with its
// code point in *cp; 0 when s holds no valid sequence (an ASCII byte, a
// stray or overlong byte, a surrogate, a truncated sequence).
int utf8_decode(const unsigned char* s, int len, uint32_t* cp);
// The bytes of cp, at most 4, into out; their count.
int utf8_encode(uint32_t cp, unsigned char* out);
// Bytes a valid sequence starting with lead byte b needs, or 0.
int utf8_lead_length(unsigned char b);

// Bytes of the character at off in text (1 at an invalid byte, or in any
// other locale); 0 at the end.
int char_len(const unsigned char* text, int len, int off);
// Offset of the start of the character that ends at off (off - 1 for a
// byte, further back over a valid sequence); 0 at the start.
int char_start_before(const unsigned char* text, int len, int off);

// Terminal cells of a valid sequence's character by itself: 0, 1 or 2, or
// the width of its placeholder when it is one the display never sends.
int char_cells(uint32_t cp);
// Terminal cells of len bytes of text as the display shows them on one
// line (the dot's column rule, tabs from column 0).
int text_cells(const char* s, int len);
