// The directory scan and the file listing built on it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/commands.h"
#include "support/harness.h"
#include "support/tempdir.h"
#include "files/dirlist.h"
#include "text/buffer.h"

namespace fs = std::filesystem;

namespace {

// Tests the pair dir_first and dir_next, which walk a directory through one stream kept between
// calls, and the show_files command, which puts the same entries into a buffer. SetUp fills a
// fresh directory with plain files, a folder, a pipe and links, and the tests compare what comes
// back with fixed lists. Results are sorted first, because a directory is read in no fixed order.
// Some tests change into the directory, so TearDown returns to the old one.
struct DirList : ::testing::Test {
    TestEditor t;
    TempDir tmp{"dirlist_test"};
    std::string old_cwd;
    std::string dir;

    void SetUp() override {
        old_cwd = fs::current_path().string();
        ASSERT_TRUE(tmp.ok());
        dir = tmp.path();
        std::ofstream(dir + "/a.txt") << "a\n";
        std::ofstream(dir + "/b.c") << "b\n";
        fs::create_directory(dir + "/sub");
        // The pipe and the dangling link below are made to be left out: no expected list holds
        // them.
        ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
        fs::create_symlink(dir + "/a.txt", dir + "/link");
        fs::create_symlink(dir + "/missing", dir + "/dangling");
        // A link to a directory is listed by its target's kind, so this one comes back as
        // "sublink/" with the slash.
        fs::create_directory_symlink(dir + "/sub", dir + "/sublink");
    }
    void TearDown() override {
        EXPECT_EQ(chdir(old_cwd.c_str()), 0);
    }

    // Every entry from dir_first(path) on, sorted.
    static std::vector<std::string> scan(const std::string& path) {
        std::vector<std::string> out;
        // Each name is copied into a string before dir_next runs, so nothing here depends on the
        // pointer staying valid.
        for (const char* p = dir_first(path.c_str()); p; p = dir_next()) out.push_back(p);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(DirList, EntriesAreFullPathsOfFilesAndDirectories) {
    std::string d = dir + "/";
    std::vector<std::string> want = {d + "../", d + "./", d + "a.txt", d + "b.c",
                                     d + "link", d + "sub/", d + "sublink/"};
    // only the directory part of the path counts
    EXPECT_EQ(scan(d), want);
    // The trailing "a" does not filter: b.c and sub/ are still expected.
    EXPECT_EQ(scan(d + "a"), want);
    EXPECT_EQ(scan(d + "nothing/at/all/x").size(), 0u);
    EXPECT_EQ(scan(d + "sub/"), (std::vector<std::string>{d + "sub/../", d + "sub/./"}));
}

TEST_F(DirList, NoDirectoryPartScansTheCurrentDirectory) {
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::vector<std::string> want = {"../", "./", "a.txt", "b.c", "link", "sub/", "sublink/"};
    EXPECT_EQ(scan(""), want);
    EXPECT_EQ(scan("b"), want);
    EXPECT_EQ(scan("sub/"), (std::vector<std::string>{"sub/../", "sub/./"}));
}

TEST_F(DirList, EndAndReopening) {
    EXPECT_EQ(dir_first((dir + "/none/").c_str()), nullptr);
    EXPECT_EQ(dir_next(), nullptr);  // no stream open

    int n = 0;
    for (const char* p = dir_first((dir + "/").c_str()); p; p = dir_next()) ++n;
    // Seven is "../", "./", a.txt, b.c, link, sub/ and sublink/.
    EXPECT_EQ(n, 7);
    EXPECT_EQ(dir_next(), nullptr);  // the end stays the end
    EXPECT_EQ(dir_next(), nullptr);

    // a new scan closes the one left half-way
    ASSERT_NE(dir_first((dir + "/").c_str()), nullptr);
    ASSERT_NE(dir_first((dir + "/sub/").c_str()), nullptr);
    // sub is empty, so dir_first took one of "./" and "../", this call takes the other and the
    // next finds the end. An entry from the abandoned scan would fail the prefix check.
    std::string second = dir_next();
    EXPECT_EQ(second.rfind(dir + "/sub/", 0), 0u);
    EXPECT_EQ(dir_next(), nullptr);
}

TEST_F(DirList, ShowFilesListsTheDirectory) {
    std::string d = dir + "/";
    struct Case {
        std::string reply;
        std::vector<std::string> lines;
    } cases[] = {
        {d + "sub\r", {d + "sub/../", d + "sub/./"}},    // a directory named without '/'
        {d + "sub/\r", {d + "sub/../", d + "sub/./"}},
        {d + "a.txt\r", {d + "../", d + "./", d + "a.txt", d + "b.c", d + "link", d + "sub/",
                         d + "sublink/"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.reply);
        t.term().add_text(c.reply);
        t.term().add_text(" ");  // leaves the pop-up
        EXPECT_EQ(show_files(FALSE, 1), TRUE);
        Buffer* bp = buffer_find("File List", false, 0);
        ASSERT_NE(bp, nullptr);
        std::vector<std::string> got;
        std::string text = t.text_of(bp), line;
        for (char ch : text) {
            if (ch != '\n') {
                line += ch;
            } else {
                // The row of 42 dashes is the pager's closing line, not an entry.
                if (line != std::string(42, '-')) got.push_back(line);
                line.clear();
            }
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.lines);
    }
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Enter alone gives no path, and the working directory is listed.
    t.term().add_text("\r ");
    EXPECT_EQ(show_files(FALSE, 1), TRUE);
    EXPECT_NE(t.text_of(buffer_find("File List", false, 0)).find("sublink/\n"), std::string::npos);
}

}  // namespace
