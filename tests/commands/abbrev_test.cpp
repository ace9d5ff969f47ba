// Abbreviations: the table, expansion while typing, and the commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/abbrev.h"
#include "core/commands.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "macro/cmdline.h"
#include "macro/procs.h"
#include "support/harness.h"
#include "text/buffer.h"

namespace {


// An editor whose buffer is in ABBREV mode, with a few abbreviations.
struct AbbrevEditor : TestEditor {
    AbbrevEditor() {
        // The base class is built before this body runs, so ed already refers to this test's
        // editor.
        ed->cur_buffer->modes |= ABBREV;
        add_abbreviation("ab", "alpha beta");
        add_abbreviation("x", "ex");
    }
};

TEST(AbbrevTable, AddFindReplaceRemove) {
    TestEditor t;
    EXPECT_EQ(find_abbreviation("a"), nullptr);
    EXPECT_EQ(add_abbreviation("a", "one"), TRUE);
    EXPECT_STREQ(find_abbreviation("a"), "one");
    // Adding a name that is there replaces its expansion and reports TRUE like a first add. Only
    // removal tells a known name from an unknown one.
    EXPECT_EQ(add_abbreviation("a", "two"), TRUE);
    EXPECT_STREQ(find_abbreviation("a"), "two");
    EXPECT_EQ(remove_abbreviation("a"), TRUE);
    EXPECT_EQ(remove_abbreviation("a"), FALSE);
    EXPECT_EQ(find_abbreviation("a"), nullptr);

    // names are cut to 32 characters
    std::string longname(40, 'n');
    EXPECT_EQ(add_abbreviation(longname.c_str(), "long"), TRUE);
    // The 40-character name was stored as its first 32, so a lookup by those 32 finds it.
    EXPECT_STREQ(find_abbreviation(std::string(32, 'n').c_str()), "long");
    EXPECT_STREQ(ed->abbrev.abbrev_list->name, std::string(32, 'n').c_str());
}

TEST(AbbrevTable, OutOfMemoryKeepsTheOldExpansion) {
    TestEditor t;
    add_abbreviation("a", "old");
    // Makes the next allocation fail. The replacement has to get its memory before the old
    // expansion is given up, or a failure would leave "a" with neither.
    ed->mem.fail_count = 1;
    EXPECT_EQ(add_abbreviation("a", "new"), FALSE);
    EXPECT_EQ(t.message(), "%Out of memory");
    EXPECT_STREQ(find_abbreviation("a"), "old");

    // define-abbrevs stops and says it failed
    Buffer* src = buffer_find("src", true, 0);
    ASSERT_NE(src, nullptr);
    t.set_text(src, "k\nv\n");
    // Queues the answer to the prompt for a buffer name that define_abbrevs() is about to show.
    t.keys("src^M");
    ed->mem.fail_count = 1;
    EXPECT_EQ(define_abbrevs(FALSE, 1), FALSE);
    EXPECT_EQ(find_abbreviation("k"), nullptr);
}

TEST(AbbrevTable, KeptInByteOrder) {
    TestEditor t;
    // Bytes compare as unsigned: 0xE9 taken as a signed char would be negative and come before
    // "Z". Capitals sort before small letters, and "b" comes before the longer "bb".
    for (const char* n : {"m", "b", "\xe9t", "Z", "bb", "a"}) add_abbreviation(n, n);
    std::string order;
    for (Abbrev* ap = ed->abbrev.abbrev_list; ap; ap = ap->next) order += std::string(ap->name) + ",";
    EXPECT_EQ(order, "Z,a,b,bb,m,\xe9t,");
}

TEST(AbbrevTyping, ExpandsWhenTheWordEnds) {
    struct C {
        const char* keys;
        const char* out;
    };
    for (const C& c : std::vector<C>{
             {"ab ", "alpha beta @\n"},
             {"ab.", "alpha beta.@\n"},
             {"ab^B", "alpha bet@a\n"},  // a bound key expands before it runs
             {"xab ", "xab @\n"},        // the whole typed word is compared
             {"ab", "ab@\n"},            // not yet ended
             {"ab^Mx ", "alpha beta\nex @\n"},
         }) {
        // A fresh editor for each row, so a word left unfinished, as in the row that types only
        // "ab", cannot run into the next.
        AbbrevEditor t;
        t.type(c.keys);
        EXPECT_EQ(t.text(), S(c.out)) << c.keys;
    }
}

TEST(AbbrevTyping, LettersOfEveryScriptContinueAWordAndOtherCharactersEndIt) {
    struct C {
        const char* keys;
        const char* out;
    };
    // Whether a word goes on is decided by the whole UTF-8 character, not by its single bytes. The
    // literal "\xce\xb1" "ab " is in two pieces because a and b are hex digits and would otherwise
    // be read as part of the escape.
    for (const C& c : std::vector<C>{
             {"ab\xe2\x80\xa6", "alpha beta\xe2\x80\xa6@\n"},    // an ellipsis ends the word
             {"ab\xc2\xbb", "alpha beta\xc2\xbb@\n"},            // so does a guillemet
             {"ab\xc3\xa9 ", "ab\xc3\xa9 @\n"},                  // a letter is part of it
             {"\xce\xb1" "ab ", "\xce\xb1" "ab @\n"},              // before it too
         }) {
        AbbrevEditor t;
        t.editor().set.utf8 = true;
        t.type(c.keys);
        EXPECT_EQ(t.text(), S(c.out)) << c.keys;
    }
}

TEST(AbbrevTyping, QuickExpandsAtOnce) {
    AbbrevEditor t;
    ed->set.abquick = TRUE;
    // Quick mode compares the whole typed word too: at the "b" the word is "zab", which is no
    // abbreviation.
    t.type("zab");
    EXPECT_EQ(t.text(), S("zab@\n"));
    // The space ends "zab", so "ab" is a word by itself and expands at its last letter, with
    // nothing typed after it.
    t.type(" ab");
    EXPECT_EQ(t.text(), S("zab alpha beta@\n"));
    t.type("c");
    EXPECT_EQ(t.text(), S("zab alpha betac@\n"));
}

TEST(AbbrevTyping, OnlyInAbbrevMode) {
    TestEditor t;
    add_abbreviation("ab", "alpha");
    t.type("ab ");
    EXPECT_EQ(t.text(), S("ab @\n"));
    EXPECT_EQ(ed->abbrev.typed_len, 0);
}

TEST(AbbrevTyping, ViewModeExpandsNothingAndKeepsTheWord) {
    AbbrevEditor t;
    t.type("ab");
    ed->cur_buffer->modes |= VIEW;
    // Called directly, because in VIEW mode a typed character would be refused. The word is kept,
    // unlike in the test below where it no longer matches the text.
    expand_typed_word();
    EXPECT_EQ(t.text(), S("ab@\n"));
    EXPECT_STREQ(ed->abbrev.typed_word, "ab");
}

TEST(AbbrevTyping, KeepsTheLast127Characters) {
    AbbrevEditor t;
    // 130 characters go into room for 127, so the oldest three fall out and the kept word starts
    // at i = 3, a "d".
    for (int i = 0; i < 130; ++i) note_typed_char((unsigned char)('a' + i % 26));
    ASSERT_EQ(ed->abbrev.typed_len, 127);
    std::string want;
    for (int i = 3; i < 130; ++i) want += (char)('a' + i % 26);
    EXPECT_EQ(ed->abbrev.typed_word, want);
}

TEST(AbbrevTyping, BellAfterExpansion) {
    AbbrevEditor t;
    ed->set.abbell = TRUE;
    t.type("x ");
    EXPECT_EQ(t.text(), S("ex @\n"));
    EXPECT_EQ(t.term().beeps(), 1);
}

TEST(AbbrevTyping, NothingDeletedWhenTheWordIsNoLongerBeforeTheDot) {
    AbbrevEditor t;
    // The typed word is "ab", but what stands before the dot is "q". Deleting two characters
    // backwards here would destroy other text, so nothing is expanded and the word is forgotten.
    t.set_text(S("q@ab\n"));
    note_typed_char('a');
    note_typed_char('b');
    expand_typed_word();
    EXPECT_EQ(t.text(), S("q@ab\n"));
    EXPECT_EQ(ed->abbrev.typed_len, 0);
}

int wrap_calls = 0;
// Takes the place of the wrap command. It only counts and changes no text, so the result shows the
// expansion alone.
int count_wrap(int, int) {
    ++wrap_calls;
    return TRUE;
}

TEST(AbbrevTyping, ExpansionSpacesRunTheWrapHookPastTheFillColumn) {
    AbbrevEditor t;
    add_abbreviation("w", "one two three");
    ed->loop.hooks[HOOK_WRAP].kind = BIND_COMMAND;
    ed->loop.hooks[HOOK_WRAP].fn = count_wrap;
    ed->cur_buffer->modes |= WRAP;
    ed->set.fillcol = 4;
    t.set_text(S("@\n"));
    // note_typed_char() only records the character. The text gets its "w" separately, so that word
    // and text agree without going through the key loop.
    note_typed_char('w');
    t.set_text(S("w@\n"));
    // Cleared just before the expansion, so that only its own hook calls are counted.
    wrap_calls = 0;
    expand_typed_word();
    EXPECT_EQ(t.text(), S("one two three@\n"));
    EXPECT_EQ(wrap_calls, 1);  // the space at column 7; the one at column 3 is inside
}

TEST(AbbrevCommands, AddAndDelete) {
    TestEditor t;
    t.keys("hi^Mhello there^M");
    EXPECT_EQ(add_abbrev(FALSE, 1), TRUE);
    EXPECT_STREQ(find_abbreviation("hi"), "hello there");

    // With an argument only the name is asked for, so one answer is queued.
    t.keys("num^M");
    EXPECT_EQ(add_abbrev(TRUE, -42), TRUE);  // the argument is the expansion
    EXPECT_STREQ(find_abbreviation("num"), "-42");

    t.keys("e^M^M");
    EXPECT_EQ(add_abbrev(FALSE, 1), TRUE);  // an empty value
    EXPECT_STREQ(find_abbreviation("e"), "");

    // ^G at the second prompt gives up the whole command: the name already entered is not added
    // with an empty expansion.
    t.keys("q^M^G");
    EXPECT_EQ(add_abbrev(FALSE, 1), ABORTED);
    EXPECT_EQ(find_abbreviation("q"), nullptr);

    t.keys("^M");
    EXPECT_EQ(add_abbrev(FALSE, 1), FALSE);  // no name

    t.keys("hi^M");
    EXPECT_EQ(delete_abbrev(FALSE, 1), TRUE);
    EXPECT_EQ(find_abbreviation("hi"), nullptr);
    t.keys("hi^M");
    EXPECT_EQ(delete_abbrev(FALSE, 1), FALSE);

    EXPECT_EQ(kill_abbrevs(FALSE, 1), TRUE);
    EXPECT_EQ(ed->abbrev.abbrev_list, nullptr);
}

TEST(AbbrevCommands, DescribeListsInOrder) {
    TestEditor t;
    add_abbreviation("zz", "last");
    add_abbreviation("aa", "first");
    // Both limits of the list line are tried. Names are padded to 20 columns, so one of 25 runs
    // straight into its expansion, and the line is cut at 127 characters: 25 of the name and 102
    // of the 200.
    add_abbreviation(std::string(25, 'm').c_str(), std::string(200, 'x').c_str());
    ed->set.popwait = FALSE;
    EXPECT_EQ(describe_abbrevs(FALSE, 1), TRUE);
    Buffer* bp = buffer_find("Abbreviation list", false, 0);
    ASSERT_NE(bp, nullptr);
    EXPECT_TRUE(bp->buf_flags & B_INVISIBLE);
    std::string longline = std::string(25, 'm') + std::string(102, 'x');
    std::string want = "aa                  first\n" + longline + "\nzz                  last\n";
    EXPECT_EQ(t.text_of(bp).substr(0, want.size()), want);  // the pager may add its end line
}

TEST(AbbrevCommands, InsertThenDefineRestores) {
    TestEditor t;
    add_abbreviation("b", "bee");
    add_abbreviation("a", std::string(40, 'y').c_str());
    t.set_text(S("keep\n@"));
    EXPECT_EQ(insert_abbrevs(FALSE, 1), TRUE);
    // Each abbreviation becomes two lines, name then expansion, in table order: "a" comes first
    // although "b" was added first.
    EXPECT_EQ(t.text(false), "keep\na\n" + std::string(40, 'y') + "\nb\nbee\n");
    std::string longest(127, 'z');
    EXPECT_TRUE(ed->cur_buffer->buf_flags & B_CHANGED);

    // define from another buffer holding those lines (and an odd last line)
    Buffer* src = buffer_find("src", true, 0);
    ASSERT_NE(src, nullptr);
    // The expansion of "c" has 127 + 2 = 129 characters and loses the last two. "lonely" has no
    // line after it to be its expansion, so it is not defined.
    t.set_text(src, "a\n" + std::string(40, 'y') + "\nb\nbee\nc\n" + longest + "zz\nlonely\n");
    // Empties the table, so whatever is found afterwards came from src.
    kill_abbrevs(FALSE, 1);
    t.keys("src^M");
    EXPECT_EQ(define_abbrevs(FALSE, 1), TRUE);
    // expansions come back whole, up to the 127 characters add-abbrev takes
    EXPECT_STREQ(find_abbreviation("a"), std::string(40, 'y').c_str());
    EXPECT_STREQ(find_abbreviation("c"), longest.c_str());
    EXPECT_STREQ(find_abbreviation("b"), "bee");
    EXPECT_EQ(find_abbreviation("lonely"), nullptr);
}

TEST(AbbrevCommands, DefineOffersTheNextVisibleBuffer) {
    TestEditor t;
    Buffer* src = buffer_find("zbuf", true, 0);
    ASSERT_NE(src, nullptr);
    t.set_text(src, "k\nv\n");
    t.keys("^M");  // take the default
    EXPECT_EQ(define_abbrevs(FALSE, 1), TRUE);
    EXPECT_STREQ(find_abbreviation("k"), "v");

    // The name of a buffer that does not exist ends the command; the prompt does not create one.
    t.keys("nosuch^M");
    EXPECT_EQ(define_abbrevs(FALSE, 1), ABORTED);
}

TEST(AbbrevCommands, InsertRefusedInView) {
    TestEditor t;
    add_abbreviation("a", "b");
    ed->cur_buffer->modes |= VIEW;
    EXPECT_EQ(insert_abbrevs(FALSE, 1), FALSE);
    EXPECT_EQ(t.text(false), "");
}

// ---- end to end: ABBREV turned on by its command ------------------------------------

struct UserEditor : TestEditor {
    UserEditor() {
        type("M-xadd-mode^Mabbrev^MM-xadd-abbrev^Mteh^Mthe^M");
        // EXPECT and not ASSERT, because a fatal check returns from its function and Google Test
        // does not allow that in a constructor.
        EXPECT_EQ(ed->cur_buffer->modes, ABBREV);
        EXPECT_STREQ(find_abbreviation("teh"), "the");
    }
};

TEST(AbbrevEndToEnd, TypedWordsExpand) {
    UserEditor t;
    t.type("teh teh.");
    EXPECT_EQ(t.text(), S("the the.@\n"));
    // a motion key expands before it moves
    t.type(" teh^A");
    EXPECT_EQ(t.text(), S("@the the. the\n"));
}

TEST(AbbrevEndToEnd, CharactersNeverInsertedAreNotPartOfTheWord) {
    struct C {
        const char* start;
        const char* keys;
        const char* out;
    };
    // In the second row the text already reads "teh" before the dot, so had the refused keys been
    // recorded, the last space would expand it. ^U alone stands for 4, giving "te" and four h's,
    // which is no abbreviation, while ^U1 gives "teh". After M-1 or ^B^F the word starts again and
    // holds only "h".
    for (const C& c : std::vector<C>{
             // typed in VIEW: refused, so nothing to expand after VIEW goes
             {"xyz@\n", "M-xadd-mode^Mview^Mteh M-xdelete-mode^Mview^M ", "xyz @\n"},
             {"teh@\n", "M-xadd-mode^Mview^MtehM-xdelete-mode^Mview^M ", "teh @\n"},
             // a count of 0 inserts nothing
             {"teh@\n", "M-0tM-0eM-0h ", "teh @\n"},
             // typed with a count: all of it is in the word
             {"@\n", "te^Uh ", "tehhhh @\n"},
             {"@\n", "te^U1h ", "the @\n"},
             // a bound key, the meta prefix included, ends the word
             {"@\n", "teM-1h ", "teh @\n"},
             {"@\n", "te^B^Fh ", "teh @\n"},
         }) {
        UserEditor t;
        t.set_text(S(c.start));
        t.type(c.keys);
        EXPECT_EQ(t.text(), S(c.out)) << c.keys;
    }
}

TEST(AbbrevEndToEnd, SettingsAndTheFunction) {
    UserEditor t;
    ASSERT_EQ(run_command_line("set $abquick TRUE"), TRUE);
    ASSERT_EQ(run_command_line("set $abbell TRUE"), TRUE);
    t.type("teh");
    EXPECT_EQ(t.text(), S("the@\n"));
    EXPECT_EQ(t.term().beeps(), 1);
    // &abbrev gives the expansion as a string, here joined to "<" and inserted behind the "the"
    // already there.
    ASSERT_EQ(run_command_line("insert-string &cat \"<\" &abbrev teh"), TRUE);
    EXPECT_EQ(t.text(), S("the<the@\n"));
    // in WRAP mode an expansion wraps like typed text
    t.set_text(S("@\n"));
    ASSERT_EQ(run_command_line("set $abquick FALSE"), TRUE);
    t.type("M-xadd-mode^Mwrap^MM-xadd-abbrev^Mlong^Mone two three four five^M");
    ASSERT_EQ(run_command_line("set $fillcol 10"), TRUE);
    t.type("long ");
    // "one two three" is 13 columns wide, past the fill column of 10, so "three" moves down.
    // "three four" is exactly 10 and stays together, and "five" moves down in its turn.
    EXPECT_EQ(t.text(), S("one two\nthree four\nfive @\n"));
}

TEST(AbbrevEndToEnd, SavedWithInsertAbbrevsAndReadBackFromAStartupFile) {
    char dir[] = "/tmp/ormle-abbrevs-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string file = std::string(dir) + "/abbrevs.txt";
    std::string rc = std::string(dir) + "/abbrevs.cmd";
    std::string longest(127, 'q');
    {
        // The block ends this editor before the next one starts, so the second can know the
        // abbreviations only from the file.
        UserEditor t;
        add_abbreviation("long", longest.c_str());
        add_abbreviation("sp", "with spaces");
        t.type("M-xdelete-mode^Mabbrev^MM-xinsert-abbrevs^M");
        ASSERT_EQ(run_command_line(("write-file \"" + file + "\"").c_str()), TRUE) << t.message();
    }
    {
        std::FILE* f = std::fopen(rc.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The file is opened by its full path, but define-abbrevs takes a buffer name, which is
        // the last part of that path.
        std::fprintf(f, "find-file \"%s\"\ndefine-abbrevs \"abbrevs.txt\"\n", file.c_str());
        std::fclose(f);
        TestEditor t;
        ASSERT_EQ(run_command_file(rc.c_str()), TRUE) << t.message();
        EXPECT_STREQ(find_abbreviation("teh"), "the");
        EXPECT_STREQ(find_abbreviation("long"), longest.c_str());
        EXPECT_STREQ(find_abbreviation("sp"), "with spaces");
        t.type("^X^B");
        t.type("M-xadd-mode^Mabbrev^Msp teh ");
        EXPECT_NE(t.text().find("with spaces the "), std::string::npos) << t.text();
    }
    // The files go first, since rmdir() removes only an empty directory.
    std::remove(file.c_str());
    std::remove(rc.c_str());
    rmdir(dir);
}

}  // namespace
