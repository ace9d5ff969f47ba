// Tags: taking lines apart, the index and lookup on real tags files (one
// written by a generator where one is installed), the jump and the way back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/commands.h"
#include "files/fileio.h"
#include "files/tags.h"
#include "support/harness.h"
#include "support/tempdir.h"
#include "text/line.h"

namespace {

TEST(TagLines, AreTakenApart) {
    struct Case {
        std::string line;
        bool ok;
        std::string name, file, pattern;
        long line_no;
    } cases[] = {
        // the generators' extended format
        {"helper\tutil.c\t/^int helper(int a)$/;\"\tf\ttyperef:typename:int", true, "helper",
         "util.c", "int helper(int a)", 0},
        {"LIMIT\tsrc/util.c\t/^#define LIMIT /;\"\td\tfile:", true, "LIMIT", "src/util.c",
         "#define LIMIT ", 0},
        {"pt\tsrc/util.c\t6;\"\ts\tfile:", true, "pt", "src/util.c", "", 6},
        {"back\tb.c\t?^int back(void)$?", true, "back", "b.c", "int back(void)", 0},
        // plain format, a file name with spaces, quoted characters
        {"f\tmy file.c\t/^int f(void)$/", true, "f", "my file.c", "int f(void)", 0},
        {"d\td.c\t/^a \\/ b \\\\ c\\$/", true, "d", "d.c", "a / b \\ c$", 0},
        {"s\ts.c /^int s;$/", true, "s", "s.c", "int s;", 0},
        {"u\tu.c\t/^char *u = \"/;\"\\/\";$/", true, "u", "u.c", "char *u = \"", 0},
        // a defining line longer than the 64 characters looked for
        {"l\tl.c\t/^" + std::string(100, 'x') + "$/", true, "l", "l.c", std::string(64, 'x'), 0},
        // unusable: no address, no file, empty or open pattern, a bad delimiter
        {"x", false, "", "", "", 0},
        {"x\tfile", false, "", "", "", 0},
        {"x\tfile\t", false, "", "", "", 0},
        {"x\tf.c\t/^", false, "", "", "", 0},
        {"x\tf.c\t/^$/", false, "", "", "", 0},
        {"x\tf.c\t/^unclosed", false, "", "", "", 0},
        {"x\tf.c\t|^a|", false, "", "", "", 0},
        {"x\tf.c\t0;\"", false, "", "", "", 0},
        {"x\tf.c\t99999999999999999999", false, "", "", "", 0},
        {"\tf.c\t/^a$/", false, "", "", "", 0},
    };
    for (const Case& c : cases) {
        // A fresh entry for each row, so that no field left by the row before can satisfy a check.
        TagEntry e;
        ASSERT_EQ(parse_tag_line(c.line, &e), c.ok) << c.line;
        // For a refused line the return value is the whole contract. What it leaves in the entry
        // is not checked, and callers should not read it.
        if (!c.ok) continue;
        EXPECT_EQ(e.name, c.name) << c.line;
        EXPECT_EQ(e.file, c.file) << c.line;
        EXPECT_EQ(e.pattern, c.pattern) << c.line;
        EXPECT_EQ(e.line, c.line_no) << c.line;
    }
}

// The classes number the possible first characters of a name: 0 for the underscore, 1 to 26 for
// capitals, 27 to 52 for small letters. This is not byte order, since in ASCII the underscore
// stands between Z and a.
TEST(TagLines, Classes) {
    EXPECT_EQ(tag_class('_'), 0);
    EXPECT_EQ(tag_class('A'), 1);
    EXPECT_EQ(tag_class('Z'), 26);
    EXPECT_EQ(tag_class('a'), 27);
    EXPECT_EQ(tag_class('z'), 52);
    // 33 is the exclamation mark that begins header lines such as !_TAG_FILE_SORTED, so those
    // lines belong to no class. Digits have none either.
    for (int c : {33, 48, 126, 0xE9, 0}) EXPECT_EQ(tag_class((unsigned char)c), -1);
}

// The offsets and line texts the jump test expects are taken from this text, so a change here must
// be made in HAND_TAGS and in that test too.
const char* UTIL_C = "int helper(int a)\n{\n  return a;\n}\n#define LIMIT 10\nstruct pt { int x; };\n";
// A second definition of helper. Its entry comes before the one for util.c, so the first jump
// lands here and the next one in util.c.
const char* B_C = "#include \"x\"\nstatic int helper(int a) { return a; }\n";
// What the generator writes for them (the fallback when none is installed).
const char* HAND_TAGS =
    "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
    "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
    "LIMIT\tsrc/util.c\t/^#define LIMIT /;\"\td\tfile:\n"
    "helper\tsrc/b.c\t/^static int helper(int a) { return a; }$/;\"\tf\ttyperef:typename:int\tfile:\n"
    "helper\tsrc/util.c\t/^int helper(int a)$/;\"\tf\ttyperef:typename:int\n"
    "pt\tsrc/util.c\t/^struct pt { int x; };$/;\"\ts\tfile:\n"
    "x\tsrc/util.c\t/^struct pt { int x; };$/;\"\tm\tstruct:pt\ttyperef:typename:int\tfile:\n";

class TagsTest : public ::testing::Test {
protected:
    // Asked for anew at each use, because a jump may change the current buffer.
    Buffer* cur() { return t.editor().cur_buffer; }
    // Visits name (in the temporary directory) with dot at the sign.
    void visit(const std::string& name, const std::string& text_with_dot) {
        // The file on disk gets the text without the sign, so a jump that visits it by name finds
        // plain source. Visiting ties the buffer to its path, which decides the tags file used,
        // and set_text then puts in the same text again with dot in place.
        std::string plain = text_with_dot;
        size_t at = plain.find('@');
        if (at != std::string::npos) plain.erase(at, 1);
        d.put(name, plain);
        // A failed ASSERT in a helper returns from the helper and not from the test, so the test
        // goes on after it with the failure recorded.
        ASSERT_EQ(file_visit(d.file(name).c_str(), true), TRUE);
        t.set_text(S(text_with_dot));
    }
    // dot's line text and offset
    std::string dot_line() {
        Window* wp = t.editor().cur_window;
        // The length comes from used_len, so nothing here relies on a null byte at the end of the
        // line.
        return std::string(reinterpret_cast<char*>(wp->dot_line->text()), (size_t)wp->dot_line->used_len);
    }
    int dot_off() { return t.editor().cur_window->dot_off; }
    // Lays out two sources and a tags file under proj. With generated set it tries ctags first and
    // falls back to HAND_TAGS when the command fails or leaves no tags file, so the test runs on
    // machines without a generator.
    void project(bool generated) {
        d.put("proj/src/util.c", UTIL_C);
        d.put("proj/src/b.c", B_C);
        // Run from within proj, so that the entries name their files as src/..., relative to the
        // folder holding the tags file, as HAND_TAGS does.
        std::string cmdline = "cd " + d.file("proj") + " && ctags -R src >/dev/null 2>&1";
        if (!generated || std::system(cmdline.c_str()) != 0 || !d.exists("proj/tags"))
            d.put("proj/tags", HAND_TAGS);
    }

    TestEditor t;
    TempDir d;
};

TEST_F(TagsTest, JumpsThroughAGeneratedTagsFileAndBack) {
    for (bool generated : {true, false}) {
        // Both passes use the same path for the tags file, so the second must not start from the
        // index of the first.
        tags_free_all();
        project(generated);
        visit("proj/main.c", "int main() { return hel@per(1); }\n");
        Buffer* start = cur();
        ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE) << t.message();
        EXPECT_STREQ(cur()->file_name, d.file("proj/src/b.c").c_str());
        EXPECT_EQ(dot_line(), "static int helper(int a) { return a; }");
        EXPECT_EQ(dot_off(), 11);   // on the name
        ASSERT_EQ(cmd(re_tag_word, FALSE, 1), TRUE) << t.message();
        EXPECT_STREQ(cur()->file_name, d.file("proj/src/util.c").c_str());
        EXPECT_EQ(dot_line(), "int helper(int a)");
        EXPECT_EQ(dot_off(), 4);
        // helper has two entries and both are used up. The failed step must leave the place to
        // return to intact, as the next command shows.
        EXPECT_EQ(cmd(re_tag_word, FALSE, 1), FALSE);
        EXPECT_EQ(t.message(), "[No additional tag entry for 'helper' found]");
        EXPECT_EQ(cmd(back_from_tag_word, FALSE, 1), TRUE);
        EXPECT_EQ(cur(), start);
        EXPECT_EQ(dot_line(), "int main() { return helper(1); }");
        // one level of return only
        EXPECT_EQ(cmd(back_from_tag_word, FALSE, 1), TRUE);
        EXPECT_EQ(cur(), start);
        // a cut-short pattern
        t.set_text(S("LIM@IT\n"));
        // The entry for LIMIT ends after the blank, with no $ anchor, so it has to match the
        // beginning of "#define LIMIT 10" and not the whole line.
        ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE) << t.message();
        EXPECT_EQ(dot_line(), "#define LIMIT 10");
        EXPECT_EQ(dot_off(), 8);
    }
}

TEST_F(TagsTest, LineNumbersAndTheSameFile) {
    // One entry gives a line number and the other a pattern, both for the file the jump starts
    // from.
    d.put("tags", "far\tmain.c\t3;\"\tv\nnear\tmain.c\t/^int near;$/;\"\tv\n");
    visit("main.c", "int n@ear;\nint x;\nint far;\n");
    EXPECT_EQ(cmd(tag_word, FALSE, 1), TRUE);
    EXPECT_EQ(dot_line(), "int near;");
    t.set_text(S("int near;\nint x;\nfa@r();\nint far;\n"));
    ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE) << t.message();
    EXPECT_EQ(dot_line(), "fa" "r();");   // line 3 of the buffer now
    // back in the same file: dot and mark 0 change places
    t.set_text(S("int near;\nint x;\nint far;\ncall(fa@r);\n"));
    ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE);
    EXPECT_EQ(dot_line(), "int far;");
    EXPECT_EQ(cmd(back_from_tag_word, FALSE, 1), TRUE);
    EXPECT_EQ(dot_line(), "call(far);");
    EXPECT_EQ(dot_off(), 7);
}

TEST_F(TagsTest, BackAfterAFurtherEntryReturnsToWhereTheJumpStarted) {
    // two definitions of one name in one other file, as conditional code has
    d.put("tags", "dup\td.c\t/^int dup(void) { return 1; }$/\n"
                  "dup\td.c\t/^int dup(void) { return 2; }$/\n"
                  "one\tu.c\t/^int one;$/\n"
                  "one\tu.c\t/^long one;$/\n"
                  "two\tu.c\t/^int two;$/\n"
                  "two\td.c\t/^int two;$/\n");
    d.put("d.c", "#ifdef A\nint dup(void) { return 1; }\n#else\nint dup(void) { return 2; }\n#endif\n"
                 "int two;\n");
    visit("u.c", "int one;\nlong one;\nint use(void) { return d@up(); }\n");
    Buffer* start = cur();
    ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE) << t.message();
    ASSERT_EQ(cmd(re_tag_word, FALSE, 1), TRUE) << t.message();
    EXPECT_EQ(dot_line(), "int dup(void) { return 2; }");
    // The further entry must not replace the remembered start. If it did, this would land on the
    // first dup in d.c instead of in u.c.
    EXPECT_EQ(cmd(back_from_tag_word, FALSE, 1), TRUE);
    EXPECT_EQ(cur(), start) << t.message();
    EXPECT_EQ(dot_line(), "int use(void) { return dup(); }");

    // within the file itself: back to the start, not to the first entry
    t.set_text(S("int one;\nlong one;\nint use(void) { return o@ne; }\n"));
    ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE) << t.message();
    ASSERT_EQ(cmd(re_tag_word, FALSE, 1), TRUE) << t.message();
    EXPECT_EQ(dot_line(), "long one;");
    EXPECT_EQ(cmd(back_from_tag_word, FALSE, 1), TRUE);
    EXPECT_EQ(dot_line(), "int use(void) { return one; }");
    EXPECT_EQ(dot_off(), 24);   // where dot was, within the word

    // from the file itself on to another one: back to the start as well
    t.set_text(S("int two;\nint use(void) { return t@wo; }\n"));
    // The first entry for two is in u.c itself and the second in d.c, so the return has to cross
    // files although the first jump did not.
    ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE) << t.message();
    EXPECT_EQ(dot_line(), "int two;");
    ASSERT_EQ(cmd(re_tag_word, FALSE, 1), TRUE) << t.message();
    EXPECT_STREQ(cur()->file_name, d.file("d.c").c_str());
    EXPECT_EQ(cmd(back_from_tag_word, FALSE, 1), TRUE);
    EXPECT_EQ(cur(), start);
    EXPECT_EQ(dot_line(), "int use(void) { return two; }");
}

TEST_F(TagsTest, WordsPromptsAndNamesThatAreNotThere) {
    // help_me and helper both begin with help, which has no entry of its own. The name of 40
    // letters tests a long comparison.
    d.put("tags", std::string("help_me\tm.c\t/^help_me$/\nhelper\tm.c\t/^helper$/\n") +
                      std::string(40, 'L') + "\tm.c\t/^" + std::string(40, 'L') + " here$/\n");
    visit("m.c", "@ \nhelp_me\nhelper\n" + std::string(40, 'L') + " here\n");
    // on a blank: the word is asked for
    t.term().add_text("helper\r");
    ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE);
    EXPECT_EQ(dot_line(), "helper");
    // a name that only begins other names
    t.set_text(S("he@lp\n"));
    EXPECT_EQ(cmd(tag_word, FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[No tag entry for 'help' found]");
    // a name after every line of its class, and one without any
    for (std::string w : {"zzz", "Azz", "9lives"}) {
        t.set_text(S("@" + w + "\n"));
        EXPECT_EQ(cmd(tag_word, FALSE, 1), FALSE);
        EXPECT_EQ(t.message(), "[No tag entry for '" + w + "' found]");
    }
    // The lookup before this one found nothing, so there is no entry to go on from.
    EXPECT_EQ(cmd(re_tag_word, FALSE, 1), FALSE);
    // a long name is compared whole
    t.set_text(S("@" + std::string(40, 'L') + "\n" + std::string(40, 'L') + " here\n"));
    ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE) << t.message();
    EXPECT_EQ(dot_line(), std::string(40, 'L') + " here");
    EXPECT_EQ(dot_off(), 0);
}

TEST_F(TagsTest, NoTagsFileAndRestriction) {
    visit("m.c", "wo@rd\n");
    EXPECT_EQ(cmd(tag_word, FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[Sorry, can't find any 'tags']");
    EXPECT_EQ(cmd(re_tag_word, FALSE, 1), FALSE);
    // Going back succeeds even though no jump has been made. Callers cannot tell from TRUE that
    // dot moved.
    EXPECT_EQ(cmd(back_from_tag_word, FALSE, 1), TRUE);
    t.editor().loop.restricted_mode = true;
    // All three are refused in restricted mode, even the way back, which returned TRUE just
    // before.
    for (CommandFn fn : {tag_word, re_tag_word, back_from_tag_word}) {
        EXPECT_EQ(cmd(fn, FALSE, 1), FALSE);
        EXPECT_EQ(t.message(), "[That command is RESTRICTED]");
    }
}

TEST_F(TagsTest, EachDirectoryHasItsOwnTagsFileIndexedOnce) {
    d.put("a/tags", "fa\tx.c\t/^int fa;$/\n");
    d.put("a/x.c", "int fa;\n");
    d.put("b/tags", "fb\ty.c\t/^int fb;$/\n");
    d.put("b/y.c", "int fb;\n");
    visit("a/ma.c", "f@a\n");
    ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE) << t.message();
    EXPECT_STREQ(cur()->file_name, d.file("a/x.c").c_str());
    visit("b/mb.c", "f@b fa\n");
    ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE) << t.message();
    EXPECT_STREQ(cur()->file_name, d.file("b/y.c").c_str());
    // b's tags file does not know a's names
    visit("b/nb.c", "f@a\n");
    // The index of a's file is already in memory, but the lookup goes by the directory of the
    // current buffer's file.
    EXPECT_EQ(cmd(tag_word, FALSE, 1), FALSE);
    visit("a/na.c", "f@a\n");
    ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE);
    int records = 0;
    for (TagsFile* tf = t.editor().files.tags.tag_files; tf; tf = tf->link) ++records;
    // Four lookups from four files in two directories leave two records, so returning to a did not
    // add a third.
    EXPECT_EQ(records, 2);
}

TEST_F(TagsTest, JumpLeavesSearchPatternAndModesAlone) {
    d.put("tags", "x\tm.c\t/^int x;$/\n");
    visit("m.c", "call(@x);\nint x;\n");
    std::snprintf(t.editor().search.search_pattern, sizeof t.editor().search.search_pattern, "%s",
                  "mine");
    // MAGIC is set beforehand, so a jump that cleared it for its own search, or left EXACT on,
    // would show in the check below.
    cur()->modes |= MAGIC;
    ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE);
    EXPECT_STREQ(t.editor().search.search_pattern, "mine");
    EXPECT_EQ(cur()->modes & (MAGIC | EXACT), MAGIC);
}

TEST_F(TagsTest, ChangedTagsFileIsIndexedAgain) {
    d.put("tags", "a\tm.c\t/^int a;$/\n");
    visit("m.c", "@b\nint a;\nint b;\n");
    // This failing lookup matters: it indexes the short file, so a stale index would go on denying
    // b after the file is replaced.
    EXPECT_EQ(cmd(tag_word, FALSE, 1), FALSE);
    // replaced, as generators do, by a longer file
    d.put("tags.new", "a\tm.c\t/^int a;$/\nb\tm.c\t/^int b;$/\n");
    ASSERT_EQ(rename(d.file("tags.new").c_str(), d.file("tags").c_str()), 0);
    t.set_text(S("@b\nint a;\nint b;\n"));
    ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE) << t.message();
    EXPECT_EQ(dot_line(), "int b;");
}

TEST_F(TagsTest, MalformedAndHostileTagsFiles) {
    std::string binary;
    // 131 is odd, so the 4096 bytes hold each of the 256 values 16 times, null and line feed
    // included. Each byte is 131 more than the one before, modulo 256, so a line feed (10) is
    // followed by 141 and no line begins with w.
    for (int i = 0; i < 4096; ++i) binary += (char)(i * 131 % 256);
    struct Case {
        std::string tags;
        // Empty when the jump should succeed. "No tag entry" means the name was not found; "Failed
        // to tag" means it was found but its entry led nowhere.
        std::string message;
    } cases[] = {
        {"", "[No tag entry for 'w' found]"},
        {binary, "[No tag entry for 'w' found]"},
        {"w\tm.c\t/^\n", "[Failed to tag 'w']"},
        {"w\tm.c\n", "[Failed to tag 'w']"},
        {"w\tm.c\t/^not in the file$/\n", "[Failed to tag 'w']"},
        {"w\tm.c\t9999;\"\n", "[Failed to tag 'w']"},
        {"w\tgone.c\t/^w$/\n", "[Failed to tag 'w': no file " + d.file("gone.c") + "]"},
        // a name another user wrote: shown, never sent to the terminal
        {"w\t\x1b]0;x\x07\x1b[2J.c\t/^w$/\n",
         "[Failed to tag 'w': no file " + d.file("^[]0;x^G^[[2J.c") + "]"},
        {"w\t" + std::string(300, 'f') + "\t/^w$/\n", "[Failed to tag 'w']"},
        {"v\tm.c\t/^" + std::string(100000, 'v') + "$/\nw\tm.c\t/^w$/\n", ""},
        {"w\tm.c\t/^w$/", ""},   // no line feed at the end
        {std::string(100000, 'w') + "\nw\tm.c\t/^w$/\n", ""},
    };
    for (const Case& c : cases) {
        tags_free_all();
        d.put("tags", c.tags);
        visit("m.c", "@w\n");
        int s = cmd(tag_word, FALSE, 1);
        // Some of the tags texts run to 100,000 bytes, so a failure prints just the first 40.
        EXPECT_EQ(s, c.message.empty() ? TRUE : FALSE) << c.tags.substr(0, 40);
        if (!c.message.empty()) {
            EXPECT_EQ(t.message(), c.message) << c.tags.substr(0, 40);
        }
        // Whatever the tags file holds, the source on disk keeps its bytes.
        EXPECT_EQ(d.get("m.c"), "w\n");
    }
}

TEST_F(TagsTest, ATagsFileThatIsNoPlainFileIsNoneAndNeverWaitedOn) {
    // a FIFO would wait for a writer for ever, with the abort key unheard
    ASSERT_EQ(mkfifo(d.file("tags").c_str(), 0644), 0);
    visit("m.c", "@w\nint w;\n");
    alarm(20);   // a wait ends the test instead of hanging it
    EXPECT_EQ(cmd(tag_word, FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[Sorry, can't find any 'tags']");
    mkdir(d.file("sub").c_str(), 0755);
    // A directory named tags can be opened for reading on Linux, so it is tested apart from the
    // FIFO.
    mkdir(d.file("sub/tags").c_str(), 0755);
    visit("sub/n.c", "@w\nint w;\n");
    EXPECT_EQ(cmd(tag_word, FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[Sorry, can't find any 'tags']");

    // a tags file replaced by a FIFO after it was indexed
    tags_free_all();
    // Opening a FIFO to write waits for a reader, so it is removed before a plain file is put at
    // its name.
    unlink(d.file("tags").c_str());
    d.put("tags", "w\tm.c\t/^int w;$/\n");
    visit("m.c", "@w\nint w;\n");
    ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE) << t.message();
    unlink(d.file("tags").c_str());
    ASSERT_EQ(mkfifo(d.file("tags").c_str(), 0644), 0);
    t.set_text(S("@w\nint w;\n"));
    // Nothing writes to the FIFO, so success here means the lookup was answered from what was
    // taken in before the swap.
    EXPECT_EQ(cmd(tag_word, FALSE, 1), TRUE) << t.message();
    // The alarm belongs to the whole process, and left running it would end a later test.
    alarm(0);
}

// Lines "name<i>" for 1,000,000 names, in byte order unless shuffled.
void write_big_tags(const std::string& path, bool sorted_header_zero) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The header goes with the shuffled names. The file in order has no header at all.
    if (sorted_header_zero) std::fputs("!_TAG_FILE_SORTED\t0\t/0=unsorted/\n", f);
    for (int i = 0; i < 1000000; ++i) {
        // names of equal width sort as their numbers do
        int k = sorted_header_zero ? (int)((i * 7919LL) % 1000000) : i;
        std::fprintf(f, "name%07d\tm.c\t/^int name%07d;$/;\"\tv\n", k, k);
    }
    std::fclose(f);
}

TEST_F(TagsTest, MillionEntriesSortedOrNot) {
    for (bool unsorted : {false, true}) {
        tags_free_all();
        write_big_tags(d.file("tags"), unsorted);
        visit("m.c", "@name0765432\nint name0000000;\nint name0765432;\nint name0999999;\n");
        ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE) << t.message();
        EXPECT_EQ(dot_line(), "int name0765432;");
        // The least and the greatest name, where a search by halves is most easily off by one.
        for (std::string w : {"name0000000", "name0999999"}) {
            t.set_text(S("@" + w + "\nint name0000000;\nint name0999999;\n"));
            ASSERT_EQ(cmd(tag_word, FALSE, 1), TRUE) << w;
            EXPECT_EQ(dot_line(), "int " + w + ";");
        }
        // Sorts after each name in the file, so the search has to stop at the end.
        t.set_text(S("@name1000000\n"));
        EXPECT_EQ(cmd(tag_word, FALSE, 1), FALSE);
        TagsFile* tf = t.editor().files.tags.cur_tags;
        // The file in order counts as sorted without a header saying so.
        EXPECT_EQ(tf->sorted, !unsorted);
    }
}

}  // namespace
