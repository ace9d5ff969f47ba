// The scanner and matcher: the n-th match of an element list from the dot.
#pragma once

#include "core/state/search_state.h"

// Finds the count-th match of list from the dot, forward or reverse, and
// leaves the dot at the end of the match (at_end) or at its start; marks 10
// and 11 get the match's ends. TRUE found, FALSE not found, ABORTED when
// the abort key was typed or saving the match ran out of memory.
int scan(const PatternElement* list, bool reverse, bool at_end, int count);

// The literal lit matches the text at (lp, off) character by character,
// folded unless EXACT; (*end_lp, *end_off) get where it ends.
bool literal_matches_at(TextLine* lp, int32_t off, const char* lit, TextLine** end_lp, int32_t* end_off);

// A steady clock, in nanoseconds.
int64_t search_clock_ns();

// The list a search uses in the current buffer: the compiled one when the
// buffer has MAGIC and the pattern is magic, else the plain one.
const PatternElement* search_list(bool reverse);
// True when list is one of the compiled lists (so its groups are saved).
bool is_compiled_list(const PatternElement* list);
// True when matches of list depend on no character before the position
// where they are tried.
bool list_looks_only_ahead(const PatternElement* list);
