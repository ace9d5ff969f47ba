// Macro values: every value is a text; numbers and truth values are
// converted when an operation needs them. Arithmetic is on 32-bit integers
// that wrap around (computed through uint32_t, so it is always defined).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/numbers.h"

// The failure value of the macro language.
inline constexpr const char* ERROR_TEXT = "ERROR";

enum TokenKind : int {
    TOK_EMPTY,
    TOK_PROMPT,     // @
    TOK_BUFFER,     // #
    TOK_USER_VAR,   // %
    TOK_ENV_VAR,    // $
    TOK_FUNCTION,   // &
    TOK_DIRECTIVE,  // !
    TOK_LABEL,      // *
    TOK_NUMBER,     // 0..9
    TOK_QUOTED,     // "
    TOK_WORD,
};

int token_kind(const char* token);

const char* int_to_text(int32_t v);   // in a buffer the next call overwrites
bool text_to_bool(const char* s);
const char* bool_to_text(bool b);
bool text_is_number(const char* s);
// 1-based position of pattern in text, 0 when absent or text is empty;
// letter case is ignored unless the current buffer is in EXACT mode.
int find_substring(const char* text, const char* pattern);

// Wrapping 32-bit arithmetic.
inline int32_t wrap_add(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
inline int32_t wrap_sub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
inline int32_t wrap_mul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
inline int32_t wrap_neg(int32_t a) { return (int32_t)(0u - (uint32_t)a); }
inline int32_t wrap_abs(int32_t a) { return a < 0 ? wrap_neg(a) : a; }
// Quotient truncated toward zero and remainder with the dividend's sign;
// the smallest integer divided by -1 wraps to itself (remainder 0). The
// divisor must not be 0.
int32_t wrap_div(int32_t a, int32_t b);
int32_t wrap_mod(int32_t a, int32_t b);

// Copies src into dst of size bytes when it fits; false (dst untouched)
// when it does not. For names and paths, which must never be cut.
bool copy_whole(char* dst, size_t size, const char* src);
// Copies at most size - 1 bytes of src into dst, always terminated. For
// values the tables say are cut.
void copy_cut(char* dst, size_t size, const char* src);
