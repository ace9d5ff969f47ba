// Characters as the matcher compares them. In UTF-8 text a character is a
// code point of a valid sequence or, failing that, one byte of no
// character, which stands for itself as STRAY_CHAR + the byte; in any other
// locale a character is a byte. Line ends read as the character 13.
#pragma once

#include <cstdint>

constexpr int STRAY_CHAR = 0x110000;   // past the last code point

// The character that starts at off in t (len bytes): its value into *ch
// and its byte count (1 for a byte of no character; 0 at the end).
int uchar_at(const unsigned char* t, int len, int off, int* ch);
// The character that ends at off: its value and byte count (0 at the start).
int uchar_before(const unsigned char* t, int len, int off, int* ch);
// Offset off is inside a valid sequence, not at a character's start.
bool inside_uchar(const unsigned char* t, int len, int off);
// The bytes of ch into out (at most 4); their count.
int uchar_encode(int ch, unsigned char* out);

// The folded form of a character for a search without EXACT: an ASCII
// letter in upper case, any other code point by its simple case folding,
// except that a code point which would fold to ASCII (U+212A KELVIN SIGN,
// U+017F LONG S, U+0130) stays itself, so that ASCII letters match ASCII
// letters only.
int uchar_fold(int ch);
// The characters that fold as ch does, ch among them, into out (at most
// 8); their count.
int uchar_variants(int ch, int* out);
