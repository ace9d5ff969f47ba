// The colouring rules' automaton against the thread matcher it is made
// from: on every place of every text, both find the same match end, the
// same colour end and leave the same budget.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "display/synpattern.h"

namespace {

struct Outcome {
    int end, mark;
    long budget;
    bool operator==(const Outcome& o) const { return end == o.end && mark == o.mark && budget == o.budget; }
};

Outcome run(bool threads, const SynPattern& p, const std::string& text, bool eol, int pos, long budget) {
    auto* t = reinterpret_cast<const unsigned char*>(text.data());
    int mark = -7;
    int end = threads ? syn_match_threads(p, t, (int)text.size(), eol, pos, &mark, &budget)
                      : syn_match(p, t, (int)text.size(), eol, pos, &mark, &budget);
    return {end, end < 0 ? -7 : mark, budget};
}

std::string show(const Outcome& o) {
    return "end " + std::to_string(o.end) + " mark " + std::to_string(o.mark) + " budget " +
           std::to_string(o.budget);
}

// Every place of text, the line's end there or not, with a budget that
// holds and with one that runs out.
void agree(const SynPattern& p, const std::string& text) {
    for (bool eol : {true, false})
        for (long budget : {1000000L, 3L, 17L})
            for (int pos = 0; pos <= (int)text.size() + 1; ++pos) {
                Outcome a = run(true, p, text, eol, pos, budget);
                Outcome b = run(false, p, text, eol, pos, budget);
                ASSERT_EQ(a, b) << "pattern " << p.source << " on \"" << text << "\" at " << pos
                                << (eol ? " (line end)" : "") << ", budget " << budget << ": threads " << show(a)
                                << ", automaton " << show(b);
            }
}

TEST(SynAutomaton, AgreesWithTheThreadsOnATable) {
    const char* const patterns[] = {
        "[A-Za-z_][A-Za-z_0-9]*\\=[ \\t]*\\(",
        "[0-9][0-9']*(\\.[0-9']*)?([eE][-+]?[0-9]+)?[uUlLfF]*|\\.[0-9]+([eE][-+]?[0-9]+)?[fFlL]?",
        "^[ \\t]*#[ \\t]*include[ \\t]*<[^>]*>",
        "\"([^\"\\\\]|\\\\.)*\"\\=[ \\t]*:",
        "\"|$",
        "^\\t*EOF$",
        "\\bint\\b",
        "a\\=b|ab\\=c",
        "(a\\=)*b",
        "x\\=y*\\=z",
        "(a|ab)(c|bcd)(d*)",
        "\\b\\w+\\b\\=\\s*=",
        "(^|,)z",
        "a*$|b",
        "\\*\\*[^*]+\\*\\*|__[^_]+__|\\*[^* \\t][^*]*\\*|_[^_ \\t][^_]*_",
    };
    const char* const texts[] = {
        "",
        "static int walk_5(const char *s, size_t n) {",
        "    printf(\"walked %d: %s\\n\", s);  f  (x",
        "  #  include <stdio.h> 12.5e+3f .5 0x1f 1'000",
        "{\"key\" : 1, \"a\\\"b\":2, \"x\"}",
        "\t\tEOF",
        "EOFX",
        "int x; intx; _int int",
        "abc ab abd aab abcd aaab",
        "xyyyz xz xyy",
        "abcd abbcd",
        "foo = bar == baz=",
        ",z z ,,z",
        "aaaa b aaa",
        "**bold** __x__ *a* _b_ *",
        "caf\xc3\xa9(x) \xe2\x82\xac_1 (",
    };
    for (const char* src : patterns) {
        SynPattern p;
        std::string err;
        ASSERT_TRUE(syn_compile(src, &p, &err)) << src << ": " << err;
        // one pattern for all the texts: what the automaton made on one
        // text is reused on the next
        for (const char* text : texts) agree(p, text);
    }
}

// A random pattern of the matcher's syntax, over a few bytes.
std::string random_pattern(std::mt19937& g, int depth = 0) {
    static const char* const atoms[] = {"a", "b", " ", "\\(", ".", "[ab]", "[^a]", "\\w", "\\s",
                                        "\\b", "^", "$", "\\=", "_", "[a-c_]"};
    std::string out;
    int n = 1 + (int)(g() % 4);
    for (int i = 0; i < n; ++i) {
        std::string piece;
        if (depth < 2 && g() % 5 == 0)
            piece = "(" + random_pattern(g, depth + 1) + ")";
        else
            piece = atoms[g() % (sizeof atoms / sizeof atoms[0])];
        switch (g() % 6) {
        case 0: piece += "*"; break;
        case 1: piece += "+"; break;
        case 2: piece += "?"; break;
        default: break;
        }
        out += piece;
    }
    if (depth < 2 && g() % 4 == 0) out += "|" + random_pattern(g, depth + 1);
    return out;
}

TEST(SynAutomaton, AgreesWithTheThreadsOnRandomPatterns) {
    std::mt19937 g(20270104);
    const char bytes[] = "ab (_c";
    int compiled = 0;
    for (int k = 0; k < 400; ++k) {
        std::string src = random_pattern(g);
        SynPattern p;
        std::string err;
        if (!syn_compile(src, &p, &err)) continue;
        ++compiled;
        for (int j = 0; j < 6; ++j) {
            std::string text;
            int len = (int)(g() % 14);
            for (int i = 0; i < len; ++i) text += bytes[g() % (sizeof bytes - 1)];
            agree(p, text);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(compiled, 300);
}

TEST(SynAutomaton, APatternOfTooManyStatesStillAgrees) {
    // the ninth byte from the end being an a: more states than are kept,
    // so the automaton is made anew, then left to the threads
    SynPattern p;
    std::string err;
    ASSERT_TRUE(syn_compile("(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)", &p, &err)) << err;
    std::mt19937 g(7);
    for (int j = 0; j < 12; ++j) {
        std::string text;
        for (int i = 0; i < 600; ++i) text += "ab"[g() % 2];
        for (int pos : {0, 1, 300}) {
            Outcome a = run(true, p, text, true, pos, 1000000);
            Outcome b = run(false, p, text, true, pos, 1000000);
            ASSERT_EQ(a, b) << j << " at " << pos << ": threads " << show(a) << ", automaton " << show(b);
        }
    }
}

}  // namespace
