// Line numbers of a buffer and the small cache that keeps them cheap.
//
// A buffer remembers the numbers of a few lines (the last ones asked for,
// the targets of far jumps, the lines marks were set on). The line
// primitives keep every remembered number right as lines come and go, or
// forget them all when they cannot tell; a number asked for is then found
// by walking from whichever known point is nearest: the first line, a
// remembered line or, when the line count is known, the end.
#pragma once

#include <cstdint>

#include "core/records.h"

// 1-based number of a line of bp (the header is one past the last line).
int32_t line_number(Buffer* bp, TextLine* lp);
// Line k of bp (numbers below 1 give the first line, past the last line
// the header); remembered.
TextLine* line_by_number(Buffer* bp, int32_t k);

// Forgets every remembered number of bp, checkpoints included.
void lnum_forget(Buffer* bp);
// Lines between two checkpoints.
constexpr int32_t LNUM_STEP = 1024;
// Adds lp, line n of bp, as the next checkpoint (n beyond every one so far);
// false when there is no memory for it (then there are none).
bool lnum_add_checkpoint(Buffer* bp, TextLine* lp, int32_t n);
// Frees the checkpoints' memory (the buffer goes).
void lnum_free(Buffer* bp);
// Checkpoints, dead ones included, and checkpoint i with its number:
// false when it is dead (its line went).
int32_t lnum_checkpoint_count(const Buffer* bp);
bool lnum_checkpoint(const Buffer* bp, int32_t i, TextLine** lp, int32_t* n);
// Remembers that lp is line n of bp.
void lnum_note(Buffer* bp, TextLine* lp, int32_t n);
// The number of lp when it is known without walking (remembered, or the
// header while the line count is known).
bool lnum_known(const Buffer* bp, const TextLine* lp, int32_t* n);
// lp was replaced by its copy to (same place in the ring).
void lnum_rename(Buffer* bp, const TextLine* from, TextLine* to);
// Lines numbered from and above moved by delta (lines were added or
// removed just above them).
void lnum_shift(Buffer* bp, int32_t from, int32_t delta);
// Drops what is remembered about lp.
void lnum_drop(Buffer* bp, const TextLine* lp);
