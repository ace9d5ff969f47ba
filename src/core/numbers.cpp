/*
 * Turns decimal text into a signed 32-bit number, accumulating unsigned because signed overflow
 * would be undefined.
 */
#include "core/numbers.h"

int32_t text_to_int(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    bool negative = false;
    if (*s == '-') {
        negative = true;
        ++s;
    }
    if (*s == '+') ++s;
    uint32_t v = 0;   // accumulates modulo 2^32
    for (; *s >= '0' && *s <= '9'; ++s) v = v * 10u + (uint32_t)(*s - '0');
    if (negative) v = 0u - v;
    return (int32_t)v;
}
