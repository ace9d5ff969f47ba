// Scratch files, quoting and grouped command lines, run through the real
// shell; and the reader that turns a command's output into lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "system/lines_in.h"
#include "system/scratch.h"

namespace fs = std::filesystem;

namespace {

// Tests three things: scratch files, shell quoting with grouped command lines, and the collector
// that cuts a byte stream into lines. The scratch tests point TMPDIR at a fresh directory through
// two scope objects and then look at what ScratchFile made there. The quoting and grouping tests
// hand the built strings to a real shell and compare the bytes that come back. The collector tests
// go through collect(), which feeds pieces, finishes, checks the links of the resulting list and
// returns plain strings for comparison.
class TmpDir {
public:
    TmpDir() {
        char tmpl[] = "/tmp/ormle_scratch_XXXXXX";
        // mkdtemp writes the chosen name over the X's in place, so the template has to be a
        // writable array; path is empty when no directory could be made.
        path = mkdtemp(tmpl) ? tmpl : "";
    }
    ~TmpDir() {
        std::error_code ec;
        // One test takes the write permission away, and without giving it back the files inside
        // could not be removed. The error_code forms keep a failure from throwing out of a
        // destructor.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    size_t entries() const {
        size_t n = 0;
        for (auto& e : fs::directory_iterator(path)) (void)e, ++n;
        return n;
    }
    std::string path;
};

// Sets (or with null, unsets) an environment variable for one scope.
class EnvSetting {
public:
    EnvSetting(const char* name, const char* value) : name_(name) {
        // The old value is copied before the variable is changed, because the pointer from getenv
        // may not outlive setenv or unsetenv.
        if (const char* v = std::getenv(name)) {
            had_ = true;
            old_ = v;
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvSetting() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    // Tells a variable that was set to nothing from one that was not set at all, as old_ is empty
    // for both.
    bool had_ = false;
};

}  // namespace

TEST(Scratch, PrivateFileInTmpdirRemovedWhenDone) {
    TestEditor t;   // messages need an editor
    TmpDir d;
    // Declared after d, so it is destroyed first: TMPDIR has its old value again before the
    // directory is deleted.
    EnvSetting env("TMPDIR", d.path.c_str());
    std::string path;
    {
        ScratchFile f;
        ASSERT_EQ(f.create("fltinp"), TRUE);
        path = f.path();
        EXPECT_EQ(path.rfind(d.path + "/", 0), 0u) << path;
        EXPECT_NE(path.find("fltinp"), std::string::npos);
        struct stat st;
        // lstat does not follow a symbolic link, so a link planted under the name would fail the
        // regular file check below.
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ScratchFile g;
        ASSERT_EQ(g.create("fltinp"), TRUE);
        EXPECT_NE(g.path(), path) << "two scratch files never share a name";
        EXPECT_EQ(d.entries(), 2u);
    }
    EXPECT_EQ(d.entries(), 0u) << "removed on the way out";
}

TEST(Scratch, UnusableTmpdirFallsBackToTmp) {
    TestEditor t;
    TmpDir d;
    std::string not_dir = d.path + "/plain";
    std::ofstream(not_dir) << "x";
    std::string deep = d.path;
    while (deep.size() < 260) deep += "/" + std::string(60, 'd');
    // The path starts at 25 characters and grows by 61 a round: 86, 147, 208, 269. Each part stays
    // at 60, so the directory itself can be made although its whole name is long.
    fs::create_directories(deep);
    std::vector<std::pair<const char*, std::string>> cases = {
        {"unset", ""}, {"missing", d.path + "/gone"}, {"a plain file", not_dir},
        {"too long for a file name", deep}};
    for (auto& [what, value] : cases) {
        // Only "unset" starts with a u, so that row alone passes null and removes the variable;
        // its empty value is not used.
        EnvSetting env("TMPDIR", *what == 'u' ? nullptr : value.c_str());
        ScratchFile f;
        ASSERT_EQ(f.create("command"), TRUE) << what;
        EXPECT_EQ(f.path().rfind("/tmp/ormle-command-", 0), 0u) << what << ": " << f.path();
    }
    if (geteuid() != 0) {
        // (root writes anywhere: the case only means something for a user)
        fs::permissions(d.path, fs::perms::owner_read | fs::perms::owner_exec);
        // The directory can now be read and entered but not written, so a file cannot be made in
        // it. The destructor of d adds the permissions back.
        EnvSetting env("TMPDIR", d.path.c_str());
        ScratchFile f;
        ASSERT_EQ(f.create("command"), TRUE);
        EXPECT_EQ(f.path().rfind("/tmp/", 0), 0u) << f.path();
    }
}

TEST(Scratch, QuotedNamesSurviveTheShell) {
    for (std::string name : {"plain", "with space", "-leading dash", "it's", "a\"b$c`d`\\e", "new\nline", ""}) {
        // printf %s adds no newline and reads no escapes in its argument, so the output must equal
        // the name byte for byte, its own newline included.
        std::string cmd = "printf %s " + shell_quote(name);
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string got;
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) got.append(buf, n);
        EXPECT_EQ(pclose(p), 0) << name;
        EXPECT_EQ(got, name);
    }
}

// What a typed line writes to its redirected output, run as a group.
TEST(Scratch, GroupedLineKeepsItsOwnSyntax) {
    TmpDir d;
    // Both names go in unquoted, one with a space, the other with a space and quotes, so the cases
    // pass only if grouped_command quotes them itself.
    std::string in = d.path + "/in put", out = d.path + "/-out 'x'";
    std::ofstream(in) << "3\n1\n2\n";
    std::string long_line = "echo " + std::string(250, 'y');   // 255 characters
    struct Case {
        std::string line, expect;
    } cases[] = {
        {"head -n 2", "3\n1\n"},                       // no "2>" appears
        {"sort", "1\n2\n3\n"},
        {"echo a; echo b", "a\nb\n"},                 // both parts redirected
        {"cat | tr 123 abc", "c\na\nb\n"},
        {"echo a & wait", "a\n"},
        {"echo a # a comment", "a\n"},                // the comment ends at the line end
        {"echo \"$((1+2))\" '$HOME' `echo q`", "3 $HOME q\n"},
        {"(echo nested)", "nested\n"},
        {"echo one\necho two", "one\ntwo\n"},
        {"echo err >&2; echo out", "out\n"},          // standard error stays apart
        {long_line, std::string(250, 'y') + "\n"},
    };
    for (const Case& c : cases) {
        std::string cmd = grouped_command(c.line, in, out);
        // This redirection is added behind the finished group, which must therefore still end in a
        // place where more shell text can follow, even after a line with a comment in it. It also
        // keeps the "err" of one case out of the test's own output.
        int st = std::system((cmd + " 2>/dev/null").c_str());
        EXPECT_EQ(st, 0) << c.line;
        EXPECT_EQ(file_text(out), c.expect) << c.line;
    }
    // output only
    EXPECT_EQ(std::system(grouped_command("echo only", "", out).c_str()), 0);
    // The last case left 251 bytes in the same file, so this also shows that old output is
    // replaced and not written over in part.
    EXPECT_EQ(file_text(out), "only\n");
    // The status of the line inside must come through the group, since callers judge success by
    // it.
    EXPECT_NE(std::system(grouped_command("false", "", out).c_str()), 0);
}

// ---- reading output into lines ------------------------------------------------------

namespace {

// Feeds the pieces in order, ends the input and copies the lines out, since the collector goes
// away with this function. The walk follows succ() to null, checks that each next line points
// back, that the last one is c.last(), and that the number walked equals count().
std::vector<std::string> collect(const std::vector<std::string>& pieces, long long* chars = nullptr) {
    LineCollector c;
    for (const std::string& p : pieces)
        EXPECT_TRUE(c.feed(reinterpret_cast<const unsigned char*>(p.data()), p.size()));
    EXPECT_TRUE(c.finish());
    std::vector<std::string> out;
    long n = 0;
    for (TextLine* lp = c.first(); lp; lp = lp->succ(), ++n) {
        out.emplace_back(reinterpret_cast<const char*>(lp->text()), (size_t)lp->used_len);
        TextLine* back = lp->succ() ? lp->succ()->pred() : nullptr;  // (a link is read, never bound to)
        if (lp->succ()) EXPECT_EQ(back, lp);
        else EXPECT_EQ(lp, c.last());
    }
    EXPECT_EQ(n, c.count());
    if (chars) *chars = c.chars();
    return out;
}

}  // namespace

TEST(LineCollector, LinesEndAsInAFileWhereverThePiecesBreak) {
    TestEditor t;
    using V = std::vector<std::string>;
    struct Case {
        std::string bytes;
        V lines;
    } cases[] = {
        {"", {}},
        {"a\nb\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\n\n", {"", ""}},
        {"\n\r\n\r", {"", "", ""}},
        {"one line without end", {"one line without end"}},
    };
    for (const Case& c : cases) {
        // whole, cut at every place, and byte by byte
        EXPECT_EQ(collect({c.bytes}), c.lines) << c.bytes;
        // The cut runs from 0 to the full size, so an empty first or last piece is tried too. For
        // "a\r\nb\r\n" a cut at 2 parts \r from \n, and the two must still end one line, not two.
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut)
            EXPECT_EQ(collect({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.lines) << c.bytes << " cut " << cut;
        V bytes;
        for (char ch : c.bytes) bytes.emplace_back(1, ch);
        EXPECT_EQ(collect(bytes), c.lines) << c.bytes;
    }
    long long chars = 0;
    collect({"ab\ncd"}, &chars);
    // Two characters and a line end for "ab", the same for "cd": 3 + 3 = 6. The last line counts a
    // line end although the input has none.
    EXPECT_EQ(chars, 6);
}

TEST(LineCollector, LongLinesAcrossManyPiecesAndTheRestFreed) {
    TestEditor t;
    std::string big(300000, 'x');
    std::vector<std::string> pieces;
    // 300000 bytes in steps of 4096 make 74 pieces, all of one line, the last one shorter; the
    // line end comes in a piece of its own.
    for (size_t i = 0; i < big.size(); i += 4096) pieces.push_back(big.substr(i, 4096));
    pieces.push_back("\nshort\n");
    auto lines = collect(pieces);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], big);
    EXPECT_EQ(lines[1], "short");

    // read from a descriptor, and dropped without being taken (the leak
    // checker sees that they are freed)
    TmpDir d;
    std::string path = d.path + "/o";
    // The second long line has no line end, so read_all must finish the last line by itself for
    // the count to be 2.
    std::ofstream(path) << big << "\n" << big;
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    LineCollector c;
    EXPECT_TRUE(c.read_all(fd));
    close(fd);
    EXPECT_EQ(c.count(), 2);
    EXPECT_EQ(c.last()->used_len, (int)big.size());
}
