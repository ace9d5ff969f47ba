// Start-up failures of the real binary: each says why and exits with 1,
// leaving the terminal as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

TEST(PtyStartup, ATerminalNameIsShownNeverObeyed) {
    PtySession s(options("x\x1b]0;PWN\x07"));
    ASSERT_TRUE(s.started());
    EXPECT_TRUE(s.wait_for_output("Unknown terminal type x^[]0;PWN^G!")) << s.raw_output();
    int status = -1;
    ASSERT_TRUE(s.wait_exit(&status));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(s.raw_output().find("\x1b]0;"), std::string::npos);
}

TEST(PtyStartup, AHugeSizeFromTheEnvironmentIsCutToTheLargestScreenTaken) {
    PtyOptions o = options("xterm");
    o.env = {{"LINES", "100000"}, {"COLUMNS", "100000"}};
    PtySession s(o);
    ASSERT_TRUE(s.started());
    EXPECT_TRUE(s.wait_for_output("[Screen of 100000x100000 is larger than 1000x1000: using 1000x1000]"))
        << s.raw_output().substr(0, 400);
}

TEST(PtyStartup, FourLinesAndThreeColumnsAreEnough) {
    PtySession s(options("xterm", 4, 3));
    ASSERT_TRUE(s.started());
    // raw mode in force means start-up got past the size check
    EXPECT_TRUE(s.wait_for_settings([](const termios& t) { return !(t.c_lflag & ICANON); }))
        << s.raw_output();
}

TEST(PtyStartup, TheFirstScreenTellsHowToGetHelpAndLeave) {
    const std::string hint = "[M-? (Esc ?) for help, ^X^C to leave]";
    {
        PtySession s(options("xterm"));
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.wait_for_row(23, hint)) << s.screen();
        ASSERT_TRUE(s.wait_for_row(22, "Quorvane 4.04")) << s.screen();
        // and the cursor goes back into the text
        int r = -1, c = -1;
        for (int i = 0; i < 500 && (r != 0 || c != 0); ++i) {
            s.pump(10);
            s.cursor(&r, &c);
        }
        EXPECT_EQ(r, 0);
        EXPECT_EQ(c, 0);
        // the first key erases it like any message
        s.send("x");
        ASSERT_TRUE(s.wait_for_row(0, "x")) << s.screen();
        EXPECT_EQ(s.row(23), "");
    }
    // a user with a start-up file of their own needs no hint; nor does a
    // start-up that has a message to show
    PtyOptions with_rc = options("xterm");
    PtySession probe(with_rc);   // only for a fresh directory to fill
    ASSERT_TRUE(probe.started());
    with_rc.dir = probe.dir();
    { std::ofstream(with_rc.dir + "/.ormlerc") << "set $fillcol 60\n"; }
    PtyOptions with_file = options("xterm");
    with_file.args = {"new-file.txt"};
    for (PtyOptions* o : {&with_rc, &with_file}) {
        PtySession s(*o);
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.wait_for_row(22, "Quorvane 4.04")) << s.screen();
        s.send("\x0c");   // ^L: drawn twice, so the first drawing is over
        s.send("y");
        ASSERT_TRUE(s.wait_for_row(0, "y")) << s.screen();
        EXPECT_EQ(s.screen().find(hint), std::string::npos) << s.screen();
    }
}

// A message written during start-up is on the first screen, and stays
// there until a key is typed.
TEST(PtyStartup, StartUpMessagesStayOnTheFirstScreen) {
    PtySession probe(options("xterm"));
    ASSERT_TRUE(probe.started());
    { std::ofstream(probe.dir() + "/notes.txt") << "first line\n"; }
    // the lock directory's place is taken: the file cannot be locked
    { std::ofstream(probe.dir() + "/_xlk") << "not a directory\n"; }
    struct Case {
        std::vector<std::string> args;
        std::string message;   // what row 23 starts with
        std::string also;      // and holds further on
    };
    const Case cases[] = {
        {{"@nosuchscript"}, "%No such file as nosuchscript.cmd", ""},
        {{"-i%foo"}, "%No value given for -i", ""},
        {{"-i$nosuchvar", "1"}, "%No such variable as '$nosuchvar'", ""},
        {{"notes.txt"}, "Can not open lock file: Not a directory", "; VIEW mode (^X^M VIEW to edit)"},
        {{"nodir/new.txt"}, "Path not found: No such file or directory", "; VIEW mode (^X^M VIEW to edit)"},
    };
    for (const Case& c : cases) {
        PtyOptions o = options("xterm");
        o.dir = probe.dir();
        o.args = c.args;
        PtySession s(o);
        ASSERT_TRUE(s.started()) << c.message;
        ASSERT_TRUE(s.wait_for_row(22, "Quorvane 4.04")) << s.screen();
        for (int i = 0; i < 200 && s.row(23).compare(0, c.message.size(), c.message) != 0; ++i) s.pump(20);
        for (int i = 0; i < 10; ++i) s.pump(20);   // the first drawing is over
        EXPECT_EQ(s.row(23).compare(0, c.message.size(), c.message), 0) << s.screen();
        if (!c.also.empty()) {
            EXPECT_NE(s.row(23).find(c.also), std::string::npos) << s.screen();
        }
        s.send("\x07");
    }
}

// The editor on notes.txt, in probe's directory, with a start-up file
// that fails at its second line.
static PtyOptions failing_startup(const PtySession& probe) {
    PtyOptions o = options("xterm");
    o.dir = probe.dir();
    { std::ofstream(o.dir + "/.ormlerc") << "set $fillcol 60\nno-such-command\n"; }
    { std::ofstream(o.dir + "/notes.txt") << "first line\nsecond line\n"; }
    o.args = {"notes.txt"};
    return o;
}

TEST(PtyStartup, AStartUpErrorStaysInSightWithAFileNamed) {
    PtySession probe(options("xterm"));
    ASSERT_TRUE(probe.started());
    PtySession s(failing_startup(probe));
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_row(23, "--- Press any key to Continue ---")) << s.screen();
    EXPECT_NE(s.row(22).find("at line 2"), std::string::npos) << s.screen();
    EXPECT_NE(s.row(22).find(": [No such function]"), std::string::npos) << "why it failed";
    EXPECT_EQ(s.row(21), "no-such-command") << "the failing line";
    // nothing scrolled: the top row is where it was drawn
    EXPECT_EQ(s.row(0), "first line") << s.screen();
    s.send("q");
    ASSERT_TRUE(s.wait_for_row(22, "notes.txt")) << s.screen();
    EXPECT_EQ(s.row(0), "first line");
    EXPECT_EQ(s.row(1), "second line");
    EXPECT_EQ(s.row(2), "");
    EXPECT_EQ(s.row(23), "");
    EXPECT_TRUE(s.reverse_at(22, 0));
}

TEST(PtyStartup, AStartUpErrorStaysInSightAcrossAResize) {
    PtySession probe(options("xterm"));
    ASSERT_TRUE(probe.started());
    PtySession s(failing_startup(probe));
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_row(23, "--- Press any key to Continue ---")) << s.screen();
    s.resize(12, 50);
    // the terminal keeps its bottom rows on shrinking: wait for the
    // editor's own drawing at the new size first
    ASSERT_TRUE(s.wait_for_row(0, "first line")) << s.screen();
    ASSERT_TRUE(s.wait_for_row(11, "--- Press any key to Continue ---")) << s.screen();
    EXPECT_NE(s.row(10).find("at line 2"), std::string::npos) << s.screen();
    EXPECT_EQ(s.row(9), "no-such-command") << s.screen();
    s.send("q");
    ASSERT_TRUE(s.wait_for_row(10, "notes.txt")) << s.screen();
    EXPECT_EQ(s.row(1), "second line");
    EXPECT_EQ(s.row(9), "");
    EXPECT_EQ(s.row(11), "");
}

TEST(PtyStartup, TheHelpFileIsFoundFromTheBuildTreeAndFromAnInstall) {
    namespace fs = std::filesystem;
    std::string title;   // the help file's second line, its title
    {
        std::ifstream f(ORMLE_SOURCE_DIR "/docs/ormle.hlp");
        std::getline(f, title);
        std::getline(f, title);
        title.erase(0, title.find_first_not_of(' '));
    }
    ASSERT_FALSE(title.empty());
    PtySession built(options("xterm"));
    ASSERT_TRUE(built.started());
    ASSERT_TRUE(built.wait_for_row(22, "Quorvane 4.04"));
    built.send("\033?");
    EXPECT_TRUE(built.wait_for_text(title)) << built.screen();

    // installed under a prefix the build does not know: found beside bin/
    char templ[] = "/tmp/ormle-help-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    std::string dest = templ;
    std::string cmd = "cmake --install '" + fs::path(ORMLE_BINARY).parent_path().string() +
                      "' --prefix '" + dest + "/opt' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    { std::ofstream(dest + "/opt/share/ormle/ormle.hlp") << "The installed help file\n"; }
    PtySession installed(pty_options(dest + "/opt/bin/ormle", "xterm"));
    ASSERT_TRUE(installed.started());
    ASSERT_TRUE(installed.wait_for_row(22, "Quorvane 4.04"));
    installed.send("\033?");
    EXPECT_TRUE(installed.wait_for_text("The installed help file")) << installed.screen();
    fs::remove_all(dest);
}
