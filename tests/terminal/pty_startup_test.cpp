// Start-up failures of the real binary: each says why and exits with 1,
// leaving the terminal as it was.
#include <gtest/gtest.h>

#include <termios.h>

#include "support/pty.h"

namespace {

PtyOptions options(const std::string& term, int rows = 24, int cols = 80) {
    return pty_options(ORMLE_BINARY, term, rows, cols);
}

}  // namespace

TEST(PtyStartup, FailuresSayWhyAndExitWithOne) {
    struct Case {
        const char* what;
        PtyOptions opt;
        const char* message;
    };
    PtyOptions lines3 = options("xterm");
    lines3.env = {{"LINES", "3"}};
    PtyOptions cols2 = options("xterm");
    cols2.env = {{"COLUMNS", "2"}};
    const Case cases[] = {
        {"no TERM", options(""), "Environment variable TERM not defined!"},
        {"unknown TERM", options("no-such-terminal"), "Unknown terminal type no-such-terminal!"},
        {"LINES=3", lines3, "Screen size 3x80 too small"},
        {"a pty of 3 rows", options("xterm", 3, 80), "Screen size 3x80 too small"},
        {"COLUMNS=2", cols2, "Screen size 24x2 too small"},
    };
    for (const Case& c : cases) {
        PtySession s(c.opt);
        ASSERT_TRUE(s.started()) << c.what;
        EXPECT_TRUE(s.wait_for_output(c.message)) << c.what << ": " << s.raw_output();
        int status = -1;
        ASSERT_TRUE(s.wait_exit(&status)) << c.what;
        EXPECT_EQ(status, 1) << c.what;
        struct termios t;
        if (s.settings(&t)) {
            EXPECT_EQ(t.c_lflag, s.initial_settings().c_lflag) << c.what;
            EXPECT_EQ(t.c_iflag, s.initial_settings().c_iflag) << c.what;
        }
    }
}

TEST(PtyStartup, FourLinesAndThreeColumnsAreEnough) {
    PtySession s(options("xterm", 4, 3));
    ASSERT_TRUE(s.started());
    // raw mode in force means start-up got past the size check
    EXPECT_TRUE(s.wait_for_settings([](const termios& t) { return !(t.c_lflag & ICANON); }))
        << s.raw_output();
}
