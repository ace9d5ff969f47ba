// Numbers read from text.
#pragma once

#include <cstdint>

// The decimal number at the front of s after blanks and an optional sign;
// digits beyond the range wrap modulo 2^32; 0 when there are none.
int32_t text_to_int(const char* s);
