// The command line: switches, file arguments and what happens after them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "files/cipher.h"
#include "macro/cmdline.h"
#include "macro/variables.h"
#include "support/harness.h"
#include "support/tempdir.h"
#include "text/buffer.h"

namespace {

// Each test gets an editor of its own, and HOME and the working directory both point at one
// temporary directory. A test can therefore write files by bare name and hand the same names to
// the parser.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.ok());
        dir = tmp.path();
        if (const char* h = getenv("HOME")) old_home = h;
        setenv("HOME", dir.c_str(), 1);
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the process has left the temporary
        // directory by the time tmp goes.
        ASSERT_EQ(chdir(old_cwd), 0);
        // old_home is empty both when HOME was unset and when it was set to nothing; either way
        // HOME ends up unset.
        if (old_home.empty()) unsetenv("HOME");
        else setenv("HOME", old_home.c_str(), 1);
    }
    // Builds an argv as main() would get it: program name first and a null pointer at the end. The
    // strings are copied into the store member, so pointers into them stay good after the call,
    // until the next parse() or the end of the test.
    int parse(std::vector<std::string> args) {
        args.insert(args.begin(), "ormle");
        store = args;
        std::vector<char*> argv;
        for (auto& a : store) argv.push_back(a.data());
        argv.push_back(nullptr);
        return parse_command_line((int)store.size(), argv.data());
    }
    TestEditor t;
    TempDir tmp{"qvcmd"};
    std::string dir, old_home;
    char old_cwd[4096];
    std::vector<std::string> store;
};

TEST_F(CommandLine, FirstFileIsReadAndMainGoes) {
    std::ofstream("a.txt") << "one\ntwo\nthree\n";
    std::ofstream("b.txt") << "bee\n";
    parse({"a.txt", "b.txt"});
    EXPECT_STREQ(t.editor().cur_buffer->buf_name, "a.txt");
    EXPECT_EQ(t.text_of(t.editor().cur_buffer), "one\ntwo\nthree\n");
    EXPECT_EQ(buffer_find("main", false, 0), nullptr);
    Buffer* b = buffer_find("b.txt", false, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->is_active, 0);  // read when first selected
}

TEST_F(CommandLine, GotoLineAndViewMode) {
    std::ofstream("a.txt") << "one\ntwo\nthree\n";
    parse({"-v", "+2", "a.txt"});
    EXPECT_TRUE(t.editor().cur_buffer->modes & VIEW);
    // +2 puts the dot at the start of the second line.
    EXPECT_EQ(t.text(), "one\n" + DOT + "two\nthree\n");
}

TEST_F(CommandLine, GotoLineAndPosition) {
    std::ofstream("a.txt") << "one\ntwo\nthree\n";
    parse({"-g3", "-p4", "a.txt"});
    // Positions count from 1: -p4 is the place before the fourth character, so three characters of
    // "three" stand before the dot.
    EXPECT_EQ(t.text(), "one\ntwo\nthr" + DOT + "ee\n");
}

TEST_F(CommandLine, BogusGoto) {
    std::ofstream("a.txt") << "one\n";
    parse({"-g1", "-p40", "a.txt"});
    EXPECT_EQ(t.message(), "[Bogus goto argument]");
}

TEST_F(CommandLine, UnknownVariableConsumesItsValue) {
    parse({"-i$nosuchvar", "notafile"});
    EXPECT_EQ(t.message(), "%No such variable as '$nosuchvar'");
    // -i takes the next argument as its value before the name is known to be good. If it did not,
    // "notafile" would be opened as a file.
    EXPECT_EQ(buffer_find("notafile", false, 0), nullptr);
    EXPECT_STREQ(t.editor().cur_buffer->buf_name, "main");
}

TEST_F(CommandLine, SetsAVariable) {
    parse({"-i$fillcol", "60"});
    EXPECT_EQ(t.editor().set.fillcol, 60);
}

TEST_F(CommandLine, MissingValueOfIIsReported) {
    parse({"-i$fillcol"});
    EXPECT_EQ(t.message(), "%No value given for -i");
}

TEST_F(CommandLine, KeyIsWipedFromTheArguments) {
    std::ofstream("a.txt") << "x\n";
    // argv is built here so that the bytes behind argv[1] can be looked at after the call.
    std::vector<std::string> args = {"ormle", "-ksecret", "a.txt"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    parse_command_line(3, argv.data());
    // The argument has 8 bytes: the switch's two stay and the key's six become zeros. The explicit
    // length matters, since a C string comparison would stop at the first zero.
    EXPECT_EQ(std::string(argv[1], 8), std::string("-k\0\0\0\0\0\0", 8));
    Buffer* b = buffer_find("a.txt", false, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->modes & CRYPT);
    // kept in its stored form, as the key prompt keeps it
    Buffer probe{};
    cipher_store_key(&probe, "secret");
    EXPECT_STREQ(b->crypt_key, probe.crypt_key);
}

TEST_F(CommandLine, LongKeyKeepsTheFieldTerminated) {
    std::ofstream("a.txt") << "x\n";
    std::vector<std::string> args = {"ormle", "-k" + std::string(300, 'q'), "a.txt"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    parse_command_line(3, argv.data());
    Buffer* b = buffer_find("a.txt", false, 0);
    ASSERT_NE(b, nullptr);
    // strnlen() is bounded by the field, so a missing terminator gives the full size and a failed
    // check, not a read past the end.
    EXPECT_EQ(strnlen(b->crypt_key, sizeof b->crypt_key), (size_t)NKEYLEN - 1);
    Buffer probe{};
    // A key already cut to NKEYLEN - 1 characters gives the same stored form, so the rest of the
    // 300 has no influence on it.
    cipher_store_key(&probe, std::string(NKEYLEN - 1, 'q').c_str());
    EXPECT_STREQ(b->crypt_key, probe.crypt_key);
}

TEST_F(CommandLine, RestrictedModeRefusesFileCommands) {
    parse({"-r"});
    EXPECT_TRUE(t.editor().loop.restricted_mode);
    t.type("^X^F");
    EXPECT_EQ(t.message(), "[That command is RESTRICTED]");
}

}  // namespace

TEST_F(CommandLine, SearchSwitchFindsTheStringAfterStartUp) {
    std::ofstream("a.txt") << "one\ntwo two\n";
    parse({"-stwo", "a.txt"});
    EXPECT_EQ(t.text(), "one\ntwo" + DOT + " two\n");
    // an empty string searches for nothing and says so
    std::ofstream("b.txt") << "one\n";
    parse({"-s", "b.txt"});
    EXPECT_EQ(t.message(), "No pattern set");
}

// The example start-up file shipped in docs/ does what its comments say.
TEST_F(CommandLine, TheExampleStartUpFileWorks) {
    std::ifstream example(ORMLE_SOURCE_DIR "/docs/ormlerc.example");
    ASSERT_TRUE(example.good());
    // This directory is both HOME and the working directory, so the copy is in place for a lookup
    // in either.
    std::ofstream(".ormlerc") << example.rdbuf();
    std::ofstream("prog.c") << "int x;\n";
    std::ofstream("notes.txt") << "text\n";
    parse({"prog.c"});
    EXPECT_FALSE(t.editor().loop.error_wait) << t.message();
    EXPECT_TRUE(t.editor().set.posflag);
    EXPECT_EQ(t.editor().set.fillcol, 66);
    EXPECT_TRUE(t.editor().cur_buffer->modes & CMODE);
    EXPECT_EQ(run_command_line("find-file notes.txt"), TRUE);
    // CMODE was on for prog.c and is off here, so the start-up file sets it by file and not for
    // every buffer.
    EXPECT_FALSE(t.editor().cur_buffer->modes & CMODE);
    EXPECT_EQ(run_command_line("set %g &bind ^X^G"), TRUE);
    EXPECT_EQ(std::string(user_value("g")), "goto-line");
    // Marked as changed by hand, so that the flag being clear after ^X^Y shows that the key really
    // saved.
    t.editor().cur_buffer->buf_flags |= B_CHANGED;
    t.type("^X^Y");
    EXPECT_EQ(t.message(), "[Saved, and told]");
    EXPECT_FALSE(t.editor().cur_buffer->buf_flags & B_CHANGED);
}
