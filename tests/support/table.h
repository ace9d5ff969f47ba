// A table of key cases, each played on a fresh editor: for tests that are
// one row per case rather than a function per case.
//
//   const KeyCase cases[] = {
//       {"word", S("one@ two\n"), "M-f", S("one two@\n")},
//       {"unbound", S("@"), "FNx", S("@"), "[Key not bound]"},
//   };
//   play_key_cases(cases);
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"

struct KeyCase {
    std::string name;
    std::string in;        // the buffer before, with the DOT (and MARK) signs
    std::string keys;      // typed, in key text
    std::string out;       // the buffer after, the dot (and mark) marked
    std::string message = "";   // the last message; not compared when empty
    std::string rc = "";        // optional: command lines run before the keys
};

struct KeyCaseSize {
    int rows = 24;
    int cols = 80;
};

// Plays one case: the mark is compared when in or out shows it. Failures
// name the case.
void play_key_case(const KeyCase& c, KeyCaseSize size = {});

template <size_t N>
void play_key_cases(const KeyCase (&cases)[N], KeyCaseSize size = {}) {
    for (const KeyCase& c : cases) play_key_case(c, size);
}
inline void play_key_cases(const std::vector<KeyCase>& cases, KeyCaseSize size = {}) {
    for (const KeyCase& c : cases) play_key_case(c, size);
}

// Runs the command lines of text as a start-up file would (one command
// per line, directives allowed). TRUE when they all ran.
int run_rc_text(const std::string& text);
