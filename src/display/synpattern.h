// The patterns of the colouring rules: a small matcher of their own, run as
// a set of threads over the bytes (no backtracking), so that a match costs
// at most the bytes it looks at times the pattern's size. The thread lists
// met are kept as the states of an automaton, so that a byte seen again in
// the same state is one table look.
//
//   x          the byte x          \x    x itself (a special one too)
//   .          any byte            [a-z] [^"]  a set (ranges, ^ negates)
//   \w \W      word byte or not    \d \D \s \S  digit / blank or not
//   \t         a tab               \b    a word edge (takes no byte)
//   ^  $       line start / end    \=    the colour ends here; what
//   a|b        either              (...) follows must match but is
//   x* x+ x?   repeats                   not coloured
//   \1         (a region's end only) the word its start took
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SynDfa;

// A pattern's automaton, made as it is used; a copy of the pattern starts
// without one.
struct SynDfaSlot {
    SynDfa* d = nullptr;
    SynDfaSlot() = default;
    SynDfaSlot(const SynDfaSlot&) {}
    SynDfaSlot& operator=(const SynDfaSlot& o) {
        if (this != &o) reset();
        return *this;
    }
    SynDfaSlot(SynDfaSlot&& o) noexcept : d(o.d) { o.d = nullptr; }
    SynDfaSlot& operator=(SynDfaSlot&& o) noexcept {
        if (this != &o) {
            reset();
            d = o.d;
            o.d = nullptr;
        }
        return *this;
    }
    ~SynDfaSlot() { reset(); }
    void reset();
};

struct SynPattern {
    struct Op {
        uint8_t code;
        int32_t a = 0, b = 0;   // jump targets (absolute), or the set's index
    };
    std::vector<Op> prog;
    std::vector<uint64_t> sets;   // four words a set
    uint64_t first[4] = {0, 0, 0, 0};   // bytes a match may start with
    bool empty_ok = false;        // may match no byte at all
    // the same past a line's first byte, where ^ holds no more
    uint64_t first_mid[4] = {0, 0, 0, 0};
    bool empty_ok_mid = false;
    // the same where the text goes on, where $ holds no more either
    uint64_t first_inside[4] = {0, 0, 0, 0};
    bool empty_ok_inside = false;
    bool has_word_ref = false;    // holds \1
    bool has_mark = false;        // holds \=
    bool looks_ahead = false;     // holds \b or $ (a step looks at the next byte)
    std::string source;
    mutable SynDfaSlot dfa;

    bool can_start(unsigned char c) const { return empty_ok || (first[c >> 6] >> (c & 63) & 1); }
    // Whether a match may start at pos with byte c.
    bool can_start_at(unsigned char c, int pos) const {
        if (pos == 0) return can_start(c);
        return empty_ok_mid || (first_mid[c >> 6] >> (c & 63) & 1);
    }
    // Whether a match may start with byte c past a line's start, where the
    // text goes on after c.
    bool can_start_inside(unsigned char c) const {
        return empty_ok_inside || (first_inside[c >> 6] >> (c & 63) & 1);
    }
};

// Compiles src; false with *error saying what is wrong.
bool syn_compile(const std::string& src, SynPattern* out, std::string* error);
// The longest match of p at t[pos] (t of len bytes; eol tells whether t's
// end is the line's end): its end, or -1. *mark_end is where its colour
// ends (its end, or where \= stood). *budget counts down the steps taken;
// once spent no more matches are found. *reach (when given) is the last
// byte the answer may depend on: all of it holds on t[pos - 1] to
// t[*reach] alone while *reach < len, and on all of t to its end (its
// length too) when *reach is len.
int syn_match(const SynPattern& p, const unsigned char* t, int len, bool eol, int pos, int* mark_end,
              long* budget, int* reach = nullptr);
// The same, found by the threads alone (the automaton's model: tests
// compare the two).
int syn_match_threads(const SynPattern& p, const unsigned char* t, int len, bool eol, int pos, int* mark_end,
                      long* budget, int* reach = nullptr);
// A word byte of the rules: a letter, a digit, '_' or any byte of a UTF-8
// sequence.
inline bool syn_word_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c >= 0x80;
}
// src with \1 replaced by word, each of its bytes taken literally.
std::string syn_with_word(const std::string& src, const std::string& word);
