// STUB: replaced by abbreviations.
#include "commands/abbrev.h"
void abbrev_init() {}
void abbrev_free_all() {}
void abbrev_add_char(unsigned char) {}
void abbrev_offer() {}
void abbrev_quick() {}
