// Behaviour that waits on a mode, reached as a user reaches it: the mode is
// turned on with add-mode (^XM) or add-global-mode (M-M), then keys typed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/commands.h"
#include "macro/cmdline.h"
#include "support/harness.h"
#include "text/buffer.h"

namespace {

struct Case {
    const char* start;  // '@' the dot
    const char* keys;
    const char* out;
};

void play(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        TestEditor t;
        t.set_text(S(c.start));
        t.type(c.keys);
        EXPECT_EQ(t.text(), S(c.out)) << "keys: " << c.keys << "\nmessage: " << t.message();
    }
}

TEST(ModeWalk, WrapAndFill) {
    play({
        {"@\n", "^XMwrap^M^XA$fillcol^M10^Mone two three four five ", "one two\nthree four\nfive @\n"},
        // the same words without WRAP stay on one line
        {"@\n", "^XA$fillcol^M10^Mone two three four five ", "one two three four five @\n"},
        // a count of spaces wraps once
        {"@\n", "^XMwrap^M^XA$fillcol^M5^Mabcdef^U3 ", "abcdef\n   @\n"},
        {"one two three four five six\n@\n", "^XMwrap^M^XA$fillcol^M10^M^PM-q",
         "@one two\nthree four\nfive six\n\n"},
        // a line break typed past the fill column wraps too
        {"@\n", "^XMwrap^M^XA$fillcol^M10^Mone two three^M", "one two\nthree\n@\n"},
    });
}

TEST(ModeWalk, CModeBracesHashesAndIndentation) {
    play({
        {"@\n", "^XMcmode^Mif (x) {^Ma;^M}", "if (x) {\n\ta;\n}@\n"},
        {"@\n", "^XMcmode^M    #define X", "#define X@\n"},
        {"@\n", "^XMcmode^M\tf(a[1]);", "\tf(a[1]);@\n"},
        // without CMODE nothing is special
        {"@\n", "if (x) {^Ma;^M}", "if (x) {\na;\n}@\n"},
        {"@\n", "    #define X", "    #define X@\n"},
    });
}

TEST(ModeWalk, OverAndRepTyping) {
    play({
        {"@abcd\n", "^XMover^MXY", "XY@cd\n"},
        {"@abcd\n", "^XMrep^MXY", "XY@cd\n"},
        // past the end of the line it inserts
        {"a@b\n", "^XMover^MXYZ", "aXYZ@\n"},
        // OVER keeps a tab until the text reaches the tab stop; REP replaces it
        {"@\tb\n", "^XMover^Mx", "x@\tb\n"},
        {"@\tb\n", "^XMrep^Mx", "x@b\n"},
        // the last one of the two wins
        {"@\tb\n", "^XMrep^M^XMover^Mx", "x@\tb\n"},
        {"@abcd\n", "^XMover^M^X^Mover^MXY", "XY@abcd\n"},
    });
}

// Every text-changing key refuses in VIEW mode with the same message.
TEST(ModeWalk, ViewRefusesEveryChange) {
    const char* keys[] = {
        "x",     "^D",    "^H",    "^K",     "^Y",    "^W",    "^O",   "^M",     "^J",
        "^T",    "^I",    "^C",    "M-q",    "M-d",   "M-^H",  "M-u",  "M-l",    "M-c",
        "^X^O",  "^X^U",  "^X^L",  "^X^T",   "^X^D",  "^X^E",  "M-)",  "M-(",    "M-^W",
        "^_",    "^X^I/dev/null^M", "M-xinsert-abbrevs^M",
        "M-xinsert-string^Mz^M", "M-xyank^M", "M-xoverwrite-string^Mz^M", "M-xwrap-word^M",
    };
    for (const char* k : keys) {
        TestEditor t;
        t.set_text(S("one tw@o\nthree\n"));
        ed->cur_window->mark_line[0] = ed->cur_buffer->header->succ();
        ed->cur_window->mark_off[0] = 0;
        t.type("abc^H^B^B^BM-d^Y");  // something to undo and to yank
        std::string before = t.text();
        t.type(std::string("^XMview^M") + k);
        EXPECT_EQ(t.text(), before) << k;
        EXPECT_EQ(t.message(), "[Key illegal in VIEW mode]") << k;
        // and once VIEW is gone the same key works again
        t.type("^X^Mview^M");
        EXPECT_FALSE(ed->cur_buffer->modes & VIEW);
    }
}

TEST(ModeWalk, ExactDecidesLetterCaseInComparisons) {
    TestEditor t;
    ASSERT_EQ(run_command_line("insert-string &sindex \"Hello\" \"hello\""), TRUE);
    t.type("^XMexact^M");
    ASSERT_EQ(run_command_line("insert-string &sindex \"Hello\" \"hello\""), TRUE);
    EXPECT_EQ(t.text(), S("10@\n"));
}

TEST(ModeWalk, ModeNamesAndTheModeVariables) {
    TestEditor t;
    t.type("^XMwrap^M^XMabbrev^MM-Mcmode^MM-Mview^MM-^Mview^M");
    EXPECT_NE(t.row(22).find("(WRAP ABBREV)"), std::string::npos) << t.row(22);
    ASSERT_EQ(run_command_line("insert-string &cat $cmode &cat \"/\" $gmode"), TRUE);
    EXPECT_EQ(t.text(), S("1025/2@\n"));
    // a buffer made now takes the global modes; this one keeps its own
    t.type("^XBfresh^M");
    EXPECT_EQ(ed->cur_buffer->modes, CMODE);
    EXPECT_NE(t.row(22).find("(CMODE)"), std::string::npos) << t.row(22);
    // $cmode written turns modes on as the command does
    ASSERT_EQ(run_command_line("set $cmode 16"), TRUE);
    t.type("x");
    EXPECT_EQ(t.message(), "[Key illegal in VIEW mode]");
    t.type("^F");
    EXPECT_NE(t.row(22).find("(VIEW)"), std::string::npos) << t.row(22);
}

TEST(ModeWalk, AsaveSavesAfterSoManyCharacters) {
    char path[] = "/tmp/ormle-asave-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    TestEditor t;
    t.type(std::string("^X^F") + path + "^M");
    ASSERT_EQ(run_command_line("set $asave 4"), TRUE);
    ASSERT_EQ(run_command_line("set $acount 4"), TRUE);
    t.type("^XMasave^Mabc");
    std::ifstream in1(path);
    std::stringstream s1;
    s1 << in1.rdbuf();
    EXPECT_EQ(s1.str(), "");
    t.type("d");
    std::ifstream in2(path);
    std::stringstream s2;
    s2 << in2.rdbuf();
    EXPECT_EQ(s2.str(), "abcd\n");
    EXPECT_FALSE(ed->cur_buffer->buf_flags & B_CHANGED);
    unlink(path);
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ModeWalk, CryptWritesEncipheredAndAGlobalCryptReadsItBack) {
    char path[] = "/tmp/ormle-crypt-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        TestEditor t;
        t.set_text(S("secret text@\n"));
        // the file exists (made empty above): asked first; a new key twice
        t.type(std::string("^XMcrypt^M^X^W") + path + "^Mymy key^Mmy key^M");
        EXPECT_EQ(ed->cur_buffer->modes, CRYPT);
    }
    std::string stored = file_text(path);
    EXPECT_EQ(stored.size(), 12u);
    EXPECT_EQ(stored.find("secret"), std::string::npos) << stored;
    {
        // a buffer made with CRYPT among the global modes reads it back
        TestEditor t;
        t.type(std::string("M-Mcrypt^M^X^F") + path + "^Mmy key^M");
        EXPECT_TRUE(ed->cur_buffer->modes & CRYPT);
        EXPECT_EQ(t.text(false), "secret text\n");
    }
    unlink(path);
}

}  // namespace
