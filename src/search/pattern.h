// The search and replacement strings in compiled form: the element lists of
// MAGIC patterns, the replacement list and the skip tables of literal scans.
#pragma once

#include "core/state/search_state.h"

// Compiles search_pattern into the forward and reverse lists; FALSE (with
// the message shown and both lists empty) when it is not a valid pattern.
int compile_pattern();
// Compiles replace_pattern into the replacement list.
int compile_replacement();
void clear_pattern();
void clear_replacement();
// The reversed search string and both skip tables of the search string.
void build_skip_tables();
// Fills t for the len bytes of s (len 0 makes a table that matches nowhere).
void fill_skip_table(SkipTable* t, const unsigned char* s, int len);
// Fills t for the literal lit (len bytes in text order) searched forward or
// in reverse, for the locale's characters.
void fill_literal_table(SkipTable* t, const unsigned char* lit, int len, bool reverse);

// Letter case is ignored unless the current buffer has EXACT.
bool char_equal(int a, int b);

// Frees every heap text of the search subsystem (at editor close).
void search_free();

// Sets the search string (at most NPAT - 1 characters are kept), as writing
// $search does: the tables are rebuilt and the compiled lists dropped.
void set_search_string(const char* s);
// Sets the replacement string as writing $replace does.
void set_replace_string(const char* s);
// $match and &group n (0..9): the texts of the last match, "" when none.
const char* match_text();
const char* group_text(int n);
