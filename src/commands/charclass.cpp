// STUB: replaced by the character classes.
#include "commands/charclass.h"
// Classifies and case-maps single bytes by fixed ASCII ranges, so bytes from 0x80 up are not word
// characters and pass through the case maps unchanged.
void charclass_init() {}
bool is_word_char(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }
unsigned char to_upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
unsigned char to_lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
bool is_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
