// Colouring: the rules' matcher, the rule commands and their refusals, and
// the colours the cells of a window get (on the scripted terminal, which
// keeps each cell's colour as it was sent).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/rules.h"
#include "core/commands.h"
#include "display/redisplay.h"
#include "display/syntax.h"
#include "display/synpattern.h"
#include "macro/cmdline.h"
#include "support/harness.h"
#include "support/table.h"
#include "text/buffer.h"
#include "text/line.h"

namespace {

int match(const std::string& pat, const std::string& text, int pos, int* mark = nullptr) {
    SynPattern p;
    std::string err;
    if (!syn_compile(pat, &p, &err)) return -2;
    long budget = 1000000;
    int mk = -1;
    int m = syn_match(p, reinterpret_cast<const unsigned char*>(text.data()), (int)text.size(), true, pos, &mk,
                      &budget);
    if (mark) *mark = mk;
    return m;
}

TEST(SynPattern, MatchesTheLongestAtAPlace) {
    struct Case {
        const char* pat;
        const char* text;
        int pos, end;
    };
    const Case cases[] = {
        {"abc", "abc", 0, 3},          {"abc", "xabc", 0, -1},        {"a|ab", "abd", 0, 2},
        {"[0-9]+", "123x", 0, 3},      {"[^\"]*\"", "ab\"c\"", 0, 3}, {"x*", "xxxy", 0, 3},
        {"(ab)+", "ababa", 0, 4},      {"a?b", "b", 0, 1},            {"^a", "aa", 1, -1},
        {"a$", "aa", 1, 2},            {"a$", "aa", 0, -1},           {"\\bint\\b", "int x", 0, 3},
        {"\\bint\\b", "intx", 0, -1},  {"\\w+", "foo_1 x", 0, 5},     {"\\.", "a.", 1, 2},
        {"[]x]", "]", 0, 1},           {"\\d\\s\\D", "1 a", 0, 3},    {"\\*/", "*/", 0, 2},
        {"((a|b)c)*", "acbcx", 0, 4},  {"$", "ab", 2, 2},             {"\"|$", "ab", 2, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(match(c.pat, c.text, c.pos), c.end) << c.pat << " on " << c.text;
    // the colour may end before the match does
    int mark;
    EXPECT_EQ(match("[a-z]+\\=[ ]*\\(", "f  (x", 0, &mark), 4);
    EXPECT_EQ(mark, 1);
}

TEST(SynPattern, RefusesWhatIsNoPattern) {
    for (const char* bad : {"", "(ab", "ab)", "[ab", "*a", "a|+", "\\", "[z-a]"}) {
        SynPattern p;
        std::string err;
        EXPECT_FALSE(syn_compile(bad, &p, &err)) << bad;
        EXPECT_FALSE(err.empty()) << bad;
    }
}

TEST(SynPattern, NoPatternTakesLongerThanItsBudget) {
    // patterns that backtracking would take exponential time over
    std::string as(20000, 'a');
    for (const char* pat : {"(a|a)*b", "(a*)*b", "(a|aa)+$x", "((a*)*)*"}) {
        SynPattern p;
        std::string err;
        ASSERT_TRUE(syn_compile(pat, &p, &err)) << pat << err;
        long budget = 64L * 20000;
        int mk;
        syn_match(p, reinterpret_cast<const unsigned char*>(as.data()), (int)as.size(), true, 0, &mk, &budget);
        EXPECT_GE(budget, -64) << pat << ": the budget holds within a step";
    }
}

TEST(SynPattern, APatternHeldToTheLineStartStartsNowhereElse) {
    struct Case {
        const char* pat;
        char c;
        bool at_start, further;
    } const cases[] = {
        {"^[ \t]*#", ' ', true, false}, {"^[ \t]*#", '#', true, false}, {"a|^b", 'a', true, true},
        {"a|^b", 'b', true, false},     {"x*^y", 'x', true, true},      {"(^|,)z", 'z', true, false},
        {"(^|,)z", ',', true, true},    {"$", 'q', true, true},
    };
    for (const Case& k : cases) {
        SynPattern p;
        std::string err;
        ASSERT_TRUE(syn_compile(k.pat, &p, &err)) << k.pat;
        EXPECT_EQ(p.can_start_at((unsigned char)k.c, 0), k.at_start) << k.pat << " " << k.c;
        EXPECT_EQ(p.can_start_at((unsigned char)k.c, 3), k.further) << k.pat << " " << k.c;
    }
    // and the match itself agrees
    EXPECT_EQ(match("^[ \t]*#", "  #x", 0), 3);
    EXPECT_EQ(match("^[ \t]*#", "x  #", 1), -1);
}

// The state after each line, asked alone (lines that cannot change it
// are passed over unread), is the one the line's colouring ends in.
TEST(SyntaxRules, TheStateAloneAgreesWithTheColouring) {
    TestEditor t;
    const struct {
        const char* lang;
        const char* text;
    } cases[] = {
        {"C", "int a; /* open\nno end here\nstill none\n*/ int b;\nchar *s = \"x\\\n"
              "y\"; // c \\\nz\n#include <a//b.h>\nx = '\"'; /* */\n"},
        {"shell", "cat <<EOF\n$x text\nEOF\necho 'a\nb' \"c\n\"\n# c\n"},
        {"Python", "x = '''\nno end\n'''\ns = \"a\n# c \"\"\"\n\"\"\"\n"},
        {"Markdown", "# h\n```\ncode <!--\n```\n<!-- c\nstill\n-->\n"},
    };
    for (const auto& k : cases) {
        t.set_text(k.text);
        ASSERT_EQ(run_command_line((std::string("set-language ") + k.lang).c_str()), TRUE) << k.lang;
        Buffer* bp = t.editor().cur_buffer;
        Language* L = buffer_language(bp);
        ASSERT_NE(L, nullptr);
        std::vector<uint16_t> attr(SYNTAX_LIMIT);
        uint32_t full = 0, alone = 0;
        int line = 0;
        for (TextLine* lp = bp->header->succ(); lp != bp->header; lp = lp->succ(), ++line) {
            int n = 0;
            full = syntax_colour_line(L, lp, full, attr.data(), &n);
            alone = syntax_next_state(L, lp, alone);
            EXPECT_EQ(alone, full) << k.lang << " line " << line;
        }
    }
}

// A line coloured again after an edit, from what was kept of it before,
// is coloured as the line alone would be: random lines of each language
// (and of one whose rules spend the budget), edited at random.
TEST(SyntaxRules, ALineColouredAgainAfterAnEditIsColouredAsAfresh) {
    TestEditor t;
    ASSERT_EQ(run_command_line("define-language spendthrift"), TRUE);
    for (const char* cls : {"keyword", "string", "number"}) {
        std::string rule = std::string("language-pattern ") + cls +
                           " \"((,|;)*(;|,)*)*((,|;)*(;|,)*)*((,|;)*(;|,)*)*((,|;)*(;|,)*)*((,|;)*(;|,)*)*" + cls[0] + "\"";
        ASSERT_EQ(run_command_line(rule.c_str()), TRUE);
    }
    ASSERT_EQ(run_command_line("language-region comment \"/\\*\" \"\\*/\" \"\""), TRUE);
    ASSERT_EQ(run_command_line("language-pattern function \"\\b[a-z]+\\=[ ]*\\(\""), TRUE);
    syntax_end_language();
    const char* const pieces[] = {"int ", "x", "(", ")", "\"", "'", "/*", "*/", "//", "#", " ", "0x1f", "12",
                                  "\\", "a", "b", "ab", "c", "if", "f (", "\t", "`", "**", "- ", "[x](y)",
                                  "$(V)", ": ", "def ", "'''", "<!--", "-->", "\xc3\xa9", "ba", ",;,", ",;;,;,,;;;,;,;,,"};
    const int npieces = (int)(sizeof pieces / sizeof pieces[0]);
    std::mt19937 g(4107);
    auto random_text = [&](int count) {
        std::string out;
        for (int k = 0; k < count; ++k) out += pieces[g() % npieces];
        return out;
    };
    std::vector<uint16_t> kept(SYNTAX_LIMIT), fresh(SYNTAX_LIMIT);
    for (const char* lang : {"C", "Python", "Markdown", "JSON", "Makefile", "ormle", "diff", "spendthrift"}) {
        Language* L = syntax_find(lang);
        ASSERT_NE(L, nullptr) << lang;
        for (int trial = 0; trial < 40; ++trial) {
            std::string text = random_text(1 + (int)(g() % 12));
            uint32_t state = 0;
            if (g() % 3 == 0) {
                // from the state some other line leaves
                t.set_text(random_text(3) + "\n");
                state = syntax_next_state(L, t.editor().cur_buffer->header->succ(), 0);
            }
            for (int step = 0; step < 12; ++step) {
                t.set_text(text + "\n");
                const TextLine* lp = t.editor().cur_buffer->header->succ();
                int nk = 0, nf = 0;
                uint32_t sk = syntax_colour_line(L, lp, state, kept.data(), &nk, true);
                uint32_t sf = syntax_colour_line(L, lp, state, fresh.data(), &nf);
                ASSERT_EQ(nk, nf);
                ASSERT_EQ(sk, sf) << lang << ": \"" << text << "\" from state " << state;
                for (int k = 0; k < nf; ++k)
                    ASSERT_EQ(kept[(size_t)k], fresh[(size_t)k])
                        << lang << ": \"" << text << "\" from state " << state << ", byte " << k;
                // an edit: bytes put in, taken out or replaced, anywhere
                size_t at = text.empty() ? 0 : g() % (text.size() + 1);
                size_t cut = std::min(text.size() - at, (size_t)(g() % 3));
                std::string put = g() % 3 ? std::string(pieces[g() % npieces]) : std::string();
                text = text.substr(0, at) + put + text.substr(at + cut);
            }
        }
    }
    // a line whose rules ran out of budget, made longer before the place
    // they ran out: the longer line has more budget and goes further
    Language* L = syntax_find("spendthrift");
    int cut_then_not = 0;
    for (int k = 10; k <= 120; k += 5)
        for (int more : {8, 64, 256}) {
            std::string before = "x ";
            for (int j = 0; j < k; ++j) before += j % 3 ? ";" : ",";
            before += " ,k";
            std::string after = "x " + std::string((size_t)more, 'y') + before.substr(1);
            int n = 0;
            t.set_text(before + "\n");
            syntax_colour_line(L, t.editor().cur_buffer->header->succ(), 0, kept.data(), &n, true);
            bool cut = kept[(size_t)n - 1] == 0;
            t.set_text(after + "\n");
            const TextLine* lp = t.editor().cur_buffer->header->succ();
            syntax_colour_line(L, lp, 0, kept.data(), &n, true);
            syntax_colour_line(L, lp, 0, fresh.data(), &n);
            if (cut && fresh[(size_t)n - 1] != 0) ++cut_then_not;
            for (int j = 0; j < n; ++j) ASSERT_EQ(kept[(size_t)j], fresh[(size_t)j]) << k << " " << more << " " << j;
        }
    EXPECT_GT(cut_then_not, 0);
}

// Keywords are looked up by their first byte and length before the table:
// words of every length, beside keywords that share their first byte.
TEST(SyntaxRules, KeywordsOfAnyLengthAreFoundAndNoOtherWord) {
    TestEditor t;
    auto b = [](size_t n, char c) { return std::string(n, c); };
    const std::string words[] = {"a", "ab", b(30, 'b'), b(31, 'b'), b(40, 'b'), b(120, 'c'), "_x"};
    ASSERT_EQ(run_command_line("define-language wordy"), TRUE);
    for (const std::string& w : words)
        ASSERT_EQ(run_command_line(("language-keywords keyword \"" + w + "\"").c_str()), TRUE) << w.size();
    syntax_end_language();
    Language* L = syntax_find("wordy");
    const uint16_t kw = (uint16_t)(ATTR_FG | syntax_class_colour(SC_KEYWORD));
    struct Case {
        std::string word;
        bool keyword;
    };
    const Case cases[] = {
        {"a", true},         {"ab", true},         {"abc", false},       {"b", false},        {"_x", true},
        {"_y", false},       {"x", false},         {b(30, 'b'), true},   {b(29, 'b'), false}, {b(31, 'b'), true},
        {b(32, 'b'), false}, {b(40, 'b'), true},   {b(39, 'b'), false},  {b(41, 'b'), false}, {b(120, 'c'), true},
        {b(119, 'c'), false}, {b(121, 'c'), false}, {b(31, 'a'), false},
    };
    std::vector<uint16_t> attr(SYNTAX_LIMIT);
    for (const Case& c : cases) {
        t.set_text("(" + c.word + " a)\n");
        int n = 0;
        syntax_colour_line(L, t.editor().cur_buffer->header->succ(), 0, attr.data(), &n);
        ASSERT_EQ(n, (int)c.word.size() + 4);
        for (size_t k = 0; k < c.word.size(); ++k)
            ASSERT_EQ(attr[1 + k], c.keyword ? kw : 0) << c.word.size() << " bytes of " << c.word[0] << ", byte " << k;
        EXPECT_EQ(attr[0], 0);
        EXPECT_EQ(attr[c.word.size() + 2], kw) << "the word after " << c.word.size() << " bytes of " << c.word[0];
    }
}

TEST(SyntaxRules, TheShippedRulesAllLoad) {
    TestEditor t;
    EXPECT_EQ(load_builtin_rules(), 0) << t.message();
    for (const char* name : {"C", "C++", "shell", "Python", "Markdown", "diff", "JSON", "Makefile", "ormle"})
        EXPECT_NE(syntax_find(name), nullptr) << name;
}

TEST(SyntaxRules, BadRulesAreRefusedWithTheReason) {
    TestEditor t;
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"language-pattern keyword \"x\"", "No language is being defined (define-language first)"},
        {"define-language", "No language name"},
        {"define-language Mine", ""},
        {"language-pattern colourful \"x\"", "Unknown colour class \"colourful\""},
        {"language-pattern number \"(12\"", "Bad pattern \"(12\": unclosed ("},
        {"language-pattern number \"[12\"", "Bad pattern \"[12\": unclosed ["},
        {"language-pattern number \"x*\"", "Bad pattern \"x*\": it matches nothing at all"},
        {"language-region comment \"<\" \"\" \"\"", "A region without an end"},
        {"language-region comment \"<\"", "A region without an end"},
        {"language-region comment \"<\" \">\" \"ab\"", "An escape is one character"},
        {"language-pattern string \"a\\1\"", "Bad pattern \"a\\1\": \\1 belongs in a region's end"},
        {"language-keywords keyword \"if x-y\"", "Not a word: \"x-y\""},
        {"set-class-colour comment purple", "No such colour \"PURPLE\""},
        {"set-language Klingon", "No such language \"Klingon\""},
        {"language-mode FANCY", "No such mode!"},
    };
    for (const Case& c : cases) {
        t.editor().disp.last_message[0] = 0;
        int s = run_command_line(c.line);
        EXPECT_EQ(s, *c.message ? FALSE : TRUE) << c.line;
        if (*c.message) {
            EXPECT_EQ(t.message(), c.message) << c.line;
        }
    }
}

// A name given in a variable too long for its reply is refused, never
// taken cut (a language defined or chosen under a cut name, a cut escape).
TEST(SyntaxRules, ANameTooLongForItsReplyIsRefusedNotCut) {
    TestEditor t;
    ASSERT_EQ(run_command_line(("set %w \"" + std::string(100, 'w') + "\"").c_str()), TRUE);
    ASSERT_EQ(run_command_line("define-language Long"), TRUE);
    for (const char* line : {"define-language %w", "language-pattern %w \"x\"", "language-mode %w",
                             "language-region comment \"<\" \">\" %w", "set-class-colour comment %w",
                             "set-language %w"}) {
        t.editor().disp.last_message[0] = 0;
        EXPECT_EQ(run_command_line(line), FALSE) << line;
        EXPECT_EQ(t.message(), "%Argument too long") << line;
    }
    EXPECT_EQ(syntax_find(std::string(63, 'w').c_str()), nullptr);
}

// A C buffer in a window of the scripted terminal, coloured.
struct Coloured {
    TestEditor t{24, 80};
    explicit Coloured(const std::string& text, const char* lang = "C") {
        t.term().set_colours(true);
        EXPECT_EQ(run_command_line("set $syntax TRUE"), TRUE);
        t.set_text(text);
        std::string cmdline = std::string("set-language ") + lang;
        EXPECT_EQ(run_command_line(cmdline.c_str()), TRUE);
        update_display(true);
    }
    int fg(int r, int c) { return t.term().cell(r, c).fg; }
    // The colour of each cell of row r, one letter a class: c comment, s
    // string, k keyword, t type, n number, p preprocessor, f function, '.'
    // the text's own.
    std::string classes(int r, int n) {
        std::string out;
        for (int c = 0; c < n; ++c) {
            int f = fg(r, c);
            char k = '.';
            if (t.term().cell(r, c).ch == ' ') {
                out += ' ';
                continue;
            }
            for (int cls = 1; cls < SC_COUNT; ++cls)
                if (syntax_class_colour(cls) == f && f != 7) {
                    k = "?csktnpfe"[cls < 9 ? cls : 0];
                    break;
                }
            out += k;
        }
        return out;
    }
    void type(const std::string& keys) {
        t.term().hide_typeahead(true);
        t.type(keys);
    }
};

TEST(SyntaxDisplay, CellsOfACFileCarryTheirClassesColours) {
    Coloured w(DOT + "int main(void) { return 42; } /* done */\n#include <stdio.h>\nchar *s = \"a\\\"b\"; // end\n");
    EXPECT_EQ(w.t.row(0), "int main(void) { return 42; } /* done */");
    EXPECT_EQ(w.classes(0, 40), "ttt ffff.tttt. . kkkkkk nn. . cc cccc cc");
    EXPECT_EQ(w.classes(1, 18), "pppppppp ppppppppp");
    EXPECT_EQ(w.classes(2, 24), "tttt .. . ssssss. cc ccc");
    EXPECT_NE(w.t.row(22).find("[C]"), std::string::npos) << w.t.row(22);
}

TEST(SyntaxDisplay, AMultiLineCommentIsFollowedByScrollingAndByEdits) {
    std::string text = DOT + "int a;\n/* open\n";
    for (int i = 0; i < 60; ++i) text += "int x" + std::to_string(i) + ";\n";
    text += "*/ int b;\n";
    for (int i = 0; i < 60; ++i) text += "int y" + std::to_string(i) + ";\n";
    Coloured w(text);
    EXPECT_EQ(w.classes(0, 3), "ttt");
    EXPECT_EQ(w.classes(5, 3), "ccc") << "inside the comment";
    // a page further the comment goes on; past its end the text is C again
    int end_row = -1;
    for (int page = 0; page < 5 && end_row < 0; ++page) {
        w.type("^V");
        update_display(true);
        for (int r = 0; r < 22; ++r)
            if (w.t.row(r).rfind("*/ int b;", 0) == 0) end_row = r;
    }
    ASSERT_GE(end_row, 0);
    EXPECT_EQ(w.classes(end_row, 9), "cc ttt ..");
    if (end_row > 0) {
        EXPECT_EQ(w.classes(end_row - 1, 3), "ccc");
    }
    EXPECT_EQ(w.classes(end_row + 1, 3), "ttt");
    // back to the top, then close the comment on its own line: the rows
    // below lose the comment's colour
    w.type("M-<^N^E */");
    update_display(true);
    EXPECT_EQ(w.t.row(1), "/* open */");
    EXPECT_EQ(w.classes(2, 3), "ttt");
    EXPECT_EQ(w.classes(21, 3), "ttt");
    // and open it again
    w.type("^H^H^H");
    update_display(true);
    EXPECT_EQ(w.classes(2, 3), "ccc");
    EXPECT_EQ(w.classes(21, 3), "ccc");
}

TEST(SyntaxDisplay, WithoutColourOrLanguageNothingChanges) {
    const std::string text = S("@int main(void) { return 42; } /* done */\n");
    for (int mode = 0; mode < 3; ++mode) {
        TestEditor t;
        t.term().set_colours(mode != 0);
        if (mode == 2) run_command_line("set $syntax FALSE");
        t.set_text(text);
        if (mode != 1) run_command_line("set-language C");
        update_display(true);
        for (int c = 0; c < 40; ++c) EXPECT_EQ(t.term().cell(0, c).fg, 7) << mode << " " << c;
        EXPECT_EQ(t.row(22).find("[C]"), std::string::npos) << t.row(22);
    }
}

TEST(SyntaxDisplay, ANarrowedBufferIsColouredFromItsFirstLine) {
    Coloured w("/* a comment\nint a;\n" + DOT + "int b;\n" + MARK + "int c;\n*/\n");
    EXPECT_EQ(w.classes(2, 3), "ccc");
    ASSERT_EQ(run_command_line("narrow-to-region"), TRUE);
    update_display(true);
    EXPECT_EQ(w.t.row(0), "int b;");
    EXPECT_EQ(w.classes(0, 3), "ttt");
    ASSERT_EQ(run_command_line("widen-from-region"), TRUE);
    update_display(true);
    for (int r = 0; r < 5; ++r)
        if (w.t.row(r) == "int b;") {
            EXPECT_EQ(w.classes(r, 3), "ccc");
        }
}

TEST(SyntaxDisplay, StatesAreFoundWithinTheLookBackAndForgottenBelowAnEdit) {
    std::string text = DOT + "/*\n";
    for (int i = 0; i < 3000; ++i) text += "int z;\n";
    Coloured w(text);
    // the end is far below the comment's start and nothing is remembered
    // above: the look-back takes it as outside the comment
    ASSERT_EQ(run_command_line("set $syntaxlook 100"), TRUE);
    w.type("M->");
    update_display(true);
    EXPECT_EQ(w.classes(0, 3), "ttt");
    size_t few = syntax_state_count(w.t.editor().cur_buffer);
    EXPECT_LE(few, (size_t)(100 + 22) / SYNTAX_STEP + 2);
    // with a look-back past the start, the comment is seen
    ASSERT_EQ(run_command_line("set $syntaxlook 5000"), TRUE);
    syntax_forget_states(w.t.editor().cur_buffer);
    mark_all_windows();
    update_display(true);
    EXPECT_EQ(w.classes(0, 3), "ccc");
    // an edit at the end forgets nothing above it
    size_t all = syntax_state_count(w.t.editor().cur_buffer);
    w.type("x");
    update_display(true);
    EXPECT_GE(syntax_state_count(w.t.editor().cur_buffer), all - 1);
}

TEST(SyntaxDisplay, AHereDocumentEndsAtItsOwnWord) {
    Coloured w(DOT + "cat <<EOF\nif x\nEOF\nif y\n", "shell");
    EXPECT_EQ(w.classes(1, 4), "ss s");
    EXPECT_EQ(w.classes(2, 3), "sss");
    EXPECT_EQ(w.classes(3, 2), "kk");
}

// The state at a line's start, asked of the buffer (which keeps what it
// found), against the states of its lines walked from its first.
struct StateWalk {
    Buffer* bp;
    Language* L;
    TextLine* line(int k) {
        TextLine* lp = bp->header->succ();
        while (--k > 0 && lp != bp->header) lp = lp->succ();
        return lp;
    }
    uint32_t asked(int k) { return syntax_state_at(bp, L, line(k)); }
    uint32_t walked(int k) {
        uint32_t state = 0;
        TextLine* lp = bp->header->succ();
        for (int i = 1; i < k; ++i, lp = lp->succ()) state = syntax_next_state(L, lp, state);
        return state;
    }
    void agree(const char* after) {
        int lines = 0;
        for (TextLine* lp = bp->header->succ(); lp != bp->header; lp = lp->succ()) ++lines;
        for (int k : {1, 2, 4, 5, 9, 12, 19, 20, 21, 22, 30, 36})
            if (k <= lines) {
                EXPECT_EQ(asked(k), walked(k)) << after << ", line " << k;
            }
    }
};

TEST(SyntaxStates, WhatWasAskedLastIsNotTrustedPastAChange) {
    TestEditor t;
    std::string text;
    for (int i = 0; i < 40; ++i) text += "int a" + std::to_string(i) + ";\n";
    t.set_text(DOT + text);
    ASSERT_EQ(run_command_line("set-language C"), TRUE);
    Buffer* bp = t.editor().cur_buffer;
    StateWalk s{bp, buffer_language(bp)};
    Window* w = t.editor().cur_window;
    auto edit_at = [&](int k, const char* add) {
        w->dot_line = s.line(k);
        w->dot_off = 0;
        ASSERT_EQ(line_insert_str(add), TRUE);
    };
    EXPECT_EQ(s.asked(20), 0u);
    // a comment opened above the line asked for last
    edit_at(3, "/*");
    EXPECT_NE(s.asked(20), 0u);
    s.agree("opened above");
    // closed on that line itself: its start is as it was, the next is not
    EXPECT_NE(s.asked(20), 0u);
    edit_at(20, "*/");
    EXPECT_EQ(s.asked(21), 0u);
    s.agree("closed on the line asked");
    // opened again below it
    EXPECT_EQ(s.asked(22), 0u);
    edit_at(30, "/*");
    s.agree("opened below");
    // the line that opened the first one goes
    EXPECT_NE(s.asked(19), 0u);
    w->dot_line = s.line(3);
    w->dot_off = 0;
    ASSERT_EQ(line_delete(s.line(3)->used_len + 1, false), TRUE);
    s.agree("a line gone above");
    // a line comes above
    EXPECT_EQ(s.asked(19), 0u);
    w->dot_line = s.line(2);
    w->dot_off = 0;
    ASSERT_EQ(line_insert_str("/*"), TRUE);
    ASSERT_EQ(line_split(), TRUE);
    s.agree("a line come above");
    // a text too short for any mark: only what was asked last is kept
    t.set_text(DOT + "int a;\nint b;\nint c;\nint d;\nint e;\n");
    syntax_forget_states(bp);   // as a buffer emptied for a new text is
    EXPECT_EQ(s.asked(4), 0u);
    edit_at(2, "/*");
    EXPECT_NE(s.asked(4), 0u);
    s.agree("a short text");
}

TEST(SyntaxStates, NarrowingAndAnotherBufferStartAfresh) {
    TestEditor t;
    std::string text = "/*\n";
    for (int i = 0; i < 39; ++i) text += (i == 9 ? DOT : i == 30 ? MARK : "") + "int b" + std::to_string(i) + ";\n";
    t.set_text(text);
    ASSERT_EQ(run_command_line("set-language C"), TRUE);
    Buffer* bp = t.editor().cur_buffer;
    StateWalk s{bp, buffer_language(bp)};
    EXPECT_NE(s.asked(12), 0u);
    ASSERT_EQ(run_command_line("narrow-to-region"), TRUE);
    // line 12 of the narrowed text begins no comment
    EXPECT_EQ(s.asked(12), 0u);
    s.agree("narrowed");
    ASSERT_EQ(run_command_line("widen-from-region"), TRUE);
    EXPECT_NE(s.asked(21), 0u);
    s.agree("widened");
    // another buffer of the language, its lines numbered the same
    Buffer* other = buffer_find("other", true, 0);
    ASSERT_NE(other, nullptr);
    std::string plain;
    for (int i = 0; i < 40; ++i) plain += "int c;\n";
    t.set_text(other, plain);
    set_buffer_language(other, s.L);
    StateWalk o{other, s.L};
    EXPECT_EQ(o.asked(21), 0u);
    o.agree("the other buffer");
    s.agree("back in the first");
    EXPECT_NE(s.asked(21), 0u);
    // another language: its regions are not the first one's
    ASSERT_EQ(run_command_line("set-language shell"), TRUE);
    s.L = buffer_language(bp);
    EXPECT_EQ(s.asked(21), 0u);
    s.agree("in another language");
}

}  // namespace
