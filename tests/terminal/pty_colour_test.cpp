// Colours chosen with the mode commands reach the real terminal through
// its colour capabilities, and the terminal's own colours come back.
#include <gtest/gtest.h>

#include "support/pty.h"

namespace {

PtyOptions options(const std::string& term) { return pty_options(ORMLE_BINARY, term, 24, 80); }

TEST(PtyColour, WindowColoursAreDrawnAndTheDefaultsLeftAlone) {
    for (const char* term : {"xterm", "xterm-256color"}) {
        PtySession s(options(term));
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.wait_for_row(22, "Quorvane 4.04")) << s.screen();
        s.send("hi");
        ASSERT_TRUE(s.wait_for_row(0, "hi")) << s.screen();
        // nobody chose colours: the terminal's own pair everywhere
        EXPECT_EQ(s.fg_at(0, 0), -1) << term;
        EXPECT_EQ(s.bg_at(0, 0), -1) << term;

        s.send("\033xadd-mode\rRed\r");
        ASSERT_TRUE(s.wait_for_row(23, "")) << s.screen();
        s.send("\033xadd-mode\rblue\r!");
        ASSERT_TRUE(s.wait_for_row(0, "hi!")) << s.screen();
        for (int i = 0; i < 50 && s.bg_at(5, 0) != 4; ++i) s.pump(20);
        EXPECT_EQ(s.fg_at(0, 0), 1) << term;
        EXPECT_EQ(s.bg_at(0, 0), 4) << term;
        EXPECT_EQ(s.bg_at(5, 0), 4) << term << ": the blank rows of the window too";
        EXPECT_EQ(s.bg_at(23, 0), -1) << term << ": the message line keeps the global colours";

        // a light colour: index 9 where the terminal has 16 colours
        s.send("\033xadd-mode\rLRed\r?");
        ASSERT_TRUE(s.wait_for_row(0, "hi!?")) << s.screen();
        for (int i = 0; i < 50 && s.fg_at(0, 0) == 1; ++i) s.pump(20);
        EXPECT_EQ(s.fg_at(0, 0), std::string(term) == "xterm" ? 1 : 9) << term;

        // back to grey on black: the terminal's own colours again
        s.send("\033xadd-mode\rGrey\r\033xadd-mode\rblack\r.");
        ASSERT_TRUE(s.wait_for_row(0, "hi!?.")) << s.screen();
        for (int i = 0; i < 50 && s.bg_at(0, 0) != -1; ++i) s.pump(20);
        EXPECT_EQ(s.fg_at(0, 0), -1) << term;
        EXPECT_EQ(s.bg_at(0, 0), -1) << term;
    }
}

}  // namespace
