// The real binary on screen: the first screen, typed text, function keys,
// the escape timer, a size change, and a terminal lacking capabilities.
#include <gtest/gtest.h>

#include <termios.h>

#include "support/pty.h"

namespace {

PtyOptions options(const std::string& term, int rows = 24, int cols = 80) {
    return pty_options(ORMLE_BINARY, term, rows, cols);
}

// The editor is up when its mode line is on the row above the message line.
void wait_for_first_screen(PtySession& s, int rows) {
    ASSERT_TRUE(s.wait_for_row(rows - 2, "Quorvane 4.04")) << s.screen();
}

}  // namespace

TEST(PtyScreen, FirstScreen) {
    for (const char* term : {"xterm", "vt100"}) {
        PtySession s(options(term));
        ASSERT_TRUE(s.started()) << term;
        wait_for_first_screen(s, 24);
        std::string mode = s.row(22);
        EXPECT_EQ(mode.rfind("====", 0), 0u) << term << ": " << mode;
        EXPECT_NE(mode.find("== main =="), std::string::npos) << term << ": " << mode;
        EXPECT_EQ(mode.size(), 80u) << term;
        EXPECT_TRUE(s.reverse_at(22, 0)) << term << ": the mode line is in standout";
        EXPECT_FALSE(s.reverse_at(0, 0)) << term;
        // the first-screen hint is written before the cursor goes home
        int r = -1, c = -1;
        for (int i = 0; i < 500 && (r != 0 || c != 0); ++i) {
            s.pump(10);
            s.cursor(&r, &c);
        }
        EXPECT_EQ(r, 0) << term;
        EXPECT_EQ(c, 0) << term;
    }
}

TEST(PtyScreen, TypedTextAndACursorKey) {
    PtySession s(options("xterm"));
    ASSERT_TRUE(s.started());
    wait_for_first_screen(s, 24);
    s.send("hello");
    ASSERT_TRUE(s.wait_for_row(0, "hello")) << s.screen();
    // left arrow as xterm sends it in keypad mode, then plain text
    s.send("\033OD\033ODX");
    EXPECT_TRUE(s.wait_for_row(0, "helXlo")) << s.screen();
    // a control key: ^A to the line's start
    s.send("\001<");
    EXPECT_TRUE(s.wait_for_row(0, "<helXlo")) << s.screen();
}

TEST(PtyScreen, EscapeAloneIsMetaAfterTheTimer) {
    PtySession s(options("xterm"));
    ASSERT_TRUE(s.started());
    wait_for_first_screen(s, 24);
    s.send("abc");
    ASSERT_TRUE(s.wait_for_row(0, "abc")) << s.screen();
    s.send("\033");
    // the driver waits for a following byte, then gives up on it and is
    // back to waiting for a key: the escape went out alone
    ASSERT_TRUE(s.wait_for_settings([](const termios& t) { return t.c_cc[VTIME] == 5; }));
    ASSERT_TRUE(s.wait_for_settings(
        [](const termios& t) { return t.c_cc[VMIN] == 1 && t.c_cc[VTIME] == 0; }));
    // so these are M-O and a D, not the rest of a left arrow
    s.send("OD");
    EXPECT_TRUE(s.wait_for_row(0, "abcD")) << s.screen();
}

TEST(PtyScreen, ASizeChangeRedrawsAtTheNewSize) {
    PtySession s(options("xterm"));
    ASSERT_TRUE(s.started());
    wait_for_first_screen(s, 24);
    s.send("text");
    ASSERT_TRUE(s.wait_for_row(0, "text")) << s.screen();
    s.resize(30, 100);
    ASSERT_TRUE(s.wait_for_row(28, "Quorvane 4.04")) << s.screen();
    EXPECT_EQ(s.row(28).size(), 100u) << s.row(28);
    EXPECT_EQ(s.row(0), "text");
    s.resize(12, 40);
    ASSERT_TRUE(s.wait_for_row(10, "Quorvane 4.04")) << s.screen();
    EXPECT_EQ(s.row(10).size(), 40u) << s.row(10);
}

TEST(PtyScreen, ASizeChangeKeepsTheWindowsThatFit) {
    PtySession s(options("xterm"));
    ASSERT_TRUE(s.started());
    wait_for_first_screen(s, 24);
    s.send("top\030" "2");  // two windows
    ASSERT_TRUE(s.wait_for_row(10, "Quorvane 4.04")) << s.screen();
    s.resize(12, 60);
    // both stay, each with half of the rows (row 10 held a mode line
    // before the change too)
    ASSERT_TRUE(s.wait_for_row(4, "Quorvane 4.04")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(10, "Quorvane 4.04")) << s.screen();
    EXPECT_EQ(s.row(0), "top");
    // a prompt waiting during a size change comes back with its reply
    s.send("\033xadd-mode\rwr");
    ASSERT_TRUE(s.wait_for_row(11, "Mode to add: wr")) << s.screen();
    s.resize(16, 70);
    ASSERT_TRUE(s.wait_for_row(14, "Quorvane 4.04")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(15, "Mode to add: wr")) << s.screen();
    s.send("ap\r");
    ASSERT_TRUE(s.wait_for_text("(WRAP)")) << s.screen();
    // too small for two: the lower one goes
    s.resize(4, 60);
    ASSERT_TRUE(s.wait_for_row(2, "Quorvane 4.04")) << s.screen();
    EXPECT_EQ(s.row(0), "top");
    s.resize(24, 80);
    ASSERT_TRUE(s.wait_for_row(22, "Quorvane 4.04")) << s.screen();
    EXPECT_EQ(s.screen().find("Quorvane 4.04"), s.screen().rfind("Quorvane 4.04")) << s.screen();
}

TEST(PtyScreen, ATerminalWithoutEraseOrStandout) {
    std::string dir = compile_terminfo(
        "plainterm|test terminal without erase or standout,\n"
        "\tcols#40, lines#12,\n"
        "\tclear=\\E[H\\E[J, cup=\\E[%i%p1%d;%p2%dH, cuu1=\\E[A, bel=^G,\n"
        "\tkcuu1=\\E[A, kcud1=\\E[B, kcub1=\\E[D, kcuf1=\\E[C,\n");
    ASSERT_FALSE(dir.empty());
    {
        PtyOptions o = options("plainterm", 12, 40);
        o.env = {{"TERMINFO", dir}};
        PtySession s(o);
        ASSERT_TRUE(s.started());
        wait_for_first_screen(s, 12);
        EXPECT_FALSE(s.reverse_at(10, 0));
        // a second window: the one not current fills its mode line with '-'
        s.send("\x18" "2");
        EXPECT_TRUE(s.wait_for_text("---- Quorvane 4.04")) << s.screen();
        // the message line is cleared with blanks
        s.send("\033O");   // an unbound key
        ASSERT_TRUE(s.wait_for_row(11, "[Key not bound]")) << s.screen();
        s.send("y");
        EXPECT_TRUE(s.wait_for_row(0, "y")) << s.screen();
        for (int i = 0; i < 500 && !s.row(11).empty(); ++i) s.pump(20);
        EXPECT_EQ(s.row(11), "");
        // cursor keys of this entry
        s.send("\033[Dx");
        EXPECT_TRUE(s.wait_for_row(0, "xy")) << s.screen();
        EXPECT_EQ(s.raw_output().find("\033[K"), std::string::npos);
        EXPECT_EQ(s.raw_output().find("\033[7m"), std::string::npos);
    }
    remove_tree(dir);
}
