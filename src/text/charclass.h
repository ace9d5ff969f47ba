// Case maps and word characters: what a letter and a word character are
// for the whole editor.
#pragma once

// Clears and fills the case maps (ASCII letters and the Latin-1 letters
// 0xC0-0xDD / 0xE0-0xFD).
void charclass_init();

bool char_is_letter(unsigned char c);
bool is_lower(unsigned char c);   // has an upper-case form
bool is_upper(unsigned char c);   // has a lower-case form
unsigned char to_upper(unsigned char c);
unsigned char to_lower(unsigned char c);
unsigned char flip_case(unsigned char c);

// The $wchars set when one is in use, else letters, digits and '_'.
bool is_word_char(unsigned char c);
// The character that holds byte off of t (len bytes) is a word character:
// in UTF-8 text a letter or digit of any script when it is not ASCII (a
// byte of no character is none), else is_word_char of the byte.
bool word_char_at(const unsigned char* t, int len, int off);
// False at the end of the dot's line, else word_char_at the dot.
bool dot_in_word();

// Writing $wchars: a non-empty text makes exactly its bytes the word
// characters; an empty (or null) text returns to the built-in set.
void word_chars_set(const char* text);
// Reading $wchars: the bytes of the table in code order, NUL-terminated in
// out (at most size - 1 of them); empty while the built-in set is in use.
void word_chars_get(char* out, int size);

// The n bytes of UTF-8 text at in with every character in the new case by
// its simple mapping (upper, else lower; with title the first one in its
// title case), into out, which holds at least 2 * n bytes; the count. Bytes
// of no character stay as they are.
int case_map_text(const unsigned char* in, int n, bool up, bool title, unsigned char* out);
