// State of abbreviations: the table and the word being typed.
#pragma once

constexpr int ABBREV_NAME_MAX = 32;    // characters of a name
constexpr int TYPED_WORD_MAX = 127;    // characters of the typed word kept

// One abbreviation; the expansion follows the record in the same allocation.
struct Abbrev {
    Abbrev* next;
    char name[ABBREV_NAME_MAX + 1];
    char* expansion() { return reinterpret_cast<char*>(this + 1); }
};

struct AbbrevState {
    Abbrev* abbrev_list = nullptr;          // ascending byte order of names
    char typed_word[TYPED_WORD_MAX + 1] = "";
    int typed_len = 0;
};
