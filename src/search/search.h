// The search and replace commands' shared steps.
#pragma once

#include <cstdint>

// Reads a search string (is_search) or a replacement string into string
// (NPAT bytes): an empty answer keeps the old string when there is one.
// In a MAGIC buffer the string is then compiled. TRUE, FALSE (empty answer
// and no old string, or a failed compile) or ABORTED.
int read_pattern(const char* prompt, char* string, bool is_search);

// Replaces count characters at the dot by text, or, with use_elements in a
// MAGIC buffer, by the compiled replacement; the dot ends after the new
// text. *inserted gets the characters inserted (a line break counts one).
int replace_text(int64_t count, const char* text, bool use_elements, int64_t* inserted);
