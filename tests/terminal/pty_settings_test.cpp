// The real binary's line settings: raw mode while it runs, and the
// terminal as it was found after every way out.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <termios.h>

#include "support/pty.h"

namespace {

// No file is named and the tests type no text, so ^X^C can leave without a question about changed
// buffers.
PtyOptions options() {
    PtyOptions o;
    o.program = ORMLE_BINARY;
    o.term = "xterm";
    return o;
}

// Canonical mode switched off is the sign that the editor has taken over the terminal. The tests
// wait for it before they act; without that, finding the first settings again at the end would
// prove nothing.
bool raw(const termios& t) { return !(t.c_lflag & ICANON); }

// Call it only after wait_exit, since the editor's own settings hold until it leaves. VMIN and
// VTIME are compared too because the editor changes them while it runs.
void expect_restored(PtySession& s, const char* what) {
    struct termios t;
    ASSERT_TRUE(s.settings(&t)) << what;
    const struct termios& i = s.initial_settings();
    EXPECT_EQ(t.c_iflag, i.c_iflag) << what;
    EXPECT_EQ(t.c_oflag, i.c_oflag) << what;
    EXPECT_EQ(t.c_lflag, i.c_lflag) << what;
    EXPECT_EQ(t.c_cc[VMIN], i.c_cc[VMIN]) << what;
    EXPECT_EQ(t.c_cc[VTIME], i.c_cc[VTIME]) << what;
}

}  // namespace

TEST(PtySettings, RawWhileRunningAndRestoredAfterExit) {
    PtySession s(options());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();
    struct termios t;
    ASSERT_TRUE(s.settings(&t));
    // With these flags off, control keys reach the editor as plain bytes: ^C raises no signal, ^S
    // doesn't stop output, and CR isn't turned into LF.
    for (tcflag_t f : {ISIG, ICANON, ECHO, IEXTEN}) EXPECT_EQ(t.c_lflag & f, 0u) << f;
    for (tcflag_t f : {INLCR, IGNCR, ICRNL, IXON, IXOFF}) EXPECT_EQ(t.c_iflag & f, 0u) << f;
    EXPECT_EQ(t.c_oflag, s.initial_settings().c_oflag);
    // One byte at least and no timer: a read blocks until a key comes.
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);

    // ISIG is off, so \x03 is a key here and not SIGINT, and the status is 0 instead of 130.
    s.send("\x18\x03");   // ^X^C
    int status = -1;
    ASSERT_TRUE(s.wait_exit(&status, 30000)) << s.raw_output();
    EXPECT_EQ(status, 0);
    expect_restored(s, "exit");
    EXPECT_NE(s.raw_output().find("\033[?1l\033>"), std::string::npos) << "keypad off at close";
}

// The status is 128 plus the signal number, so SIGTERM, 15, gives 143. Each signal needs a session
// of its own, as it ends the editor.
TEST(PtySettings, RestoredWhenASignalEndsTheProgram) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        PtySession s(options());
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();
        kill(s.pid(), sig);
        int status = -1;
        ASSERT_TRUE(s.wait_exit(&status)) << sig;
        EXPECT_EQ(status, 128 + sig);
        expect_restored(s, strsignal(sig));
    }
}

// The status shows which way the editor learned of the loss: 129, that is 128 + SIGHUP, means the
// signal, while the failing read in the next test gives 1.
TEST(PtySettings, AHangupEndsTheProgram) {
    PtySession s(options());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();
    s.hangup();
    int status = -1;
    ASSERT_TRUE(s.wait_exit(&status, 30000)) << "still running after the terminal went away";
    EXPECT_EQ(status, 128 + SIGHUP);
}

TEST(PtySettings, TheEndOfInputEndsTheProgramWithOne) {
    // with SIGHUP ignored only the failing read tells the editor
    PtyOptions o = options();
    o.ignore_hangup = true;
    PtySession s(o);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();
    s.hangup();
    int status = -1;
    ASSERT_TRUE(s.wait_exit(&status, 30000)) << "still running after the terminal went away";
    EXPECT_EQ(status, 1);
}
