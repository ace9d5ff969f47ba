// Key sequences on the real binary for the terminal types people use
// today: the alternate forms of Home and End, xterm's modifier forms, and
// sequences of no key, which are never typed into the text.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/pty.h"

namespace {

struct Case {
    const char* name;
    const char* reset;   // keys to the starting position
    const char* seq;
    int row;             // where the Z typed afterwards shows
    const char* text;    // that row then
    bool not_bound;      // "[Key not bound]" is shown
};

const Case cases[] = {
    {"Home ESC [ 1 ~", "\033>", "\033[1~", 0, "Zabc def", false},
    {"Home ESC [ 7 ~", "\033>", "\033[7~", 0, "Zabc def", false},
    {"Home ESC [ H", "\033>", "\033[H", 0, "Zabc def", false},
    {"Home ESC O H", "\033>", "\033OH", 0, "Zabc def", false},
    {"End ESC [ 4 ~", "\033<", "\033[4~", 2, "Z", false},
    {"End ESC [ 8 ~", "\033<", "\033[8~", 2, "Z", false},
    {"End ESC [ F", "\033<", "\033[F", 2, "Z", false},
    {"End ESC O F", "\033<", "\033OF", 2, "Z", false},
    {"C-Right", "\033<", "\033[1;5C", 0, "abc Zdef", false},
    {"C-Left", "\033<\005", "\033[1;5D", 0, "abc Zdef", false},
    {"S-Up", "\033<", "\033[1;2A", 0, "Zabc def", false},
    {"M-Up", "\033<", "\033[1;3A", 0, "Zabc def", true},
    {"C-F5", "\033<", "\033[15;5~", 0, "Zabc def", true},
    {"a sequence of no key", "\033<", "\033[99~", 0, "Zabc def", true},
    {"a private reply", "\033<", "\033[?1;2c", 0, "Zabc def", true},
};

}  // namespace

TEST(PtyKeys, EveryKeySequenceIsAKey) {
    for (const char* term : {"xterm-256color", "screen-256color", "tmux-256color"}) {
        PtySession probe(pty_options(ORMLE_BINARY, term));
        ASSERT_TRUE(probe.started());
        std::ofstream(probe.dir() + "/keys.txt") << "abc def\nxyz\n";
        PtyOptions o = pty_options(ORMLE_BINARY, term);
        o.dir = probe.dir();
        o.args = {"keys.txt"};
        PtySession s(o);
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.wait_for_row(22, "keys.txt")) << term << "\n" << s.screen();
        for (const Case& c : cases) {
            std::string what = std::string(term) + ": " + c.name;
            s.send(c.reset);
            s.send(c.seq);
            if (c.not_bound) {
                EXPECT_TRUE(s.wait_for_row(23, "[Key not bound]")) << what << "\n" << s.screen();
            }
            s.send("Z");
            EXPECT_TRUE(s.wait_for_row(c.row, c.text)) << what << "\n" << s.screen();
            EXPECT_EQ(s.row(c.row), c.text) << what;
            // the Z goes again, with the line it opened at the end
            s.send(c.row == 2 ? "\x7f\x7f" : "\x7f");
            EXPECT_TRUE(s.wait_for_text("abc def\nxyz\n\n")) << what << "\n" << s.screen();
        }
    }
}

TEST(PtyKeys, BracketedPasteIsOneExactInsertion) {
    PtySession probe(pty_options(ORMLE_BINARY, "xterm-256color"));
    ASSERT_TRUE(probe.started());
    PtyOptions o = pty_options(ORMLE_BINARY, "xterm-256color");
    o.dir = probe.dir();
    o.args = {"pasted.c"};
    {
        PtySession s(o);
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.wait_for_row(22, "pasted.c")) << s.screen();
        EXPECT_NE(s.raw_output().find("\033[?2004h"), std::string::npos) << "paste mode on";
        // 200 indented lines with LF ends, as a terminal brackets them (typed,
        // each LF would be newline-and-indent)
        std::string text;
        for (int i = 0; i < 200; ++i) text += std::string(i % 5, '\t') + "{ line " + std::to_string(i) + "; }\n";
        s.send("\033[200~" + text + "\033[201~");
        s.send("\x18\x13");   // ^X^S
        ASSERT_TRUE(s.wait_for_text("[Wrote 201 lines]")) << s.screen();
        std::ifstream f(probe.dir() + "/pasted.c", std::ios::binary);
        std::string saved((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_EQ(saved, text + "\n");
        // one undo takes all of it
        s.send("\x1f\x18\x13");
        ASSERT_TRUE(s.wait_for_text("[Wrote 0 line")) << s.screen();
        std::ifstream g(probe.dir() + "/pasted.c", std::ios::binary);
        std::string after((std::istreambuf_iterator<char>(g)), std::istreambuf_iterator<char>());
        EXPECT_EQ(after, "");
        // off again on the way out
        s.send("\x18\x03");
        int status = -1;
        ASSERT_TRUE(s.wait_exit(&status)) << s.screen();
        EXPECT_EQ(status, 0);
        std::string out = s.raw_output();
        EXPECT_GT(out.rfind("\033[?2004l"), out.rfind("\033[?2004h"));
    }
}

TEST(PtyKeys, RedoTakesBackTheUndoAndAMacroRunIsOneUndo) {
    PtySession s(pty_options(ORMLE_BINARY, "xterm-256color"));
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_row(22, "Quorvane 4.04")) << s.screen();
    // a row that reads exactly so (waiting for the drawing, never a sleep)
    auto row_is = [&](int r, const std::string& text) {
        for (int i = 0; i < 250 && s.row(r) != text; ++i) s.pump(20);
        return s.row(r) == text;
    };
    s.send("one two");
    ASSERT_TRUE(row_is(0, "one two")) << s.screen();
    s.send("\x1f");   // ^_ undo
    ASSERT_TRUE(row_is(0, "")) << s.screen();
    s.send("\033_");   // M-_ redo
    ASSERT_TRUE(row_is(0, "one two")) << s.screen();
    // a recorded macro run five times, then one undo takes all five runs
    s.send("\r\x18(ab\x18)");
    ASSERT_TRUE(row_is(1, "ab")) << s.screen();
    s.send("\x15" "5\x18" "e");   // ^U 5 ^X E
    ASSERT_TRUE(row_is(1, "abababababab")) << s.screen();
    s.send("\x1f");
    ASSERT_TRUE(row_is(1, "ab")) << s.screen();
    s.send("\033_");
    ASSERT_TRUE(row_is(1, "abababababab")) << s.screen();
}
