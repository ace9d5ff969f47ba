// Key sequences on the real binary for the terminal types people use
// today: the alternate forms of Home and End, xterm's modifier forms, and
// sequences of no key, which are never typed into the text.
#include <gtest/gtest.h>

#include <fstream>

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
