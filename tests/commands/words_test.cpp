// Word motion, the case of words, deleting words and counting words.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "text/charclass.h"
#include "core/commands.h"
#include "support/harness.h"
#include "text/killring.h"
#include "text/line.h"
#include "text/undo.h"

namespace {



// One table row: fn runs on the text in with argument flag f and count n, then its status, the
// text and optionally the kill are compared. The @ in both texts is the place of dot. Rows without
// an argument use FALSE and 1.
struct Case {
    const char* name;
    const char* in;
    CommandFn fn;
    int f, n;
    int status;
    const char* out;
    // nullptr leaves the kill unchecked, while "" demands that it be empty.
    const char* kill = nullptr;  // the current kill buffer afterwards, "\r" for line ends
};

// Copies the kill buffer that kill_index selects through a fixed 512-byte array, so it suits the
// short kills of these tables. The array becomes a std::string on return and does not outlive the
// call.
std::string kill_contents() {
    char buf[512];
    kill_text(ed->kill.kill_index, buf, sizeof buf);
    return buf;
}

// Each row gets a new TestEditor, so one row's kill or command flags cannot reach the next. The
// checks are EXPECT rather than ASSERT: a failing row is reported by its name and the rest still
// run.
void run_cases(const std::vector<Case>& cases, const std::function<void()>& setup = {}) {
    for (const Case& c : cases) {
        TestEditor t;
        // An empty std::function tests false and would throw if called. The setup runs once the
        // editor exists and before the text is loaded.
        if (setup) setup();
        t.set_text(S(c.in));
        EXPECT_EQ(cmd(c.fn, c.f, c.n), c.status) << c.name;
        EXPECT_EQ(t.text(), S(c.out)) << c.name;
        if (c.kill) {
            EXPECT_EQ(kill_contents(), c.kill) << c.name;
        }
    }
}

}  // namespace

// ---- motion ---------------------------------------------------------------------------

TEST(WordMotion, NextPreviousAndEnd) {
    // FALSE does not mean that dot stayed put: running out of words leaves it at the end of the
    // buffer. Going back two from "foo bar@" does reach foo, yet the status is FALSE because that
    // word starts the buffer.
    run_cases({
        {"next from the middle of a word", "fo@o bar\n", next_word, FALSE, 1, TRUE, "foo @bar\n"},
        {"next two", "@a b c\n", next_word, TRUE, 2, TRUE, "a b @c\n"},
        {"next over a line end", "foo@\n  bar\n", next_word, FALSE, 1, TRUE, "foo\n  @bar\n"},
        {"next past the last word", "a @bc\n", next_word, FALSE, 1, FALSE, "a bc\n@"},
        {"next negative goes back", "a b@c\n", next_word, TRUE, -1, TRUE, "a @bc\n"},
        {"next zero stays", "a@ b\n", next_word, TRUE, 0, TRUE, "a@ b\n"},
        {"underscore and digits belong to a word", "@foo_bar2 x\n", next_word, FALSE, 1, TRUE, "foo_bar2 @x\n"},
        {"previous from inside a word", "foo ba@r\n", previous_word, FALSE, 1, TRUE, "foo @bar\n"},
        {"previous from after a word", "foo bar@\n", previous_word, FALSE, 1, TRUE, "foo @bar\n"},
        {"previous over a line end", "x foo\n@  bar\n", previous_word, FALSE, 1, TRUE, "x @foo\n  bar\n"},
        {"previous to a word at the buffer start", "foo bar@\n", previous_word, TRUE, 2, FALSE, "@foo bar\n"},
        {"previous at the buffer start", "@foo\n", previous_word, FALSE, 1, FALSE, "@foo\n"},
        {"previous negative goes forward", "@a b\n", previous_word, TRUE, -1, TRUE, "a @b\n"},
        {"end from the middle of a word", "fo@o bar\n", end_of_word, FALSE, 1, TRUE, "foo@ bar\n"},
        {"end from a word's end", "foo@ bar\n", end_of_word, FALSE, 1, TRUE, "foo bar@\n"},
        {"end two", "@foo bar baz\n", end_of_word, TRUE, 2, TRUE, "foo bar@ baz\n"},
        {"end with no word left", "foo@\n", end_of_word, FALSE, 1, FALSE, "foo\n@"},
        {"end negative goes back", "foo bar@\n", end_of_word, TRUE, -1, TRUE, "foo @bar\n"},
    });
}

TEST(WordMotion, WordCharsDecideWhatAWordIs) {
    // The set replaces the default one instead of adding to it. Digits and the underscore are
    // missing from it, so foo_bar2 breaks up and the motion stops at bar2; the hyphen is in it, so
    // a-b is passed as one word.
    run_cases({{"letters only", "@foo_bar2 x\n", next_word, FALSE, 1, TRUE, "foo_@bar2 x\n"},
               {"a hyphen in the set joins", "@a-b c\n", next_word, FALSE, 1, TRUE, "a-b @c\n"}},
              [] { word_chars_set("abcdefghijklmnopqrstuvwxyz-"); });
}

// ---- case of words ------------------------------------------------------------------------

TEST(WordCase, UpperLowerCapitalize) {
    // Capitalizing raises the character at dot and lowers the rest of the word, wherever dot
    // stands: "hE@LLO" keeps hE, keeps the first L as a capital and lowers LO. A digit uses up
    // that first place, so 3COM becomes 3com. The Latin-1 row expects both bytes to drop by 0x20,
    // E9 to C9 and F7 to D7.
    run_cases({
        {"upper", "@hello world\n", case_word_upper, FALSE, 1, TRUE, "HELLO@ world\n"},
        {"upper two from between words", "x@ hello world\n", case_word_upper, TRUE, 2, TRUE, "x HELLO WORLD@\n"},
        {"upper of Latin-1 letters", "@\xE9t\xF7 x\n", case_word_upper, FALSE, 1, TRUE, "\xC9T\xD7@ x\n"},
        {"lower", "@HeLLo W\n", case_word_lower, FALSE, 1, TRUE, "hello@ W\n"},
        {"capitalize", "@hELLO x\n", case_word_capitalize, FALSE, 1, TRUE, "Hello@ x\n"},
        {"capitalize after a digit", "@3COM x\n", case_word_capitalize, FALSE, 1, TRUE, "3com@ x\n"},
        {"capitalize from inside a word", "hE@LLO x\n", case_word_capitalize, FALSE, 1, TRUE, "hELlo@ x\n"},
        {"no word left", "abc @\n", case_word_upper, FALSE, 1, FALSE, "abc \n@"},
        {"negative count", "@abc\n", case_word_upper, TRUE, -1, FALSE, "@abc\n"},
    });
}

TEST(WordCase, UndoRestoresEveryByteAndViewRefuses) {
    TestEditor t;
    t.set_text(S("@heLLo wOrld\n"));
    // The count of 2 makes both words one command, so the single undo below has to bring back
    // both. The mixed case of the text shows that the old bytes return, not just one case.
    t.type("M-2M-c");
    EXPECT_EQ(t.text(), S("Hello World@\n"));
    EXPECT_TRUE(ed->cur_buffer->buf_flags & B_CHANGED);
    t.type("^_");
    EXPECT_EQ(t.text(false), "heLLo wOrld\n");

    t.set_text(S("@abc\n"));
    ed->cur_buffer->modes |= VIEW;
    EXPECT_EQ(cmd(case_word_upper, FALSE, 1), FALSE);
    EXPECT_EQ(t.text(), S("@abc\n"));
}

// ---- deleting words --------------------------------------------------------------------------

TEST(WordDelete, NextWord) {
    // A count of 1 or more deletes up to the start of the following word, while an explicit 0
    // stops at the word's end and keeps the blank. With too few words nothing is deleted and the
    // kill is empty, but dot still moves to the end of the buffer.
    run_cases({
        {"one word and its blank", "@foo bar\n", delete_next_word, FALSE, 1, TRUE, "@bar\n", "foo "},
        {"zero keeps the blank", "@foo bar\n", delete_next_word, TRUE, 0, TRUE, "@ bar\n", "foo"},
        {"from inside a word", "fo@o bar\n", delete_next_word, FALSE, 1, TRUE, "fo@bar\n", "o "},
        {"blanks before the word go too", "a@  foo bar\n", delete_next_word, FALSE, 1, TRUE, "a@bar\n", "  foo "},
        {"two words", "@a b c\n", delete_next_word, TRUE, 2, TRUE, "@c\n", "a b "},
        {"line ends after the word", "@foo\n  bar\n", delete_next_word, FALSE, 1, TRUE, "@bar\n", "foo\r  "},
        {"the last word of the buffer", "x @foo\n", delete_next_word, FALSE, 1, TRUE, "x @\n", "foo"},
        {"no word left", "foo @\n", delete_next_word, FALSE, 1, FALSE, "foo \n@", ""},
        {"too many words", "@a b\n", delete_next_word, TRUE, 3, FALSE, "a b\n@", ""},
        {"negative", "@a b\n", delete_next_word, TRUE, -1, FALSE, "@a b\n"},
    });
}

TEST(WordDelete, PreviousWord) {
    // Blanks between the word and dot go with it. A word that starts the buffer is deleted with
    // TRUE, although previous_word reports FALSE on reaching such a word, so that status alone
    // cannot decide. Zero is refused here, unlike in delete_next_word.
    run_cases({
        {"the word before", "foo bar@\n", delete_previous_word, FALSE, 1, TRUE, "foo @\n", "bar"},
        {"part of a word", "foo ba@r\n", delete_previous_word, FALSE, 1, TRUE, "foo @r\n", "ba"},
        {"with the blanks after it", "foo bar  @x\n", delete_previous_word, FALSE, 1, TRUE, "foo @x\n", "bar  "},
        {"two words", "a bb cc@\n", delete_previous_word, TRUE, 2, TRUE, "a @\n", "bb cc"},
        {"over a line end", "foo\n@bar\n", delete_previous_word, FALSE, 1, TRUE, "@bar\n", "foo\r"},
        {"a word that starts the buffer, whole", "foo@ x\n", delete_previous_word, FALSE, 1, TRUE, "@ x\n", "foo"},
        {"at the buffer start", "@foo\n", delete_previous_word, FALSE, 1, FALSE, "@foo\n", ""},
        {"only blanks before", "  @x\n", delete_previous_word, FALSE, 1, FALSE, "@  x\n", ""},
        {"zero", "foo@\n", delete_previous_word, TRUE, 0, FALSE, "foo@\n"},
    });
}

// Forward deletes append to the shared kill, "foo " then "bar ". Backward ones put their text in
// front, "cc" then "bb ", so the kill reads in buffer order either way.
TEST(WordDelete, ConsecutiveDeletesShareOneKill) {
    TestEditor t;
    t.set_text(S("@foo bar baz\n"));
    EXPECT_EQ(cmd(delete_next_word, FALSE, 1), TRUE);
    EXPECT_EQ(cmd(delete_next_word, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), S("@baz\n"));
    EXPECT_EQ(kill_contents(), "foo bar ");

    // a motion in between starts a new kill
    t.set_text(S("aa bb cc@\n"));
    // set_text is not a command, so the flags of the last delete are cleared by hand; otherwise
    // the next delete could join the kill "foo bar ".
    ed->prev_cmd_flags = 0;
    EXPECT_EQ(cmd(delete_previous_word, FALSE, 1), TRUE);
    EXPECT_EQ(cmd(delete_previous_word, FALSE, 1), TRUE);
    EXPECT_EQ(kill_contents(), "bb cc");
    // Besides ending the run, this moves dot from after the blank to before it, so the next kill
    // is "aa" without the blank.
    cmd(backward_character, FALSE, 1);
    EXPECT_EQ(cmd(delete_previous_word, FALSE, 1), TRUE);
    EXPECT_EQ(kill_contents(), "aa");
    EXPECT_EQ(t.text(), S("@ \n"));
}

TEST(WordDelete, UndoThroughTheLoop) {
    TestEditor t;
    t.set_text(S("one two three@\n"));
    t.type("M-^H");
    EXPECT_EQ(t.text(), S("one two @\n"));
    // M-b puts dot before two and M-d takes "two ". The motion adds no undo step: two undos
    // restore both deletions.
    t.type("M-bM-d");
    EXPECT_EQ(t.text(), S("one @\n"));
    t.type("^_^_");
    EXPECT_EQ(t.text(false), "one two three\n");
}

// ---- counting -----------------------------------------------------------------------------------

TEST(CountWords, ReportsWordsCharsLinesAndAverage) {
    // The region lies between the mark * and dot, in either order. In the first row a1, b and c
    // are the words, and blank, hyphen and line end count as characters: 7 / 3 gives 2.33. No
    // words gives an average of 0.00 instead of a division by zero. The underscore separates words
    // here.
    struct C { const char* in; int status; const char* msg; };
    for (C c : {C{"*a1 b-c\n@", TRUE, "Words 3 Chars 7 Lines 2 Avg chars/word 2.33"},
                C{"*  @\n", TRUE, "Words 0 Chars 2 Lines 1 Avg chars/word 0.00"},
                C{"x@yz*\n", TRUE, "Words 1 Chars 2 Lines 1 Avg chars/word 2.00"},
                C{"*\xE9t\xE9_x@\n", TRUE, "Words 2 Chars 5 Lines 1 Avg chars/word 2.50"},
                C{"ab@\n", FALSE, "No mark set in this window"}}) {
        TestEditor t;
        word_chars_set("a");  // plays no part in the count
        t.set_text(S(c.in));
        EXPECT_EQ(cmd(count_words, FALSE, 1), c.status) << c.in;
        EXPECT_EQ(t.message(), c.msg) << c.in;
    }
}

TEST(CountWords, LargeRegionDoesNotOverflow) {
    // 100 times the characters passes 32 bits here
    TestEditor t;
    t.set_text("");
    const std::string big(22000000, 'a');
    ASSERT_EQ(line_append(ed->cur_buffer, big.c_str()), TRUE);
    Window* wp = ed->cur_window;
    wp->dot_line = ed->cur_buffer->header->succ();
    wp->dot_off = 0;
    // The header stands past the last line, so the region runs from the start of the long line to
    // the end of the buffer: 22000000 letters and one line end. Times 100 that is 2200000100,
    // above the signed 32-bit limit of 2147483647.
    wp->mark_line[0] = ed->cur_buffer->header;
    wp->mark_off[0] = 0;
    EXPECT_EQ(cmd(count_words, FALSE, 1), TRUE);
    EXPECT_EQ(t.message(), "Words 1 Chars 22000001 Lines 2 Avg chars/word 22000001.00");
}
