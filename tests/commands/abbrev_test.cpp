// Abbreviations: the table, expansion while typing, and the commands.
#include <gtest/gtest.h>

#include <cstring>

#include "commands/abbrev.h"
#include "core/commands.h"
#include "core/loop.h"
#include "support/harness.h"
#include "text/buffer.h"

namespace {


// An editor whose buffer is in ABBREV mode, with a few abbreviations.
struct AbbrevEditor : TestEditor {
    AbbrevEditor() {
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
    EXPECT_EQ(add_abbreviation("a", "two"), TRUE);
    EXPECT_STREQ(find_abbreviation("a"), "two");
    EXPECT_EQ(remove_abbreviation("a"), TRUE);
    EXPECT_EQ(remove_abbreviation("a"), FALSE);
    EXPECT_EQ(find_abbreviation("a"), nullptr);

    // names are cut to 32 characters
    std::string longname(40, 'n');
    EXPECT_EQ(add_abbreviation(longname.c_str(), "long"), TRUE);
    EXPECT_STREQ(find_abbreviation(std::string(32, 'n').c_str()), "long");
    EXPECT_STREQ(ed->abbrev.abbrev_list->name, std::string(32, 'n').c_str());
}

TEST(AbbrevTable, OutOfMemoryKeepsTheOldExpansion) {
    TestEditor t;
    add_abbreviation("a", "old");
    ed->mem.fail_count = 1;
    EXPECT_EQ(add_abbreviation("a", "new"), FALSE);
    EXPECT_EQ(t.message(), "%Out of memory");
    EXPECT_STREQ(find_abbreviation("a"), "old");

    // define-abbrevs stops and says it failed
    Buffer* src = buffer_find("src", true, 0);
    ASSERT_NE(src, nullptr);
    t.set_text(src, "k\nv\n");
    t.keys("src^M");
    ed->mem.fail_count = 1;
    EXPECT_EQ(define_abbrevs(FALSE, 1), FALSE);
    EXPECT_EQ(find_abbreviation("k"), nullptr);
}

TEST(AbbrevTable, KeptInByteOrder) {
    TestEditor t;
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
        AbbrevEditor t;
        t.type(c.keys);
        EXPECT_EQ(t.text(), S(c.out)) << c.keys;
    }
}

TEST(AbbrevTyping, QuickExpandsAtOnce) {
    AbbrevEditor t;
    ed->set.abquick = TRUE;
    t.type("zab");
    EXPECT_EQ(t.text(), S("zab@\n"));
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
    abbrev_offer();
    EXPECT_EQ(t.text(), S("ab@\n"));
    EXPECT_STREQ(ed->abbrev.typed_word, "ab");
}

TEST(AbbrevTyping, KeepsTheLast127Characters) {
    AbbrevEditor t;
    for (int i = 0; i < 130; ++i) abbrev_add_char((unsigned char)('a' + i % 26));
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
    t.set_text(S("q@ab\n"));
    abbrev_add_char('a');
    abbrev_add_char('b');
    abbrev_offer();
    EXPECT_EQ(t.text(), S("q@ab\n"));
    EXPECT_EQ(ed->abbrev.typed_len, 0);
}

int wrap_calls = 0;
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
    abbrev_add_char('w');
    t.set_text(S("w@\n"));
    wrap_calls = 0;
    abbrev_offer();
    EXPECT_EQ(t.text(), S("one two three@\n"));
    EXPECT_EQ(wrap_calls, 1);  // the space at column 7; the one at column 3 is inside
}

TEST(AbbrevCommands, AddAndDelete) {
    TestEditor t;
    t.keys("hi^Mhello there^M");
    EXPECT_EQ(add_abbrev(FALSE, 1), TRUE);
    EXPECT_STREQ(find_abbreviation("hi"), "hello there");

    t.keys("num^M");
    EXPECT_EQ(add_abbrev(TRUE, -42), TRUE);  // the argument is the expansion
    EXPECT_STREQ(find_abbreviation("num"), "-42");

    t.keys("e^M^M");
    EXPECT_EQ(add_abbrev(FALSE, 1), TRUE);  // an empty value
    EXPECT_STREQ(find_abbreviation("e"), "");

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
    EXPECT_EQ(t.text(false), "keep\na\n" + std::string(40, 'y') + "\nb\nbee\n");
    EXPECT_TRUE(ed->cur_buffer->buf_flags & B_CHANGED);

    // define from another buffer holding those lines (and an odd last line)
    Buffer* src = buffer_find("src", true, 0);
    ASSERT_NE(src, nullptr);
    t.set_text(src, "a\n" + std::string(40, 'y') + "\nb\nbee\nlonely\n");
    kill_abbrevs(FALSE, 1);
    t.keys("src^M");
    EXPECT_EQ(define_abbrevs(FALSE, 1), TRUE);
    EXPECT_STREQ(find_abbreviation("a"), std::string(32, 'y').c_str());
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

}  // namespace
