// The real binary killed outright (SIGKILL) keeps its changes in the
// journal: the next visit recovers the text of an earlier moment of the
// session, never a mix; and the ways out through a shell command or its
// [End] prompt save the text and leave no scratch file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/pty.h"
#include "support/textfile.h"

namespace {

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> v;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') v.push_back(e->d_name);
        closedir(d);
    }
    std::sort(v.begin(), v.end());
    return v;
}

bool raw(const termios& t) { return !(t.c_lflag & ICANON); }

struct Folder {
    std::string path;
    Folder() {
        char tmpl[] = "/tmp/ormle_journal_XXXXXX";
        path = mkdtemp(tmpl);
        write_file(path + "/f", "one\ntwo\nthree\n");
        mkdir((path + "/tmp").c_str(), 0700);
    }
    ~Folder() { remove_tree(path); }
    std::string state() const { return path + "/.local/state/ormle"; }
};

PtyOptions options(const Folder& d, std::vector<std::string> args) {
    PtyOptions o;
    o.program = ORMLE_BINARY;
    o.term = "xterm";
    o.args = std::move(args);
    o.dir = d.path;
    o.env = {{"TMPDIR", d.path + "/tmp"}};
    return o;
}

// The steps of the session, each with the text of f after it.
struct Step {
    const char* keys;
    const char* text;
};
const Step STEPS[] = {
    {"typed ", "typed one\ntwo\nthree\n"},
    {"\x0e\x0b\x0b", "typed one\ntwo\n"},                // ^N ^K ^K: a line end, a line
    {"\x1b>\x19", "typed one\ntwo\n\nthree\n"},          // M-> ^Y
    {"\x1f", "typed one\ntwo\n"},                        // undo
    {"\x18#tr a-z A-Z\r", "TYPED ONE\nTWO\n"},           // a filter
};

// The journal of f holds at least one group (its header is 84+ bytes).
bool journal_written(const Folder& d) {
    for (const std::string& n : names_in(d.state()))
        if (n.find("%f.") != std::string::npos) {
            struct stat st;
            if (stat((d.state() + "/" + n).c_str(), &st) == 0 && st.st_size > 400) return true;
        }
    return false;
}

}  // namespace

TEST(PtyJournal, KilledAtAnyMomentTheNextVisitRecoversAnEarlierText) {
    const int n_steps = (int)(sizeof STEPS / sizeof STEPS[0]);
    for (int kill_after : {1, 3, n_steps}) {
        Folder d;
        {
            PtySession s(options(d, {"f"}));
            ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();
            ASSERT_TRUE(s.wait_for_text("three")) << s.screen();
            for (int i = 0; i < kill_after; ++i) {
                s.send(STEPS[i].keys);
                std::string first = STEPS[i].text;
                first = first.substr(0, first.find('\n'));
                ASSERT_TRUE(s.wait_for_text(first)) << i << s.screen();
            }
            // the last session waits for its journal: recovery then has
            // something to do; the others are killed whatever was written
            if (kill_after == n_steps)
                for (int tries = 0; tries < 1000 && !journal_written(d); ++tries) s.pump(10);
            kill(s.pid(), SIGKILL);
            int status;
            ASSERT_TRUE(s.wait_exit(&status));
        }
        EXPECT_EQ(read_file(d.path + "/f"), "one\ntwo\nthree\n");
        PtySession s(options(d, {"f"}));
        ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();
        std::string got;
        if (s.wait_for_text("Unsaved changes from", 5000)) {
            s.send("y");
            ASSERT_TRUE(s.wait_for_text("[Recovered")) << s.screen();
            s.send("\x18\x17" "out\r");   // ^X^W write-file
            ASSERT_TRUE(s.wait_for_text("[Wrote")) << s.screen();
            got = read_file(d.path + "/out");
        } else {
            got = read_file(d.path + "/f");   // nothing was on the disk yet
        }
        bool earlier = got == "one\ntwo\nthree\n";
        for (int i = 0; i < kill_after; ++i) earlier = earlier || got == STEPS[i].text;
        EXPECT_TRUE(earlier) << "killed after step " << kill_after << ", recovered:\n" << got;
        if (kill_after == n_steps) {
            EXPECT_NE(got, "one\ntwo\nthree\n");
        }
        s.send("\x18\x03");
        int status;
        ASSERT_TRUE(s.wait_exit(&status));
        EXPECT_TRUE(journal_written(d) == false) << "a clean end after the save leaves no journal";
    }
}

TEST(PtyJournal, AnUnnamedBuffersJournalIsListedAtStartUp) {
    Folder d;
    {
        PtySession s(options(d, {}));
        ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();
        s.send("scratch words");
        ASSERT_TRUE(s.wait_for_text("scratch words")) << s.screen();
        bool written = false;
        for (int tries = 0; tries < 1000 && !written; ++tries) {
            s.pump(10);
            for (const std::string& n : names_in(d.state())) written = written || n[0] == '=';
        }
        ASSERT_TRUE(written);
        kill(s.pid(), SIGKILL);
        int status;
        ASSERT_TRUE(s.wait_exit(&status));
    }
    PtySession s(options(d, {}));
    ASSERT_TRUE(s.wait_for_text("recover-file " + d.state() + "/=main.")) << s.screen();
}

// A terminal lost while a filter runs, or at the [End] prompt of a shell
// command: the text is saved and no scratch file stays.
TEST(PtyJournal, LostTerminalDuringAShellCommandSavesAndLeavesNoScratchFile) {
    for (bool at_end_prompt : {false, true}) {
        Folder d;
        PtySession s(options(d, {"f"}));
        ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();
        ASSERT_TRUE(s.wait_for_text("three")) << s.screen();
        s.send("typed ");
        ASSERT_TRUE(s.wait_for_text("typed one")) << s.screen();
        if (at_end_prompt) {
            s.send("\x18!true\r");
            ASSERT_TRUE(s.wait_for_text("[End]")) << s.screen();
        } else {
            s.send("\x18#sleep 2\r");
            for (int tries = 0; tries < 1000 && names_in(d.path + "/tmp").empty(); ++tries) s.pump(10);
            ASSERT_FALSE(names_in(d.path + "/tmp").empty());
        }
        s.hangup();
        int status = -1;
        ASSERT_TRUE(s.wait_exit(&status, 30000));
        EXPECT_NE(status, 0);
        EXPECT_EQ(read_file(d.path + "/f.save"), "typed one\ntwo\nthree\n") << at_end_prompt;
        EXPECT_EQ(names_in(d.path + "/tmp"), std::vector<std::string>{}) << at_end_prompt;
    }
}

namespace {

// Hangups again and again while a large buffer is being saved (a shell
// closing its window forwards one more): the save is never cut short, and
// nothing is left under a partial name.
TEST(PtyJournal, RepeatedHangupsNeverCutALargeSave) {
    Folder d;
    std::string big;
    for (int i = 0; i < 400000; ++i) big += "line " + std::to_string(1000000 + i) + " of a large file\n";
    write_file(d.path + "/f", big);
    PtySession s(options(d, {"f"}));
    ASSERT_TRUE(s.wait_for_settings(raw)) << s.raw_output();
    ASSERT_TRUE(s.wait_for_text("line 1000000")) << s.screen();
    s.send("x");
    ASSERT_TRUE(s.wait_for_text("xline 1000000")) << s.screen();
    int status = -1;
    bool ended = false;
    for (int i = 0; i < 400 && !ended; ++i) {
        kill(s.pid(), SIGHUP);
        ended = s.wait_exit(&status, 5);
    }
    ASSERT_TRUE(ended || s.wait_exit(&status, 30000));
    EXPECT_NE(status, 0);
    EXPECT_TRUE(read_file(d.path + "/f.save") == "x" + big) << "the whole text is saved";
    for (const std::string& n : names_in(d.path)) EXPECT_EQ(n.find("partial"), std::string::npos) << n;
}

}  // namespace
