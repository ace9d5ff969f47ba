#include "core/editor.h"

Editor* ed = nullptr;

const char* const mode_names[NUM_MODES] = {"WRAP",  "CMODE", "SPELL", "EXACT",
                                           "VIEW",  "OVER",  "MAGIC", "CRYPT",
                                           "ASAVE", "REP",   "ABBREV"};
const char mode_letters[] = "WCSEVOMYARB";
