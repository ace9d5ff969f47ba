// Files that are not plain text: binary bytes, directories, odd names,
// files that vanish. Each gives a clear message and never a crash or a
// changed file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <random>
#include <string>

#include "core/commands.h"
#include "files/fileio.h"
#include "support/harness.h"
#include "support/line_ends.h"
#include "support/tempdir.h"

namespace {

// Runs the editor's visit, read, insert and save calls on real files in a temporary directory,
// then compares the returned status, the editor's message, the buffer text and the bytes on disk.
// GoogleTest builds a new fixture for each test, so neither the editor nor the directory carries
// over. The write and slurp helpers use plain streams, so the disk is checked without the file
// code under test. save_file is given no path, so a visit or read must come first.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body; with dir still empty, write("bin", ...) would
        // aim at "/bin".
        ASSERT_TRUE(tmp.ok());
        dir = tmp.path();
    }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string p = dir + "/" + name;
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the path is used. An existing file is replaced.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    static std::string slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        // A missing file and an empty one both give "".
        ss << in.rdbuf();
        return ss.str();
    }
    TestEditor t;
    TempDir tmp{"qvbad"};
    std::string dir;
};

TEST_F(BadInput, BinaryBytesWithoutANewlineRoundTrip) {
    // The explicit length matters: the first byte is zero, where a plain C string would end.
    std::string bytes("\x00\x01\xff\xfe bin\x00ary\x7f", 13);
    std::string p = write("bin", bytes);
    ASSERT_EQ(file_visit(p.c_str(), false), TRUE);
    EXPECT_EQ(t.text_of(t.editor().cur_buffer), bytes + "\n");
    // an unchanged save gives the bytes back (with the line end added)
    t.editor().cur_buffer->buf_flags |= B_CHANGED;
    ASSERT_EQ(save_file(FALSE, 1), TRUE) << t.message();
    EXPECT_EQ(slurp(p), bytes + "\n");
}

// Saved unedited, every file comes back byte for byte whatever its line
// ends (a last line without one gains the file's line end).
TEST_F(BadInput, LineEndsComeBackAsTheyWere) {
    // The fixed seed gives the same 4096 bytes on each run.
    std::mt19937 rng(21);
    std::string random_bytes;
    for (int i = 0; i < 4096; ++i) random_bytes += (char)(rng() % 256);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a CR in an LF file", "p 50%\rp 100%\nl2\nl3\n"},
        {"CR CR LF", "a\r\r\nb\r\r\n"},
        {"CR LF then LF", "a\r\nb\nc\n"},
        {"LF then CR LF", "a\nb\r\n"},
        {"CR then CR LF", "a\rb\r\n"},
        {"all CR LF", "a\r\nb\r\n"},
        {"all CR", "a\rb\r"},
        {"all CR LF, the last line without", "a\r\nb"},
        {"all CR, the last line without", "a\rb"},
        {"an LF file ending in a CR", "a\nb\r"},
        {"random bytes", random_bytes},
    };
    for (const Case& c : cases) {
        std::string p = write("ends", c.bytes);
        ASSERT_EQ(file_read_into(t.editor().cur_buffer, p.c_str(), false), TRUE) << c.what;
        t.editor().cur_buffer->buf_flags |= B_CHANGED;
        ASSERT_EQ(save_file(FALSE, 1), TRUE) << t.message();
        int kind = expected_line_end(c.bytes);
        std::string end = kind == LINE_END_CRLF ? "\r\n" : kind == LINE_END_CR ? "\r" : "\n";
        std::string want = c.bytes;
        // The size test comes first because the unsigned subtraction would wrap on a shorter
        // string. With CR LF as the end, "a\r\nb" finishes in "\nb", so "a\r\nb\r\n" is wanted.
        if (want.size() < end.size() || want.compare(want.size() - end.size(), end.size(), end) != 0)
            want += end;
        EXPECT_TRUE(slurp(p) == want) << c.what;
    }
}

TEST_F(BadInput, ADirectoryIsNoFileToEdit) {
    mkdir((dir + "/sub").c_str(), 0755);
    std::string p = dir + "/sub";
    int s = file_visit(p.c_str(), false);
    EXPECT_NE(s, TRUE);
    EXPECT_EQ(t.message(), "%Cannot read " + p + ": it is a directory");
    // the empty buffer is not saved over anything without a question
    EXPECT_TRUE(t.editor().cur_buffer->buf_flags & B_TRUNCATED);
    EXPECT_EQ(file_insert(p.c_str()), FALSE);
    // nothing was written over the directory
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(BadInput, AnUnreadableFileIsNoNewFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    std::string p = write("secret", "keep me\n");
    // Mode 0200 denies reading but still lets the owner write, so a save could replace text that
    // was never loaded.
    ASSERT_EQ(chmod(p.c_str(), 0200), 0);
    EXPECT_EQ(file_visit(p.c_str(), false), FALSE);
    EXPECT_EQ(t.message(), "%Cannot read " + p + ": Permission denied");
    EXPECT_TRUE(t.editor().cur_buffer->buf_flags & B_TRUNCATED);
    // slurp needs read permission again, or it would return "".
    ASSERT_EQ(chmod(p.c_str(), 0600), 0);
    EXPECT_EQ(slurp(p), "keep me\n");
}

TEST_F(BadInput, NamesWithADashOrSpacesAreFiles) {
    for (std::string name : {"-x", "with spaces", " lead"}) {
        std::string p = write(name, "hello\n");
        std::string rel = "./" + name;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        int s = file_visit(rel.c_str(), false);
        // Go back before checking s: a failed ASSERT returns at once and would leave later tests
        // in this directory.
        ASSERT_EQ(chdir(cwd), 0);
        ASSERT_EQ(s, TRUE) << name << ": " << t.message();
        EXPECT_EQ(t.text_of(t.editor().cur_buffer), "hello\n") << name;
        // The buffer takes the last path part unchanged: "./ lead" gives " lead", space included.
        EXPECT_STREQ(t.editor().cur_buffer->buf_name, name.c_str());
    }
}

TEST_F(BadInput, AFileThatVanishedIsANewFile) {
    std::string p = write("gone", "text\n");
    ASSERT_EQ(unlink(p.c_str()), 0);
    // An unreadable file also gives FALSE, so the message tells the two apart.
    EXPECT_EQ(file_visit(p.c_str(), false), FALSE);
    EXPECT_EQ(t.message(), "[New file]");
    EXPECT_EQ(t.text_of(t.editor().cur_buffer), "");
}

}  // namespace
