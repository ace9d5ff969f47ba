// Display columns of long lines without walking from the line's start.
//
// For each of a few recently used long lines (and each rule) the cache
// keeps the column at a place about every STEP bytes, up to the furthest
// place looked at, and the place of the last look-up. A column is then
// found by walking from the nearest remembered place before it. A change
// to a line keeps what lies well before the change and forgets the rest;
// a line that is freed is forgotten; other settings forget everything.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "core/state/colcache_state.h"

enum ColumnRule : int {
    // as the redisplay draws: columns stop growing at COLUMN_CAP
    COL_DISPLAY,
    // the same rule without the cap (the dot's column for the commands)
    COL_DOT,
    // the plain rule: $disphigh ignored, bytes 0x7F-0xFF count 2 outside UTF-8
    COL_PLAIN,
};

constexpr int64_t COLUMN_CAP = int64_t(1) << 30;
// Bytes between remembered places, and the shortest line remembered.
constexpr int32_t COLUMN_STEP = 4096;

// Column after the character at t[*i] (of len bytes) drawn at column col,
// moving *i past it.
int64_t column_step(int64_t col, const unsigned char* t, int len, int* i, ColumnRule rule);
// Column of offset off of lp (an offset inside a character counts the
// whole character, as a walk from the start does).
int64_t line_column(const TextLine* lp, int off, ColumnRule rule);
// The last remembered place of lp whose column is below col (offset 0 at
// worst): a walk from there meets every character that ends past col-1.
ColumnPoint column_point_below(const TextLine* lp, int64_t col, ColumnRule rule);
// Walks the whole of lp once under rule, leaving its places behind: for
// a long line just read, so that its end is found without a walk later.
void colcache_prime(const TextLine* lp, ColumnRule rule);
// Plain walks from offset 0, which the cache must always agree with.
int64_t line_column_walk(const TextLine* lp, int off, ColumnRule rule);

// The bytes of `was` from offset off on changed (or its length did), and
// its text is now that of `now` (the same line, or one that took its place).
void colcache_edit(const TextLine* was, const TextLine* now, int32_t off);
// lp is about to be freed. (Only lines of COLUMN_STEP bytes or more are
// remembered: a change that leaves a line shorter forgets it.)
void colcache_forget(const TextLine* lp);
void colcache_clear();
