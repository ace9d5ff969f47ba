// The real binary ended by a signal or by losing its terminal, with two
// changed buffers (one without a file): every change is left in a .save
// file, the originals are untouched, and the exit status tells why.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

#include "support/pty.h"
#include "support/textfile.h"

namespace {

bool raw(const termios& t) { return !(t.c_lflag & ICANON); }

// Starts the editor on f, types into it, then into a new buffer "notes"
// without a file; returns once both edits are on the screen.
void edit_two_buffers(PtySession& s) {
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();
    ASSERT_TRUE(s.wait_for_text("original")) << s.screen();
    s.send("typed ");
    ASSERT_TRUE(s.wait_for_text("typed original")) << s.screen();
    s.send("\x18" "bnotes\r");   // ^XB select-buffer
    ASSERT_TRUE(s.wait_for_text("notes")) << s.screen();
    s.send("scratch text");
    ASSERT_TRUE(s.wait_for_text("scratch text")) << s.screen();
}

PtyOptions options(const std::string& dir) {
    PtyOptions o;
    o.program = ORMLE_BINARY;
    o.term = "xterm";
    o.args = {"f"};
    o.dir = dir;
    return o;
}

struct Folder {
    std::string path;
    Folder() {
        char tmpl[] = "/tmp/ormle_emergency_XXXXXX";
        path = mkdtemp(tmpl);
        write_file(path + "/f", "original\n");
    }
    ~Folder() { remove_tree(path); }
};

void expect_saved(const Folder& d, PtySession& s) {
    EXPECT_EQ(read_file(d.path + "/f"), "original\n") << "the original is untouched";
    EXPECT_EQ(read_file(d.path + "/f.save"), "typed original\n");
    EXPECT_EQ(read_file(d.path + "/ormle.notes.save"), "scratch text\n");
    struct stat st;
    ASSERT_EQ(stat((d.path + "/f.save").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(s.raw_output().find("f.save"), std::string::npos) << "says where the text went";
}

}  // namespace

TEST(PtyEmergency, EachSignalSavesEveryChangedBuffer) {
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        Folder d;
        PtySession s(options(d.path));
        edit_two_buffers(s);
        if (HasFatalFailure()) return;
        kill(s.pid(), sig);
        int status = -1;
        ASSERT_TRUE(s.wait_exit(&status, 30000)) << sig;
        EXPECT_EQ(status, 128 + sig);
        expect_saved(d, s);
        struct termios t;
        ASSERT_TRUE(s.settings(&t));
        EXPECT_EQ(t.c_lflag, s.initial_settings().c_lflag) << "terminal put back after " << sig;
    }
}

TEST(PtyEmergency, AClosedTerminalSavesEveryChangedBuffer) {
    for (bool ignored : {false, true}) {
        Folder d;
        PtyOptions o = options(d.path);
        o.ignore_hangup = ignored;   // then only the failing read tells
        PtySession s(o);
        edit_two_buffers(s);
        if (HasFatalFailure()) return;
        s.hangup();
        int status = -1;
        ASSERT_TRUE(s.wait_exit(&status, 30000));
        EXPECT_EQ(status, ignored ? 1 : 128 + SIGHUP);
        EXPECT_EQ(read_file(d.path + "/f.save"), "typed original\n") << ignored;
        EXPECT_EQ(read_file(d.path + "/ormle.notes.save"), "scratch text\n") << ignored;
    }
}
