/*
 * Runs the motion commands on a small buffer and checks where the dot, the marks and the top line
 * end up. Most tests splice DOT into the text given to set_text and compare it with t.text(),
 * which writes the dot back the same way, so one string checks both content and position. The end
 * of the buffer is the header line at offset 0, and it appears as DOT after the last line break.
 * Commands mostly go through cmd, which carries the command flags from one call to the next; the
 * goal column of vertical motions depends on that, so the order of calls within a test matters.
 */
#include "commands/motion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands.h"
#include "support/harness.h"

namespace {


std::string line(int len, char c = 'x') { return std::string(len, c); }

Window* win() { return ed->cur_window; }

}  // namespace

// ---- columns ------------------------------------------------------------------

TEST(Columns, DotColumnFollowsTheDisplayRule) {
    // `stop` limits the count to the blanks that lead the line. A tab goes on to the next multiple
    // of hardtab, even when it already stands on one: after "abcd" with hardtab 4 it ends at
    // column 8. With hardtab 0 it takes two columns like other control characters, so "\tx" ends
    // at 3.
    struct Case { std::string before; int hardtab; bool disphigh; bool stop; int col; };
    std::vector<Case> cases = {
        {"\tx", 8, false, false, 9},
        {"\tx", 0, false, false, 3},   // a tab is a control character then
        {"ab\t", 4, false, false, 4},
        {"abcd\t", 4, false, false, 8},
        {"\x01" "a", 8, false, false, 3},
        {"\x7F", 8, false, false, 2},
        {"\xE9", 8, false, false, 1},
        {"\xE9", 8, true, false, 3},   // ^! and the letter i
        {"\x81", 8, true, false, 4},   // ^! and ^A
        {"  \tab", 8, false, true, 8}, // indentation only
        {"  ", 8, false, true, 2},     // only blanks before the dot
        {"", 8, false, false, 0},
    };
    for (const Case& c : cases) {
        TestEditor t;
        ed->set.hardtab = c.hardtab;
        ed->set.disphigh = c.disphigh;
        // The text after the dot must not add to the column.
        t.set_text(c.before + DOT + "zz\n");
        EXPECT_EQ(dot_column(c.stop), c.col) << c.before;
        // Without an argument, dot_column measures the whole text before the dot.
        if (!c.stop) {
            EXPECT_EQ(dot_column(), c.col);
        }
    }
}

// column_at gives the column where the byte at that offset begins. Here the high byte takes 2
// columns, the tab runs to 8, the letter ends at 9 and the control character at 11.
TEST(Columns, PlainRuleCountsHighBytesAsTwo) {
    TestEditor t;
    ed->set.disphigh = TRUE;  // ignored by the plain rule
    t.set_text("\xE9\ta\x01\n");
    TextLine* lp = ed->cur_buffer->header->succ();
    EXPECT_EQ(column_at(lp, 0), 0);
    EXPECT_EQ(column_at(lp, 1), 2);
    EXPECT_EQ(column_at(lp, 2), 8);
    EXPECT_EQ(column_at(lp, 4), 11);
    EXPECT_EQ(column_at(lp, 99), 11);  // past the end: the whole line
}

// The bytes of "ab\tcd" end at columns 1, 2, 8, 9 and 10. Goal 7 falls inside the tab, which ends
// at 8, so the result is offset 2, the tab itself; goal 8 gives the c at offset 3. When no byte
// ends past the goal, the result is the length of the line, here 5.
TEST(Columns, OffsetAtColumnIsTheFirstByteEndingPastTheGoal) {
    TestEditor t;
    t.set_text("ab\tcd\n");
    TextLine* lp = ed->cur_buffer->header->succ();
    struct Case { int goal, off; };
    for (Case c : {Case{0, 0}, {1, 1}, {2, 2}, {7, 2}, {8, 3}, {9, 4}, {10, 5}, {500, 5}}) {
        ed->cmds.goal_column = c.goal;
        EXPECT_EQ(offset_at_column(lp), c.off) << c.goal;
    }
    // The header has no text, so the offset there is 0 whatever the goal.
    EXPECT_EQ(offset_at_column(ed->cur_buffer->header), 0);
}

// A column inside a tab ends up behind the tab: the tab here covers columns 2 to 8, so 3, 4 and 8
// all give offset 3. Zero and negative columns mean the start of the line. Column 10 is past the
// text, so the dot stays at the end of the line and the status is FALSE.
TEST(Columns, MoveToColumn) {
    TestEditor t;
    struct Case { int col; int status; int off; };
    for (Case c : {Case{0, TRUE, 0}, {-3, TRUE, 0}, {1, TRUE, 1}, {3, TRUE, 3}, {4, TRUE, 3},
                   {8, TRUE, 3}, {9, TRUE, 4}, {10, FALSE, 4}}) {
        // The text is set again for each case, so the dot starts from offset 2 and not from where
        // the last case left it.
        t.set_text("ab" + DOT + "\tc\n");
        EXPECT_EQ(move_to_column(c.col), c.status) << c.col;
        EXPECT_EQ(win()->dot_off, c.off) << c.col;
    }
    t.set_text("\n" + DOT + "\nx\n");
    EXPECT_EQ(move_to_column(5), FALSE);
    EXPECT_EQ(win()->dot_off, 0);
}

// The last argument picks the edge: true asks about the start of the buffer, false about its end.
// The end here means behind the last byte of the last line.
TEST(Columns, AtBufferEdge) {
    TestEditor t;
    t.set_text("ab\ncd\n");
    TextLine* first = ed->cur_buffer->header->succ();
    TextLine* last = ed->cur_buffer->header->pred();
    EXPECT_TRUE(at_buffer_edge(first, 0, true));
    EXPECT_FALSE(at_buffer_edge(first, 1, true));
    EXPECT_FALSE(at_buffer_edge(last, 0, true));
    EXPECT_TRUE(at_buffer_edge(last, 2, false));
    EXPECT_FALSE(at_buffer_edge(first, 2, false));
    // The header is not the edge in this sense, although the dot can stand there.
    EXPECT_FALSE(at_buffer_edge(ed->cur_buffer->header, 0, false));
}

// ---- characters -----------------------------------------------------------------

TEST(CharacterMotion, Table) {
    // A line break counts as one character: 3 forward from "a@b" passes b, the break and c, and
    // stops before d. When the count runs out of buffer, the dot goes as far as it can and the
    // status is FALSE. A negative count reverses the direction. INT_MIN has no positive
    // counterpart in an int, so it must still end at the edge.
    struct Case { std::string in; CommandFn fn; int n; std::string out; int status; };
    std::vector<Case> cases = {
        {"a" + DOT + "b\ncd\n", forward_character, 3, "ab\nc" + DOT + "d\n", TRUE},
        {"ab" + DOT + "\n", forward_character, 1, "ab\n" + DOT, TRUE},
        {"ab\n" + DOT, forward_character, 1, "ab\n" + DOT, FALSE},
        {DOT + "ab\n", forward_character, 10, "ab\n" + DOT, FALSE},
        {DOT, forward_character, 1, DOT, FALSE},
        {"ab\nc" + DOT + "d\n", forward_character, -3, "a" + DOT + "b\ncd\n", TRUE},
        {"ab\nc" + DOT + "d\n", backward_character, 2, "ab" + DOT + "\ncd\n", TRUE},
        {"a" + DOT + "b\n", backward_character, 5, DOT + "ab\n", FALSE},
        {DOT + "ab\n", backward_character, 1, DOT + "ab\n", FALSE},
        {"ab\n" + DOT, backward_character, 1, "ab" + DOT + "\n", TRUE},
        {"a" + DOT + "b\n", backward_character, -1, "ab" + DOT + "\n", TRUE},
        {"a" + DOT + "b\n", forward_character, 0, "a" + DOT + "b\n", TRUE},
        {"a" + DOT + "b\n", forward_character, INT_MIN, DOT + "ab\n", FALSE},
        {"a" + DOT + "b\n", backward_character, INT_MIN, "ab\n" + DOT, FALSE},
        {"ab\n" + DOT + "cd\n", beginning_of_line, 1, "ab\n" + DOT + "cd\n", TRUE},
        {"ab\nc" + DOT + "d\n", beginning_of_line, 1, "ab\n" + DOT + "cd\n", TRUE},
        {"ab\nc" + DOT + "d\n", end_of_line, 1, "ab\ncd" + DOT + "\n", TRUE},
        {"ab\nc" + DOT + "d\n", beginning_of_file, 1, DOT + "ab\ncd\n", TRUE},
        {"a" + DOT + "b\ncd\n", end_of_file, 1, "ab\ncd\n" + DOT, TRUE},
        {DOT, end_of_file, 1, DOT, TRUE},
        {DOT, beginning_of_file, 1, DOT, TRUE},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        TestEditor t;
        t.set_text(c.in);
        EXPECT_EQ(cmd(c.fn, TRUE, c.n), c.status) << "case " << i;
        EXPECT_EQ(t.text(), c.out) << "case " << i;
    }
}

// Moving within a line leaves W_MOVED clear; the second step passes the line break and sets it.
TEST(CharacterMotion, CrossingALineSetsMoved) {
    TestEditor t;
    t.set_text("a" + DOT + "b\ncd\n");
    win()->win_flags = 0;
    forward_character(FALSE, 1);
    EXPECT_EQ(win()->win_flags & W_MOVED, 0);
    forward_character(FALSE, 1);
    EXPECT_NE(win()->win_flags & W_MOVED, 0);
}

// ---- lines ------------------------------------------------------------------

TEST(LineMotion, GoalColumnSurvivesAShortLine) {
    TestEditor t;
    t.set_text(line(30) + DOT + line(10) + "\n" + line(40) + "\n" + line(5) + "\n" + line(40) + "\n");
    // The goal is column 30, taken at the first step. The five-character line can only hold the
    // dot at offset 5, but the next line brings it back to 30 because the goal is kept for the
    // whole run.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cmd(next_line, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), line(40) + "\n" + line(40) + "\n" + line(5) + "\n" + line(30) + DOT + line(10) + "\n");
    // the short line in between left the dot at its end
    cmd(previous_line, FALSE, 1);
    EXPECT_EQ(win()->dot_off, 5);
}

TEST(LineMotion, AnotherCommandBreaksTheGoal) {
    TestEditor t;
    t.set_text(line(30) + DOT + "\n" + line(5) + "\n" + line(40) + "\n");
    cmd(next_line, FALSE, 1);
    // A count of 0 leaves the dot where it is, but the command still ends the run. The next
    // vertical motion therefore takes column 5, where the short line left the dot, and not 30.
    cmd(forward_character, FALSE, 0);  // not a vertical motion
    cmd(next_line, FALSE, 1);
    EXPECT_EQ(win()->dot_off, 5);
}

// Vertical motions return FALSE only when the dot cannot leave its line at all. A count that is
// too large still gives TRUE if some lines were passed, as with 5 up and 99 down, unlike the
// character motions, which report FALSE when they fall short.
TEST(LineMotion, EndsOfTheBuffer) {
    TestEditor t;
    t.set_text("ab\ncd" + DOT + "e\n");
    EXPECT_EQ(cmd(next_line, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "ab\ncde\n" + DOT);
    EXPECT_EQ(cmd(previous_line, FALSE, 1), TRUE);  // the goal column is kept
    EXPECT_EQ(t.text(), "ab\ncd" + DOT + "e\n");
    cmd(next_line, FALSE, 1);
    EXPECT_EQ(cmd(next_line, FALSE, 1), FALSE);
    EXPECT_EQ(t.text(), "ab\ncde\n" + DOT);
    // the failed motion ended the run: the goal is taken anew, at column 0
    EXPECT_EQ(cmd(previous_line, FALSE, 5), TRUE);
    EXPECT_EQ(t.text(), DOT + "ab\ncde\n");
    EXPECT_EQ(cmd(previous_line, FALSE, 1), FALSE);
    EXPECT_EQ(cmd(next_line, FALSE, 99), TRUE);
    EXPECT_EQ(t.text(), "ab\ncde\n" + DOT);

    // In an empty buffer the header is the only line, so neither direction can move.
    t.set_text(DOT);
    EXPECT_EQ(cmd(next_line, FALSE, 1), FALSE);
    EXPECT_EQ(cmd(previous_line, FALSE, 1), FALSE);
    EXPECT_EQ(t.text(), DOT);
}

TEST(LineMotion, NegativeAndZeroCounts) {
    TestEditor t;
    t.set_text("abcdef\nab\nabc" + DOT + "def\n");
    EXPECT_EQ(cmd(next_line, TRUE, -2), TRUE);
    EXPECT_EQ(t.text(), "abc" + DOT + "def\nab\nabcdef\n");
    // Sets up by hand what a preceding vertical motion would leave behind, so that the direct call
    // below uses goal column 1 and does not measure the dot's own column.
    ed->prev_cmd_flags = C_GOALCOL;
    ed->cmds.goal_column = 1;
    EXPECT_EQ(next_line(TRUE, 0), TRUE);  // only to the goal column
    EXPECT_EQ(t.text(), "a" + DOT + "bcdef\nab\nabcdef\n");
    // The largest negative count turns previous_line into a downward motion and has to stop at the
    // end of the buffer.
    EXPECT_EQ(cmd(previous_line, TRUE, INT_MIN), TRUE);
    EXPECT_EQ(t.text(), "abcdef\nab\nabcdef\n" + DOT);
}

// The goal is measured by the display rule, where a high byte is 1 column wide here, giving 4 + 1
// = 5. The landing offset comes from the plain rule, where it is 2 wide: the bytes end at 2, 4 and
// 6, and the third is the first past 5.
TEST(LineMotion, HighBytesLandFurtherLeft) {
    TestEditor t;
    t.set_text("\xE9\xE9\xE9\xE9" "a" + DOT + "b\n\xE9\xE9\xE9\xE9" "ab\n");
    EXPECT_EQ(dot_column(), 5);
    cmd(next_line, FALSE, 1);
    EXPECT_EQ(win()->dot_off, 2);  // plain rule: the third byte passes column 5
}

TEST(GotoLine, Table) {
    std::string ten;
    for (int i = 1; i <= 10; ++i) ten += "line" + std::to_string(i) + "\n";
    // Numbers past the last line go to the end of the buffer and still succeed; zero and negative
    // numbers fail.
    struct Case { int n; int status; int line_no; };  // line 11: end of buffer
    for (Case c : {Case{3, TRUE, 3}, {1, TRUE, 1}, {10, TRUE, 10}, {11, TRUE, 11},
                   {1000, TRUE, 11}, {INT_MAX, TRUE, 11}, {0, FALSE, 5}, {-5, FALSE, 5}}) {
        TestEditor t;
        t.set_text(ten);
        TextLine* lp = ed->cur_buffer->header->succ();
        for (int i = 1; i < 5; ++i) lp = lp->succ();
        win()->dot_line = lp;
        win()->dot_off = 2;
        EXPECT_EQ(cmd(goto_line, TRUE, c.n), c.status) << c.n;
        TextLine* want = ed->cur_buffer->header;
        if (c.line_no <= 10) {
            want = ed->cur_buffer->header->succ();
            for (int i = 1; i < c.line_no; ++i) want = want->succ();
        }
        EXPECT_EQ(win()->dot_line, want) << c.n;
        EXPECT_EQ(win()->dot_off, c.status == TRUE ? 0 : 2) << c.n;
    }
}

// Straight after next_line the goal column 3 is still in force, so goto_line lands there and not
// at column 0 as it does in the table above.
TEST(GotoLine, AfterAVerticalMotionKeepsTheGoal) {
    TestEditor t;
    t.set_text("abc" + DOT + "def\nabcdef\nabcdef\n");
    cmd(next_line, FALSE, 1);
    EXPECT_EQ(cmd(goto_line, TRUE, 3), TRUE);
    EXPECT_EQ(t.text(), "abcdef\nabcdef\nabc" + DOT + "def\n");
}

TEST(GotoLine, PromptsWithoutAnArgument) {
    TestEditor t;
    t.set_text("a\nb\nc\n");
    t.keys("2\r");
    EXPECT_EQ(cmd(goto_line, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "a\n" + DOT + "b\nc\n");
}

TEST(GotoLine, ReplyThatIsNoNumberFailsSilently) {
    TestEditor t;
    t.set_text("a\nb" + DOT + "\n");
    t.keys("x\r");
    EXPECT_EQ(cmd(goto_line, FALSE, 1), FALSE);
    EXPECT_EQ(t.text(), "a\nb" + DOT + "\n");
}

TEST(GotoLine, RefusedPromptSaysAborted) {
    TestEditor t;
    t.set_text("a\nb" + DOT + "\n");
    t.keys("^G");
    // Fixes only that the command does not succeed, not which failure status it returns.
    EXPECT_NE(cmd(goto_line, FALSE, 1), TRUE);
    EXPECT_EQ(t.message(), "[Aborted]");
    EXPECT_EQ(t.text(), "a\nb" + DOT + "\n");
}

// ---- pages ------------------------------------------------------------------

namespace {
std::string numbered(int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += std::to_string(i) + "\n";
    return s;
}
// Counts from 1 along the lines of the current buffer; the header gives the number of lines plus
// 1. The list is a ring, so a line that belongs to another buffer, or a null pointer, would keep
// this loop from ending.
int line_no(const TextLine* lp) {
    int k = 1;
    for (const TextLine* p = ed->cur_buffer->header->succ(); p != lp; p = p->succ()) ++k;
    return k;
}
}  // namespace

// A page is the window's rows less the overlap, with one row more when the mode line is off, and
// at least 1. With 24 rows and overlap 2 the top moves 22 lines to 23, or 23 lines to 24 without
// the mode line. An overlap of 24 or 30 leaves nothing, so the minimum of one line applies.
TEST(Paging, PageSizeFromRowsOverlapAndModeLine) {
    struct Case { int rows, overlap, modeflag; int top; };  // top line after one page
    for (Case c : {Case{24, 2, TRUE, 23}, {24, 30, TRUE, 2}, {24, 24, TRUE, 2},
                   {24, 2, FALSE, 24}, {10, 0, TRUE, 11}}) {
        TestEditor t;
        t.set_text(numbered(100));
        win()->text_rows = c.rows;
        ed->set.overlap = c.overlap;
        ed->set.modeflag = c.modeflag;
        win()->win_flags = 0;
        EXPECT_EQ(cmd(next_page, FALSE, 1), TRUE);
        EXPECT_EQ(line_no(win()->top_line), c.top) << c.rows << "/" << c.overlap;
        // The dot goes along to the start of the new top line, and the window is marked for a full
        // redraw.
        EXPECT_EQ(win()->dot_line, win()->top_line);
        EXPECT_EQ(win()->dot_off, 0);
        EXPECT_NE(win()->win_flags & W_FULL, 0);
        EXPECT_EQ(cmd(previous_page, FALSE, 1), TRUE);
        EXPECT_EQ(line_no(win()->top_line), 1);
    }
}

TEST(Paging, ArgumentCountsLines) {
    TestEditor t;
    t.set_text(numbered(10));
    EXPECT_EQ(cmd(next_page, TRUE, 3), TRUE);
    EXPECT_EQ(line_no(win()->top_line), 4);
    // The three lines before the dot take 6 bytes, and the length of the marker is added so that
    // the cut falls right behind it.
    EXPECT_EQ(t.text().substr(0, 6 + DOT.size()), "1\n2\n3\n" + DOT);
    EXPECT_EQ(cmd(next_page, TRUE, -2), TRUE);
    EXPECT_EQ(line_no(win()->top_line), 2);
    EXPECT_EQ(cmd(previous_page, TRUE, 50), TRUE);
    EXPECT_EQ(line_no(win()->top_line), 1);
    EXPECT_EQ(cmd(previous_page, TRUE, -50), TRUE);  // stops at the end
    // Paging can put the header itself at the top of the window, so code that uses top_line must
    // not take it for a line with text.
    EXPECT_EQ(win()->top_line, ed->cur_buffer->header);
    EXPECT_EQ(cmd(next_page, TRUE, INT_MIN), TRUE);
    EXPECT_EQ(line_no(win()->top_line), 1);
}

// Unlike next_line and previous_line, the page commands succeed in an empty buffer.
TEST(Paging, EmptyBufferStaysAtTheEnd) {
    TestEditor t;
    t.set_text(DOT);
    EXPECT_EQ(cmd(next_page, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), DOT);
    EXPECT_EQ(cmd(previous_page, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), DOT);
}

// ---- paragraphs ---------------------------------------------------------------

TEST(Paragraphs, Table) {
    // next_paragraph stops behind the last word of a paragraph, before its line break, while
    // previous_paragraph stops on the first word character, after any indentation. That is why
    // ".PP" with an empty fmtlead puts the dot behind the period. Negative counts swap the two
    // commands, and counts that are too large end at the last or first paragraph.
    struct Case { std::string in; CommandFn fn; int n; std::string fmtlead; std::string out; };
    const std::string text = "one two\nthree\n\nfour\nfive\n\nsix\n";
    std::vector<Case> cases = {
        {DOT + text, next_paragraph, 1, "", "one two\nthree" + DOT + "\n\nfour\nfive\n\nsix\n"},
        {DOT + text, next_paragraph, 2, "", "one two\nthree\n\nfour\nfive" + DOT + "\n\nsix\n"},
        {DOT + text, next_paragraph, 9, "", "one two\nthree\n\nfour\nfive\n\nsix" + DOT + "\n"},
        {"one two\nthree\n\nfour\nfi" + DOT + "ve\n\nsix\n", previous_paragraph, 1, "",
         "one two\nthree\n\n" + DOT + "four\nfive\n\nsix\n"},
        {"one two\nthree\n\nfour\nfi" + DOT + "ve\n\nsix\n", previous_paragraph, 2, "",
         DOT + text},
        {"one two\nthree\n\nfour\nfi" + DOT + "ve\n\nsix\n", next_paragraph, -1, "",
         "one two\nthree\n\n" + DOT + "four\nfive\n\nsix\n"},
        {DOT + text, previous_paragraph, -1, "", "one two\nthree" + DOT + "\n\nfour\nfive\n\nsix\n"},
        {"  " + DOT, previous_paragraph, 3, "", "  \n" + DOT},  // no word: ends at the end
        // an indented line begins a paragraph of its own
        {"aa\nbb\n cc\ndd" + DOT + "\n", previous_paragraph, 1, "", "aa\nbb\n " + DOT + "cc\ndd\n"},
        {DOT + "aa\nbb\n cc\ndd\n", next_paragraph, 1, "", "aa\nbb" + DOT + "\n cc\ndd\n"},
        // a formatter line belongs to no paragraph when $fmtlead names it
        {".PP\naa\nb" + DOT + "b\n", previous_paragraph, 1, ".", ".PP\n" + DOT + "aa\nbb\n"},
        {".PP\naa\nb" + DOT + "b\n", previous_paragraph, 1, "", "." + DOT + "PP\naa\nbb\n"},
        {DOT + "aa\nbb\n.sp\ncc\n", next_paragraph, 1, ".", "aa\nbb" + DOT + "\n.sp\ncc\n"},
        {DOT + "aa\nbb\n.sp\ncc\n", next_paragraph, 1, "", "aa\nbb\n.sp\ncc" + DOT + "\n"},
        {DOT, next_paragraph, 1, "", DOT},
        {DOT, previous_paragraph, 1, "", DOT},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        TestEditor t;
        // fmtlead is a fixed array, so the copy is limited to its size and always terminated. It
        // has to be set before the command runs, because it decides which lines separate
        // paragraphs.
        snprintf(ed->set.fmtlead, sizeof ed->set.fmtlead, "%s", c.fmtlead.c_str());
        t.set_text(c.in);
        win()->win_flags = 0;
        // Both commands return TRUE in every row, also in the empty buffer and where the count is
        // larger than the number of paragraphs.
        EXPECT_EQ(cmd(c.fn, TRUE, c.n), TRUE) << "case " << i;
        EXPECT_EQ(t.text(), c.out) << "case " << i;
        // W_MOVED is set even when the dot ends up where it began, as in the two rows with an
        // empty buffer.
        EXPECT_NE(win()->win_flags & W_MOVED, 0) << "case " << i;
    }
}

// The far end is behind the last word and not the header, so the final line break stays after the
// dot. INT_MIN makes previous_paragraph run forward to the same place.
TEST(Paragraphs, HugeCountsEndAtTheBufferEdges) {
    TestEditor t;
    t.set_text(DOT + "aa\n\nbb\n");
    EXPECT_EQ(cmd(next_paragraph, TRUE, INT_MAX), TRUE);
    EXPECT_EQ(t.text(), "aa\n\nbb" + DOT + "\n");
    EXPECT_EQ(cmd(previous_paragraph, TRUE, INT_MAX), TRUE);
    EXPECT_EQ(t.text(), DOT + "aa\n\nbb\n");
    EXPECT_EQ(cmd(previous_paragraph, TRUE, INT_MIN), TRUE);
    EXPECT_EQ(t.text(), "aa\n\nbb" + DOT + "\n");
}

// ---- marks ------------------------------------------------------------------

TEST(Marks, ArgumentSelectsTheMarkModulo16) {
    TestEditor t;
    t.set_text("ab" + DOT + "c\nde\n");
    // 18 modulo 16 is 2, and 34 further down selects that mark again.
    EXPECT_EQ(cmd(set_mark, TRUE, 18), TRUE);
    EXPECT_EQ(t.message(), "[Mark 2 set]");
    EXPECT_EQ(win()->mark_line[2], win()->dot_line);
    EXPECT_EQ(win()->mark_off[2], 2);
    // The other marks must stay unset; a null line is what says that a mark is not in use.
    for (int m : {0, 1, 3, 15}) EXPECT_EQ(win()->mark_line[m], nullptr) << m;

    cmd(end_of_file, FALSE, 1);
    // Point and mark change places: the dot returns to offset 2 of the first line, and the mark
    // takes over the end of the buffer, where its line is the header.
    EXPECT_EQ(cmd(exchange_point_and_mark, TRUE, 2), TRUE);
    EXPECT_EQ(t.text(), "ab" + DOT + "c\nde\n");
    EXPECT_EQ(win()->mark_line[2], ed->cur_buffer->header);
    EXPECT_EQ(cmd(goto_mark, TRUE, 34), TRUE);
    EXPECT_EQ(t.text(), "abc\nde\n" + DOT);

    EXPECT_EQ(cmd(remove_mark, TRUE, 2), TRUE);
    EXPECT_EQ(t.message(), "[Mark 2 removed]");
    EXPECT_EQ(win()->mark_line[2], nullptr);
    EXPECT_EQ(win()->mark_off[2], 0);
}

// The count of 7 is ignored because the argument flag is FALSE, so set and exchange both work on
// mark 0.
TEST(Marks, WithoutArgumentMarkZero) {
    TestEditor t;
    t.set_text("a" + DOT + "bc\n");
    EXPECT_EQ(cmd(set_mark, FALSE, 7), TRUE);
    EXPECT_EQ(t.message(), "[Mark 0 set]");
    cmd(end_of_line, FALSE, 1);
    EXPECT_EQ(cmd(exchange_point_and_mark, FALSE, 1), TRUE);
    // The second true makes text() show the mark as well, so that both ends of the exchange are
    // checked.
    EXPECT_EQ(t.text(true, true), "a" + DOT + "bc" + MARK + "\n");
}

// In C++, -1 % 16 is -1, which would index before the array, so the number has to be wrapped into
// 0 to 15. INT_MIN is a multiple of 16 and gives mark 0.
TEST(Marks, NegativeArgumentCountsBackFrom15) {
    TestEditor t;
    t.set_text("a" + DOT + "b\n");
    EXPECT_EQ(cmd(set_mark, TRUE, -1), TRUE);
    EXPECT_EQ(t.message(), "[Mark 15 set]");
    EXPECT_EQ(win()->mark_line[15], win()->dot_line);
    EXPECT_EQ(cmd(set_mark, TRUE, INT_MIN), TRUE);
    EXPECT_EQ(t.message(), "[Mark 0 set]");
}

// Both commands must test the mark before they touch the dot, because an unset mark has a null
// line that cannot become dot_line.
TEST(Marks, UnsetMarkFailsWithoutMoving) {
    TestEditor t;
    t.set_text("a" + DOT + "b\n");
    for (CommandFn fn : {exchange_point_and_mark, goto_mark}) {
        EXPECT_EQ(cmd(fn, TRUE, 3), FALSE);
        EXPECT_EQ(t.message(), "No mark 3 in this window");
        EXPECT_EQ(t.text(), "a" + DOT + "b\n");
    }
}
