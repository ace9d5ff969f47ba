// What the Unicode character database says about code points and about
// text, for the whole editor: widths, the characters a user sees (extended
// grapheme clusters), letters, case, and the code points that must never
// reach a terminal as they are. All of it comes from the utf8proc library.
#pragma once

#include <cstdint>

// The Unicode version of the tables in use ("15.0.0").
const char* unicode_version();

// Terminal cells of a code point by the library's width: 0, 1 or 2.
int cp_width(uint32_t cp);

// A code point a terminal could act on rather than draw: controls (C0, DEL
// and C1), the bidirectional controls, line and paragraph separators, and
// unassigned code points and noncharacters. The display shows it as a
// placeholder, `<U+202E>`, never sends it.
bool cp_is_active(uint32_t cp);
// The placeholder of an active code point into out (at least 12 bytes);
// its length, which is also its width in cells.
int cp_placeholder(uint32_t cp, char* out);
// The visible form of a byte that is no character (`<ff>`) into out (at
// least 5 bytes); its length and width, 4.
int byte_placeholder(unsigned char b, char* out);

// A character as the user sees it: one extended grapheme cluster of UTF-8
// text (a base with its marks, an emoji sequence, a flag, a Hangul
// syllable), at most CLUSTER_MAX_CPS code points. A byte that is not part
// of a valid sequence, an ASCII control and an active code point each stand
// alone. In any locale other than UTF-8 every byte is one.
constexpr int CLUSTER_MAX_CPS = 64;
constexpr int CLUSTER_MAX_BYTES = 4 * CLUSTER_MAX_CPS;
// Bytes of the cluster that starts at off (0 at the end).
int cluster_len(const unsigned char* t, int len, int off);
// Start of the cluster that holds the byte before off (0 at the start).
int cluster_start_before(const unsigned char* t, int len, int off);
// Cells the valid UTF-8 cluster of n bytes at s takes (at least 1).
int cluster_cells(const unsigned char* s, int n);

// Letters and digits of every script by their general category.
bool cp_is_letter(uint32_t cp);   // L* and the marks that join letters (M*)
bool cp_is_digit(uint32_t cp);    // Nd
bool cp_has_upper(uint32_t cp);   // a simple upper-case mapping other than itself
bool cp_has_lower(uint32_t cp);
uint32_t cp_to_upper(uint32_t cp);
uint32_t cp_to_lower(uint32_t cp);
uint32_t cp_to_title(uint32_t cp);

// Simple case folding: the one code point cp folds to (itself when it has
// no single-code-point folding; a character whose full folding is longer,
// such as U+00DF, folds as its lower case).
uint32_t cp_fold(uint32_t cp);
// The code points whose simple folding is cp_fold(cp), cp among them, in
// increasing order into out (at most max); their count. There are at most
// CP_FOLD_VARIANTS_MAX.
constexpr int CP_FOLD_VARIANTS_MAX = 8;
int cp_fold_variants(uint32_t cp, uint32_t* out, int max);
