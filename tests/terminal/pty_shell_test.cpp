// The real binary handing its terminal to shell commands and to the job
// control of a shell, and taking it back.
#include <gtest/gtest.h>

#include <termios.h>

#include <string>

#include "support/pty.h"

namespace {

PtyOptions options() { return pty_options(ORMLE_BINARY, "xterm"); }

bool raw(const termios& t) { return !(t.c_lflag & ICANON); }

// The line settings are those the terminal had before the editor started.
bool original(const PtySession& s, const termios& t) {
    const termios& i = s.initial_settings();
    return t.c_iflag == i.c_iflag && t.c_oflag == i.c_oflag && t.c_lflag == i.c_lflag &&
           t.c_cc[VMIN] == i.c_cc[VMIN] && t.c_cc[VTIME] == i.c_cc[VTIME] &&
           t.c_cc[VINTR] == i.c_cc[VINTR];
}

void expect_original(PtySession& s, const char* what) {
    struct termios t;
    ASSERT_TRUE(s.settings(&t)) << what;
    EXPECT_TRUE(original(s, t)) << what;
}

// Types a shell command at the "!" prompt.
void shell_command(PtySession& s, const std::string& line) {
    s.send("\x18!");
    ASSERT_TRUE(s.wait_for_text("!")) << s.screen();
    s.send(line + "\r");
}

void quit(PtySession& s) {
    s.send("\x18\x03");
    int status = -1;
    ASSERT_TRUE(s.wait_exit(&status, 30000)) << s.screen();
    EXPECT_EQ(status, 0);
}

}  // namespace

TEST(PtyShell, CommandRunsInTheOriginalSettingsAndRawModeComesBack) {
    PtySession s(options());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();

    // the output ends without a line end: the cursor is left mid-row
    shell_command(s, "echo CHILD-RUNNING; read answer; printf \"got $answer\"");
    ASSERT_TRUE(s.wait_for_output("CHILD-RUNNING")) << s.screen();
    ASSERT_TRUE(s.wait_for_settings([&](const termios& t) { return original(s, t); }))
        << "the command has the terminal as it was found";
    EXPECT_NE(s.raw_output().find("\033[?1l\033>"), std::string::npos) << "keypad transmit off";
    s.send("yes\r");
    ASSERT_TRUE(s.wait_for_row(23, "[End]")) << s.screen();
    EXPECT_EQ(s.row(23), "[End]") << "written from the start of the message line";
    ASSERT_TRUE(s.wait_for_settings(raw));
    // the output is read on the terminal's own screen, the editor's is away
    EXPECT_NE(s.screen().find("CHILD-RUNNING"), std::string::npos) << s.screen();
    EXPECT_EQ(s.screen().find("Quorvane"), std::string::npos) << s.screen();

    // the key after "[End]" only redraws: the output is gone, nothing typed
    s.send("q");
    ASSERT_TRUE(s.wait_for_row(22, "Quorvane")) << s.screen();
    EXPECT_EQ(s.screen().find("got yes"), std::string::npos) << s.screen();
    EXPECT_EQ(s.row(0), "") << "the key was not inserted";
    quit(s);
    expect_original(s, "exit");
    // the terminal's own screen is back, as the command left it
    EXPECT_NE(s.screen().find("CHILD-RUNNING"), std::string::npos) << s.screen();
    EXPECT_EQ(s.screen().find("Quorvane"), std::string::npos) << s.screen();
}

TEST(PtyShell, AChildLeavingRawModeOrInterruptedChangesNothing) {
    PtySession s(options());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();

    // a command that leaves the line raw: the settings restored at exit are
    // still those found at start-up
    shell_command(s, "stty raw -echo");
    ASSERT_TRUE(s.wait_for_row(23, "[End]")) << s.screen();
    s.send("q");
    ASSERT_TRUE(s.wait_for_row(22, "Quorvane")) << s.screen();

    // the interrupt key of the cooked terminal stops the child; the editor
    // ignores it and comes back
    // the quotes keep the reply's echo from passing for the child's output
    shell_command(s, "echo SLEE''PING; sleep 1000");
    ASSERT_TRUE(s.wait_for_output("SLEEPING")) << s.screen();
    ASSERT_TRUE(s.wait_for_settings([&](const termios& t) { return original(s, t); }));
    // a loaded machine may take the key before the child is waiting in its
    // sleep: the key is sent again until the editor is back
    bool back = false;
    for (int i = 0; i < 5 && !back; ++i) {
        s.send("\x03");
        back = s.wait_for_row(23, "[End]", 2000);
    }
    ASSERT_TRUE(back) << s.screen();
    s.send("q");
    ASSERT_TRUE(s.wait_for_row(22, "Quorvane")) << s.screen();
    quit(s);
    expect_original(s, "exit after a raw child and an interrupt");
}

TEST(PtyShell, SuspendStopsTheJobAndContinuesAtTheNewSize) {
    // a job-control shell runs the editor, reports the stop, waits for a
    // line, then continues the editor with fg (SIGCONT)
    PtyOptions o = options();
    o.program = "/bin/bash";
    o.args = {"-c", std::string("set -m; '") + ORMLE_BINARY +
                        "' notes; echo \"STOPPED-$?\"; read line; fg; echo \"ENDED-$?\""};
    PtySession s(o);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();
    ASSERT_TRUE(s.wait_for_row(22, "notes")) << s.screen();

    s.send("\x18" "d");   // suspend-ormle
    ASSERT_TRUE(s.wait_for_output("STOPPED-")) << s.raw_output();
    ASSERT_TRUE(s.wait_for_settings([&](const termios& t) { return original(s, t); }))
        << "the shell has the terminal as it was";
    s.resize(30, 100);
    s.send("\r");

    // continued: raw again, the whole screen drawn at the new size
    ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();
    ASSERT_TRUE(s.wait_for_row(28, "notes")) << s.screen() << s.raw_output().substr(s.raw_output().size() > 3000 ? s.raw_output().size() - 3000 : 0);
    s.send("hello");
    ASSERT_TRUE(s.wait_for_row(0, "hello")) << s.screen();
    s.send("\x18\x03");
    ASSERT_TRUE(s.wait_for_text("Leave anyway")) << s.screen();
    s.send("y");
    ASSERT_TRUE(s.wait_for_output("ENDED-0")) << s.raw_output();
    int status = -1;
    ASSERT_TRUE(s.wait_exit(&status, 30000));
    expect_original(s, "after suspension and exit");
}

TEST(PtyShell, WhatAFilterSaysStaysInSightAfterTheRedraw) {
    PtySession s(options());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();
    s.send("pear\rapple");
    ASSERT_TRUE(s.wait_for_row(1, "apple")) << s.screen();

    s.send("\x18#");
    ASSERT_TRUE(s.wait_for_text("#")) << s.screen();
    s.send("sort\r");
    ASSERT_TRUE(s.wait_for_row(0, "apple")) << s.screen();
    EXPECT_EQ(s.row(1), "pear");

    // a failing filter: the text stays and the screen says why
    s.send("\x18#");
    ASSERT_TRUE(s.wait_for_text("#")) << s.screen();
    s.send("echo gone; exit 3\r");
    ASSERT_TRUE(s.wait_for_row(23, "[Execution failed]")) << s.screen();
    // the text comes back with the redraw that follows the shell's screen
    EXPECT_TRUE(s.wait_for_row(0, "apple")) << s.screen();
    EXPECT_EQ(s.row(1), "pear");

    // the captured output, and how much of it there was
    s.send("\x18@");
    ASSERT_TRUE(s.wait_for_text("@")) << s.screen();
    s.send("seq 3\r");
    ASSERT_TRUE(s.wait_for_row(23, "[Read 3 lines]")) << s.screen();
    EXPECT_TRUE(s.wait_for_row(0, "1")) << s.screen();
    s.send("\x18\x03");
    ASSERT_TRUE(s.wait_for_text("Leave anyway")) << s.screen();
    s.send("y");
    int status = -1;
    ASSERT_TRUE(s.wait_exit(&status, 30000)) << s.screen();
}
