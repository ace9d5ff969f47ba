// Key codes and their text form ("^X", "M-", "FN", "A-", "S-", "MS"),
// both ways.
#pragma once

#include <string>

#include "core/records.h"

constexpr int KEYTEXT_LEN = 16;  // room for the longest key text

char* key_to_text(KeyCode c, char* buf);    // buf of at least KEYTEXT_LEN bytes
// The key a text names; the text may be rewritten (letters after M- or ^X
// are made upper case, a written control character becomes its letter).
KeyCode text_to_key(char* text);

// s with each control byte (below 32, and 127) in its ^X form: a text that
// came from outside (a file another user wrote) is shown, never sent to the
// terminal as a sequence.
std::string shown_text(const std::string& s);
