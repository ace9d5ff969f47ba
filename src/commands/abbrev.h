// Abbreviations: the word being typed and its expansion.
#pragma once

void abbrev_init();
void abbrev_free_all();
void abbrev_add_char(unsigned char c);  // a word character was typed
void abbrev_offer();                    // a word ended: expand it if it is one
void abbrev_quick();                    // expand now if the pending word is one
