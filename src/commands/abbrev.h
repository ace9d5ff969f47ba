// Abbreviations: the word being typed and its expansion.
#pragma once

void abbrev_init();
void abbrev_free_all();
// A word character was typed and inserted before the dot.
void note_typed_char(unsigned char c);
// A word ended: when the typed word is an abbreviation and still the text
// just before the dot, it is replaced by its expansion. The typed word is
// emptied (in a buffer in ABBREV and not in VIEW mode).
void expand_typed_word();
void abbrev_quick();       // expand now if the pending word is one
void forget_typed_word();  // the typed word no longer matches the text

// The table. A name is cut to 32 characters; adding replaces an existing
// abbreviation of that name. FALSE when memory runs out.
int add_abbreviation(const char* name, const char* expansion);
// TRUE when the abbreviation existed and was removed.
int remove_abbreviation(const char* name);
// The expansion of name, or null.
const char* find_abbreviation(const char* name);
