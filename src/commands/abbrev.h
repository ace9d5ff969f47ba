// Abbreviations: the word being typed and its expansion.
#pragma once

void abbrev_init();
void abbrev_free_all();
void abbrev_add_char(unsigned char c);  // a word character was typed
void abbrev_offer();                    // a word ended: expand it if it is one
void abbrev_quick();                    // expand now if the pending word is one

// The table. A name is cut to 32 characters; adding replaces an existing
// abbreviation of that name. FALSE when memory runs out.
int add_abbreviation(const char* name, const char* expansion);
// TRUE when the abbreviation existed and was removed.
int remove_abbreviation(const char* name);
// The expansion of name, or null.
const char* find_abbreviation(const char* name);
