// Case maps and word characters.
#pragma once

void charclass_init();
bool is_word_char(unsigned char c);
unsigned char to_upper(unsigned char c);
unsigned char to_lower(unsigned char c);
bool is_lower(unsigned char c);
bool is_upper(unsigned char c);
