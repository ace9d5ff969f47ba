// Two real editors on one file, each in its own pseudo-terminal: the second
// is told who holds the file and asked; locks go with the editor that made
// them, however it ends.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/pty.h"
#include "support/tempdir.h"

namespace {

class PtyLock : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(d.ok());
        d.put("shared.txt", "one shared line\n");
        d.put(".ormlerc", "");
    }
    PtyOptions options(const std::vector<std::string>& args = {"shared.txt"}) {
        PtyOptions o = pty_options(ORMLE_BINARY, "xterm", 24, 80);
        o.args = args;
        o.dir = d.path();
        o.env = {{"USER", "pty-user"}};
        return o;
    }
    std::string lock_text() { return d.get("_xlk/shared.txt"); }
    static std::string pid_line(pid_t p) { return std::to_string(p) + "\n"; }
    // Leaves with ^X^C (answering the question about changed buffers).
    static void quit(PtySession& s, bool changed) {
        s.send("\x18\x03");
        if (changed) {
            ASSERT_TRUE(s.wait_for_text("Leave anyway")) << s.screen();
            s.send("y");
        }
        int status = -1;
        ASSERT_TRUE(s.wait_exit(&status)) << s.screen();
        EXPECT_EQ(status, 0);
    }

    TempDir d{"ormle_pty_lock"};
};

TEST_F(PtyLock, SecondEditorIsAskedAndAnswersDecideWhatItMayDo) {
    PtySession first(options());
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.wait_for_text("one shared line")) << first.screen();
    ASSERT_EQ(lock_text().rfind(pid_line(first.pid()), 0), 0u) << lock_text();
    std::string held = lock_text();

    {
        // "n": the file opens, but only to look at
        PtySession second(options());
        ASSERT_TRUE(second.wait_for_text("File in use by pty-user@")) << second.screen();
        EXPECT_TRUE(second.wait_for_text("overide? [y/n]?"));
        second.send("n");
        ASSERT_TRUE(second.wait_for_text("one shared line")) << second.screen();
        EXPECT_TRUE(second.wait_for_text("(VIEW)")) << second.screen();
        second.send("x");
        EXPECT_TRUE(second.wait_for_text("[Key illegal in VIEW mode]")) << second.screen();
        quit(second, false);
        EXPECT_EQ(lock_text(), held);
    }
    {
        // "y": it goes on and may edit; the lock stays the first editor's
        PtySession third(options());
        ASSERT_TRUE(third.wait_for_text("overide? [y/n]?")) << third.screen();
        third.send("y");
        ASSERT_TRUE(third.wait_for_text("one shared line")) << third.screen();
        third.send("new ");
        EXPECT_TRUE(third.wait_for_text("new one shared line")) << third.screen();
        quit(third, true);
        EXPECT_EQ(lock_text(), held);
        EXPECT_EQ(d.get("shared.txt"), "one shared line\n");
    }
    quit(first, false);
    EXPECT_FALSE(d.exists("_xlk"));
}

TEST_F(PtyLock, StaleLockOfADeadEditorIsTakenWithoutAQuestion) {
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    int st;
    waitpid(dead, &st, 0);
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    d.put("_xlk/shared.txt", pid_line(dead) + "gone\n" + host + "\nWed Dec 23 10:00:00 2026\n");
    PtySession s(options());
    ASSERT_TRUE(s.wait_for_text("one shared line")) << s.screen();
    EXPECT_EQ(s.screen().find("overide"), std::string::npos);
    EXPECT_EQ(lock_text().rfind(pid_line(s.pid()), 0), 0u) << lock_text();
    quit(s, false);
    EXPECT_FALSE(d.exists("_xlk"));
}

TEST_F(PtyLock, LocksGoAtEveryWayOut) {
    // an exit status typed as an argument
    {
        PtySession s(options());
        ASSERT_TRUE(s.wait_for_text("one shared line"));
        ASSERT_TRUE(d.exists("_xlk/shared.txt"));
        s.send("\x1b" "3\x18\x03");   // M-3 ^X^C
        int status = -1;
        ASSERT_TRUE(s.wait_exit(&status));
        EXPECT_EQ(status, 3);
        EXPECT_FALSE(d.exists("_xlk"));
    }
    // the terminal hung up
    {
        PtySession s(options());
        ASSERT_TRUE(s.wait_for_text("one shared line"));
        ASSERT_TRUE(d.exists("_xlk/shared.txt"));
        s.hangup();
        int status = -1;
        ASSERT_TRUE(s.wait_exit(&status));
        // gone, or left by a process that no longer runs: the next editor
        // takes it without asking
        PtySession next(options());
        ASSERT_TRUE(next.wait_for_text("one shared line")) << next.screen();
        EXPECT_EQ(next.screen().find("overide"), std::string::npos);
        quit(next, false);
        EXPECT_FALSE(d.exists("_xlk"));
    }
}

TEST_F(PtyLock, EncipheredFileWrittenAndReadWithTheKeyFromTheCommandLine) {
    PtySession s(options({"-ksesame", "secret.txt"}));
    ASSERT_TRUE(s.wait_for_text("(CRYPT)")) << s.screen();
    s.send("top secret words\x18\x13");   // text, ^X^S
    ASSERT_TRUE(s.wait_for_text("[Wrote 1 line]")) << s.screen();
    quit(s, false);
    std::string disk = d.get("secret.txt");
    ASSERT_EQ(disk.size(), 17u);
    EXPECT_EQ(disk.find("secret"), std::string::npos);
    // the key typed at the prompt is not shown, and reads the file back
    PtySession again(options({"-k", "secret.txt"}));
    ASSERT_TRUE(again.wait_for_text("Encryption String:")) << again.screen();
    again.send("sesame\r");
    ASSERT_TRUE(again.wait_for_text("top secret words")) << again.screen();
    EXPECT_EQ(again.raw_output().find("sesame"), std::string::npos);
    quit(again, false);
}

}  // namespace
