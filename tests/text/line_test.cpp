// The line primitives: text results, position repair on every window and in
// hidden buffers, the line-number cache, and very long lines.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/editor.h"
#include "support/harness.h"
#include "text/buffer.h"
#include "text/killring.h"
#include "text/line.h"
#include "text/mem.h"
#include "text/undo.h"

namespace {

// The text is a ring closed by the header, so the loop has to stop there. Without that test a
// large n would wrap round and count the first lines again. With three lines, n = 4 and n = 9 both
// return the header.
TextLine* nth_line(Buffer* bp, int n) {  // 1-based; past the end: header
    TextLine* lp = bp->header->succ();
    for (int i = 1; i < n && lp != bp->header; ++i) lp = lp->succ();
    return lp;
}

// Counts by walking from the first line and uses no cached value, so the tests can hold the
// editor's own numbers against it. The header gets the number of lines plus one, and so does a
// line that is not in the ring. Callers therefore subtract 1 from the header's number to get the
// line count.
int true_number(Buffer* bp, TextLine* lp) {
    int n = 1;
    for (TextLine* p = bp->header->succ(); p != lp && p != bp->header; p = p->succ()) ++n;
    return n;
}

// Tests before it steps, so the header counts as part of the ring even when the buffer is empty.
// lp is compared but not dereferenced, which lets a caller ask about a pointer whose line may be
// gone.
bool in_ring(Buffer* bp, TextLine* lp) {
    TextLine* p = bp->header;
    do {
        if (p == lp) return true;
        p = p->succ();
    } while (p != bp->header);
    return false;
}

// The length comes from used_len, as the bytes are not assumed to end in a null.
std::string line_str(const TextLine* lp) {
    return std::string(reinterpret_cast<const char*>(lp->text()), lp->used_len);
}

// A second window on the current buffer, linked after the first one.
struct SecondWindow {
    Window* w;
    // The struct copy gives the new window the same buffer, dot, top line and marks as the current
    // one, so win_next has to be set after it. The buffer's window_count goes up by hand because
    // no editor command makes this window. Tests then move its positions with at() or by writing
    // the fields.
    SecondWindow() {
        w = static_cast<Window*>(mem_get(sizeof(Window)));
        *w = *ed->cur_window;
        Window* first = ed->screen_list->first_window;
        w->win_next = first->win_next;
        first->win_next = w;
        ++w->buffer->window_count;
    }
    ~SecondWindow() {
        // Walks the links themselves rather than the windows, so unlinking the first window would
        // need no special case.
        for (Window** pp = &ed->screen_list->first_window; *pp; pp = &(*pp)->win_next)
            if (*pp == w) {
                *pp = w->win_next;
                // Needed for more than speed: if w was last in the list, *pp is now null and the
                // loop's step would dereference it.
                break;
            }
        --w->buffer->window_count;
        mem_free(w);
    }
    void at(TextLine* lp, int off) {
        w->dot_line = lp;
        w->dot_off = off;
    }
};

struct LineTest : ::testing::Test {
    TestEditor t;
    Buffer* bp() { return ed->cur_buffer; }
    Window* wp() { return ed->cur_window; }
    TextLine* L(int n) { return nth_line(bp(), n); }
    // Moves just the current window's dot and checks nothing. A line number one past the last
    // gives the header, so dot(3, 0) in a two-line text is the end of the buffer. Call it after
    // set_text, since it looks the line up in the present text.
    void dot(int line, int off) {
        wp()->dot_line = L(line);
        wp()->dot_off = off;
    }
};

// ---- whole-text results, as tables ---------------------------------------

struct Case {
    // One row of the table: the text before with its dot marker, the call to make, and the status
    // and marked text expected after it.
    const char* name;
    std::string in;
    int (*op)();
    int status;
    std::string out;
};

// The table stores plain function pointers without parameters, so each wrapper below fixes the
// arguments of one call.
int ins_x() { return line_insert(1, 'x'); }
int ins_3y() { return line_insert(3, 'y'); }
int ins_20z() { return line_insert(20, 'z'); }
int ins_neg() { return line_insert(-1, 'x'); }
int split() { return line_split(); }
int join() { return line_join(); }
int del1() { return line_delete(1, false); }
int del4() { return line_delete(4, false); }
int del_m1() { return line_delete(-1, false); }
int del_m3() { return line_delete(-3, false); }
int del_big() { return line_delete(1000, false); }
int del_mbig() { return line_delete(-1000, false); }
// A carriage return stands for a line break in strings given to the line primitives, while
// set_text and text() use a newline.
int str_multi() { return line_insert_str("ab\rcd"); }
int str_empty() { return line_insert_str(""); }
int str_null() { return line_insert_str(nullptr); }
int ow_q() { return line_overwrite('Q'); }
int ows() { return line_overwrite_str("PQ\rR"); }

// A marker after the last newline means the dot is on the header, past every line. Deletion counts
// a line break as one character: four from "a|bc\nde\n" take b, c, the break and d, leaving
// "a|e\n". A deletion that runs out of text keeps what it has removed and returns FALSE. Yet
// deleting one at the end of the last line changes nothing and returns TRUE.
TEST_F(LineTest, PrimitivesGiveTheExpectedText) {
    const std::string D = DOT;
    std::vector<Case> cases = {
        {"insert into an empty buffer makes the first line", D, ins_x, TRUE, "x" + D + "\n"},
        {"insert at the end of the buffer adds a last line", "ab\n" + D, ins_3y, TRUE, "ab\nyyy" + D + "\n"},
        {"insert in the middle", "a" + D + "b\n", ins_3y, TRUE, "ayyy" + D + "b\n"},
        {"insert that grows the line", "ab" + D + "cd\n", ins_20z, TRUE, "ab" + std::string(20, 'z') + D + "cd\n"},
        {"negative count", "a" + D + "b\n", ins_neg, FALSE, "a" + D + "b\n"},
        {"split in the middle", "ab" + D + "cd\n", split, TRUE, "ab\n" + D + "cd\n"},
        {"split at offset 0 leaves the dot on the old line", D + "ab\n", split, TRUE, "\n" + D + "ab\n"},
        {"split at the end of the buffer adds an empty line", "ab\n" + D, split, TRUE, "ab\n\n" + D},
        {"join two lines", "a" + D + "b\ncd\n", join, TRUE, "a" + D + "bcd\n"},
        {"join removes a trailing empty line", "ab\n" + D + "\n", join, TRUE, "ab\n" + D},
        {"join at the end of the last line does nothing", "a" + D + "b\n", join, TRUE, "a" + D + "b\n"},
        {"join on the header does nothing", "ab\n" + D, join, TRUE, "ab\n" + D},
        {"delete forward within a line", "a" + D + "bc\n", del1, TRUE, "a" + D + "c\n"},
        {"delete forward over a line break", "a" + D + "bc\nde\n", del4, TRUE, "a" + D + "e\n"},
        {"delete at the end of the last non-empty line", "ab" + D + "\n", del1, TRUE, "ab" + D + "\n"},
        {"deleting more past the end of the last line fails", "a" + D + "b\n", del4, FALSE, "a" + D + "\n"},
        {"delete at the end of a trailing empty line", "ab\n" + D + "\n", del1, TRUE, "ab\n" + D},
        {"delete forward at the end of the buffer", "ab\n" + D, del1, FALSE, "ab\n" + D},
        {"delete forward past the end deletes what it can", "a" + D + "b\ncd\n", del_big, FALSE, "a" + D + "\n"},
        {"delete backward within a line", "ab" + D + "c\n", del_m1, TRUE, "a" + D + "c\n"},
        {"delete -3 at offset 1", "abc\nd" + D + "e\n", del_m3, TRUE, "ab" + D + "e\n"},
        {"delete backward at the start of the buffer", D + "ab\n", del_m1, FALSE, D + "ab\n"},
        {"delete backward past the start", "ab\nc" + D + "d\n", del_mbig, FALSE, D + "d\n"},
        {"insert a string with a line break", "x" + D + "y\n", str_multi, TRUE, "xab\ncd" + D + "y\n"},
        {"insert a string at the end of the buffer", D, str_multi, TRUE, "ab\ncd" + D + "\n"},
        {"insert an empty string", "x" + D + "\n", str_empty, TRUE, "x" + D + "\n"},
        {"insert a null string", "x" + D + "\n", str_null, TRUE, "x" + D + "\n"},
        {"overwrite a character", "a" + D + "bc\n", ow_q, TRUE, "aQ" + D + "c\n"},
        {"overwrite at the end of a line inserts", "ab" + D + "\n", ow_q, TRUE, "abQ" + D + "\n"},
        {"overwrite a string with a line break", D + "abcd\n", ows, TRUE, "PQ\nR" + D + "d\n"},
    };
    for (const Case& c : cases) {
        // Loading the text afresh keeps the rows independent, and EXPECT rather than ASSERT lets
        // the remaining rows run after a failure.
        t.set_text(c.in);
        EXPECT_EQ(c.op(), c.status) << c.name;
        EXPECT_EQ(t.text(), c.out) << c.name;
    }
}

TEST_F(LineTest, OverwriteOnATabDependsOnTheByteOffset) {
    // With stops every 8 columns, a tab at offset 7 fills one column, so a single character can
    // take its place. At offset 3 the tab spans columns 3 to 7, so the Q goes in before it and the
    // tab stays.
    ed->set.hardtab = 8;
    struct {
        std::string in;
        int off;
        std::string out;
    } cases[] = {
        {"abcdefg\tx\n", 7, "abcdefgQx\n"},  // the tab ends at this stop: replaced
        {"abc\tdefg\n", 3, "abcQ\tdefg\n"},  // inserted before the tab
    };
    for (auto& c : cases) {
        t.set_text(c.in);
        dot(1, c.off);
        ASSERT_EQ(line_overwrite('Q'), TRUE);
        // text(false) gives the text without the dot marker, which is why these expected strings
        // have none.
        EXPECT_EQ(t.text(false), c.out) << c.off;
    }
    // with $hardtab 0 a tab is always replaced
    ed->set.hardtab = 0;
    t.set_text("ab" + DOT + "\tc\n");
    ASSERT_EQ(line_overwrite('Q'), TRUE);
    EXPECT_EQ(t.text(), "abQ" + DOT + "c\n");
}

// Follows the capacity through exact sizes: 4 bytes plus 1 need 5 and get 16, 11 more fill the 16
// exactly, and the next byte makes 17 and gets 32. The line's address shows whether it was moved.
TEST_F(LineTest, GrowthIsRoundedAndGeometric) {
    // four bytes: no room past the record's rounding (the sanitizer
    // build's allocator gives exactly what is asked for)
    t.set_text("abcd" + DOT + "\n");
    ASSERT_EQ(line_capacity(L(1)), 4);
    ASSERT_EQ(line_insert(1, 'a'), TRUE);
    EXPECT_EQ(line_capacity(L(1)), 16);
    TextLine* before = L(1);
    ASSERT_EQ(line_insert(11, 'b'), TRUE);
    EXPECT_EQ(L(1), before);  // fits: grown in place
    ASSERT_EQ(line_insert(1, 'c'), TRUE);
    EXPECT_EQ(line_capacity(L(1)), 32);
    EXPECT_EQ(L(1)->used_len, 17);
    // typing into an empty buffer allocates a rounded line
    t.set_text(DOT);
    ASSERT_EQ(line_insert(1, 'a'), TRUE);
    EXPECT_EQ(line_capacity(L(1)), 16);
    // a byte at a time, a line moves a logarithmic number of times, so
    // N single insertions are linear in N
    int moves = 0;
    // The old address is compared with the new one after each insertion, and a difference counts
    // as one move.
    for (int i = 0; i < 200000; ++i) {
        TextLine* was = L(1);
        ASSERT_EQ(line_insert(1, 'x'), TRUE);
        moves += L(1) != was;
    }
    // Growing by half each time from 16 to 200001 bytes takes about 24 moves, so 40 leaves slack.
    // Growth by a fixed 16 bytes would need about 12500 and fail here.
    EXPECT_LE(moves, 40);
    // Bounds the spare room as well: at most half the length again, plus one rounding step of 16.
    EXPECT_LE(line_capacity(L(1)), 200001 + 200001 / 2 + 16);
}

TEST_F(LineTest, ChangesMarkTheBufferAndRequestRedisplay) {
    t.set_text("ab" + DOT + "\n");
    // Cleared after set_text, so that the flags seen below come from the insertion alone.
    wp()->win_flags = 0;
    ASSERT_EQ(line_insert(1, 'x'), TRUE);
    EXPECT_TRUE(bp()->buf_flags & B_CHANGED);
    EXPECT_EQ(wp()->win_flags, W_LINE_EDIT | W_MODELINE);
    wp()->win_flags = 0;
    ASSERT_EQ(line_insert(1, 'x'), TRUE);
    EXPECT_EQ(wp()->win_flags, W_LINE_EDIT);  // already changed: no mode line
    {
        // The inner block ends this window's life before the checks that follow, which again
        // expect a single window. While two windows show the buffer, one typed character asks for
        // a full redraw of both instead of a line update.
        SecondWindow w2;
        wp()->win_flags = w2.w->win_flags = 0;
        ASSERT_EQ(line_insert(1, 'x'), TRUE);
        EXPECT_EQ(wp()->win_flags, W_FULL);
        EXPECT_EQ(w2.w->win_flags, W_FULL);
    }
    // a change that does not happen marks nothing
    t.set_text("ab" + DOT + "\n");
    wp()->win_flags = 0;
    // Both calls sit at the end of the last line, where they return TRUE without changing the
    // text. Success alone must therefore not set B_CHANGED or ask for redisplay.
    ASSERT_EQ(line_join(), TRUE);
    ASSERT_EQ(line_delete(1, false), TRUE);
    EXPECT_FALSE(bp()->buf_flags & B_CHANGED);
    EXPECT_EQ(wp()->win_flags, 0);
}

TEST_F(LineTest, ViewModeRefusesEveryChange) {
    int (*ops[])() = {ins_x, split, join, del1, del_m1, str_multi, ow_q, ows};
    for (auto op : ops) {
        t.set_text("ab" + DOT + "cd\nef\n");
        // Set after the text is loaded and cleared at the end of the round, so that each set_text
        // works on a buffer without the mode.
        bp()->modes |= VIEW;
        // Emptied each round so that a message left by the previous operation cannot satisfy the
        // check.
        ed->disp.last_message[0] = 0;
        EXPECT_EQ(op(), FALSE);
        EXPECT_EQ(t.text(), "ab" + DOT + "cd\nef\n");
        EXPECT_STREQ(ed->disp.last_message, "[Key illegal in VIEW mode]");
        EXPECT_FALSE(bp()->buf_flags & B_CHANGED);
        // A refused change must leave no undo record either, or a later undo would act on an edit
        // that did not happen.
        EXPECT_EQ(bp()->undo_count, 0);
        bp()->modes &= ~VIEW;
    }
}

// ---- position repair on two windows ---------------------------------------

TEST_F(LineTest, InsertRepairsBothWindows) {
    t.set_text("ab" + DOT + "cd\nxy\n");
    SecondWindow w2;
    TextLine* l1 = L(1);
    w2.at(l1, 2);                // at the insertion point: stays before
    w2.w->top_line = l1;
    w2.w->mark_line[1] = l1;     // before, at, after the insertion point
    w2.w->mark_off[1] = 1;
    wp()->mark_line[2] = l1;
    wp()->mark_off[2] = 2;
    wp()->mark_line[3] = l1;
    wp()->mark_off[3] = 3;
    // Twenty bytes go in at offset 2. The current window's dot moves behind them to 22, while the
    // other window's dot and the mark at 2 stay in front. The mark at 1 keeps its place and the
    // mark at 3 goes to 23.
    ASSERT_EQ(line_insert(20, 'z'), TRUE);  // reallocates the line
    TextLine* n1 = L(1);
    // If the line had grown in place, the pointer checks below would prove nothing. From here on
    // l1 serves for comparison and must not be followed.
    ASSERT_NE(n1, l1);
    EXPECT_EQ(wp()->dot_line, n1);
    EXPECT_EQ(wp()->dot_off, 22);
    EXPECT_EQ(w2.w->dot_line, n1);
    EXPECT_EQ(w2.w->dot_off, 2);
    EXPECT_EQ(w2.w->top_line, n1);
    EXPECT_EQ(wp()->top_line, n1);
    EXPECT_EQ(w2.w->mark_line[1], n1);
    EXPECT_EQ(w2.w->mark_off[1], 1);
    EXPECT_EQ(wp()->mark_off[2], 2);
    EXPECT_EQ(wp()->mark_line[3], n1);
    EXPECT_EQ(wp()->mark_off[3], 23);
}

// After a split the old line object holds the second half, and a new line before it takes the
// first. Positions before offset 2 must therefore change line and keep their offset. Those at or
// after it keep their line and lose 2, so offset 4 becomes 2. A mark exactly at the split goes
// with the second half, unlike an insertion, where it stays in front.
TEST_F(LineTest, SplitRepairsBothWindows) {
    t.set_text("ab" + DOT + "cd\nxy\n");
    SecondWindow w2;
    TextLine* l1 = L(1);
    w2.at(l1, 1);
    w2.w->top_line = l1;
    w2.w->mark_line[4] = l1;
    w2.w->mark_off[4] = 4;
    wp()->mark_line[0] = l1;
    wp()->mark_off[0] = 2;
    ASSERT_EQ(line_split(), TRUE);
    TextLine* p = L(1);
    EXPECT_EQ(line_str(p), "ab");
    EXPECT_EQ(L(2), l1);
    EXPECT_EQ(w2.w->dot_line, p);
    EXPECT_EQ(w2.w->dot_off, 1);
    // A top line carries no offset, so it follows the start of the old text to the first half.
    EXPECT_EQ(w2.w->top_line, p);
    EXPECT_EQ(w2.w->mark_line[4], l1);
    EXPECT_EQ(w2.w->mark_off[4], 2);
    EXPECT_EQ(wp()->mark_line[0], l1);  // at the split point: second half
    EXPECT_EQ(wp()->mark_off[0], 0);
    EXPECT_EQ(wp()->dot_line, l1);
    EXPECT_EQ(wp()->dot_off, 0);
}

TEST_F(LineTest, DeleteRepairsBothWindows) {
    // forward: [2, 4) of "abcdef"
    t.set_text("ab" + DOT + "cdef\n");
    SecondWindow w2;
    TextLine* l1 = L(1);
    int offs[] = {1, 2, 3, 4, 6};
    // Removing [2, 4) leaves offset 1 alone, pulls 2, 3 and 4 to the start of the gap at 2, and
    // shifts 6 down by the two bytes to 4. The backward case removes the same bytes, so it shares
    // this table.
    int want_fwd[] = {1, 2, 2, 2, 4};
    for (int i = 0; i < 5; ++i) {
        w2.w->mark_line[i] = l1;
        w2.w->mark_off[i] = offs[i];
    }
    ASSERT_EQ(line_delete(2, false), TRUE);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w2.w->mark_off[i], want_fwd[i]) << offs[i];

    // backward: [2, 4) of "abcdef" with the dot at 4; a mark inside goes to its start
    t.set_text("abcd" + DOT + "ef\n");
    l1 = L(1);
    w2.at(l1, 4);
    for (int i = 0; i < 5; ++i) {
        w2.w->mark_line[i] = l1;
        w2.w->mark_off[i] = offs[i];
    }
    ASSERT_EQ(line_delete(-2, false), TRUE);
    EXPECT_EQ(t.text(), "ab" + DOT + "ef\n");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w2.w->mark_off[i], want_fwd[i]) << offs[i];
    EXPECT_EQ(w2.w->dot_off, 2);
}

TEST_F(LineTest, JoinRepairsBothWindowsInPlaceAndReallocated) {
    for (bool fits : {true, false}) {
        t.set_text("ab" + DOT + "\ncdef\ngh\n");
        // Inserting 14 bytes takes the line to 16, and deleting them again shortens the text but
        // keeps the capacity. That leaves room for the four bytes of "cdef", so the join can reuse
        // the first line. Without this step the join has to allocate a new one.
        if (fits) {  // make room in the first line
            ASSERT_EQ(line_insert(14, 'q'), TRUE);
            ASSERT_EQ(line_delete(-14, false), TRUE);
            ASSERT_GE(line_capacity(L(1)) - L(1)->used_len, 4);
        }
        // Made after the room was prepared, so it copies positions that already refer to the line
        // as it now stands. It goes away at the end of each round, before the next set_text.
        SecondWindow w2;
        TextLine* l1 = L(1);
        TextLine* l2 = L(2);
        w2.at(l2, 3);
        w2.w->top_line = l2;
        w2.w->mark_line[0] = l1;
        w2.w->mark_off[0] = 1;
        wp()->top_line = l1;
        ASSERT_EQ(line_join(), TRUE);
        TextLine* j = L(1);
        EXPECT_EQ(fits, j == l1);
        EXPECT_EQ(line_str(j), "abcdef");
        EXPECT_EQ(w2.w->dot_line, j);
        // Offset 3 in the second line lands at 5, because the two bytes of "ab" now come before
        // it.
        EXPECT_EQ(w2.w->dot_off, 5);
        EXPECT_EQ(w2.w->top_line, j);
        EXPECT_EQ(wp()->top_line, j);
        EXPECT_EQ(w2.w->mark_line[0], j);
        EXPECT_EQ(w2.w->mark_off[0], 1);
        EXPECT_EQ(wp()->dot_line, j);
        EXPECT_EQ(wp()->dot_off, 2);
        EXPECT_EQ(line_str(L(2)), "gh");
    }
}

// Both offsets on the freed line, 2 and 1, become 0 on the line after it. The top line moves there
// too, so no window keeps a pointer to the freed line.
TEST_F(LineTest, LineFreeMovesPositionsToTheNextLine) {
    t.set_text("ab\ncd\n" + DOT + "ef\n");
    SecondWindow w2;
    TextLine* l2 = L(2);
    TextLine* l3 = L(3);
    w2.at(l2, 2);
    w2.w->top_line = l2;
    wp()->mark_line[5] = l2;
    wp()->mark_off[5] = 1;
    line_free(l2);
    EXPECT_EQ(t.text_of(bp()), "ab\nef\n");
    EXPECT_EQ(w2.w->dot_line, l3);
    EXPECT_EQ(w2.w->dot_off, 0);
    EXPECT_EQ(w2.w->top_line, l3);
    EXPECT_EQ(wp()->mark_line[5], l3);
    EXPECT_EQ(wp()->mark_off[5], 0);
}

// Edits in a buffer that no window shows (as a procedure editing a hidden
// buffer does) repair its saved dot and marks like any position.
TEST_F(LineTest, SavedPositionsOfAHiddenBufferAreRepaired) {
    Buffer* hidden = buffer_find("hidden", true, 0);
    ASSERT_NE(hidden, nullptr);
    Buffer* mainb = bp();
    Window* w = wp();
    // Runs op with the dot at offset 2 of the hidden buffer's first line and the saved dot at
    // doff. window_count is left as it is, so the saved positions remain the ones to repair. The
    // window's own buffer, dot and top are put back afterwards, as they would otherwise point into
    // the hidden text.
    auto edit_hidden = [&](const std::string& text, int doff, int (*op)()) {
        t.set_text(hidden, text);
        TextLine* l1 = nth_line(hidden, 1);
        hidden->saved.dot_line = l1;
        hidden->saved.dot_off = doff;
        // the window edits the hidden buffer without counting as showing it
        TextLine* keep_dot = w->dot_line;
        TextLine* keep_top = w->top_line;
        int keep_off = w->dot_off;
        w->buffer = hidden;
        ed->cur_buffer = hidden;
        w->dot_line = l1;
        w->dot_off = 2;
        w->top_line = l1;
        int s = op();
        w->buffer = mainb;
        ed->cur_buffer = mainb;
        w->dot_line = keep_dot;
        w->dot_off = keep_off;
        w->top_line = keep_top;
        return s;
    };
    struct {
        const char* name;
        int (*op)();
        int doff;
        int want_line;  // 1-based line of the saved dot afterwards
        int want_off;
    } cases[] = {
        {"insert after the point shifts", ins_3y, 3, 1, 6},
        {"split below the point stays", split, 1, 1, 1},
        {"split after the point moves down", split, 3, 2, 1},
        {"delete over the point", del4, 3, 1, 2},
        {"delete backward over the point", del_m1, 2, 1, 1},
    };
    for (auto& c : cases) {
        ASSERT_EQ(edit_hidden("abcdef\nxyz\n", c.doff, c.op), TRUE) << c.name;
        EXPECT_EQ(hidden->saved.dot_line, nth_line(hidden, c.want_line)) << c.name;
        EXPECT_EQ(hidden->saved.dot_off, c.want_off) << c.name;
    }
    // line_free and line_append on a hidden buffer
    t.set_text(hidden, "ab\ncd\n");
    hidden->saved.mark_line[7] = nth_line(hidden, 1);
    hidden->saved.mark_off[7] = 2;
    line_free(nth_line(hidden, 1));
    EXPECT_EQ(hidden->saved.mark_line[7], nth_line(hidden, 1));
    EXPECT_EQ(hidden->saved.mark_off[7], 0);
    t.set_text(hidden, "");
    // Dropping the older undo records makes the undo_count check below measure line_append alone.
    undo_free_all(hidden);
    ASSERT_EQ(hidden->saved.dot_line, hidden->header);
    ASSERT_EQ(line_append(hidden, "new"), TRUE);
    // A saved dot on the header of an empty buffer moves to the first line appended. The append
    // itself counts neither as a change nor as something to undo.
    EXPECT_EQ(hidden->saved.dot_line, nth_line(hidden, 1));
    EXPECT_EQ(t.text_of(hidden), "new\n");
    EXPECT_FALSE(hidden->buf_flags & B_CHANGED);
    EXPECT_EQ(hidden->undo_count, 0);
}

// ---- killing -----------------------------------------------------------------

std::string kill0() {
    char buf[256];
    kill_text(ed->kill.kill_index, buf, sizeof buf);
    return buf;
}

// The second argument of line_delete sends the deleted text to the kill ring, with a carriage
// return for each line break. Going back three from "c|de" passes c, the break and b, yet the
// entry must read "b\rc", in text order and not in order of deletion. Clearing the ring first
// keeps one case's kill out of the next.
TEST_F(LineTest, DeletionsGoToTheKillRingInTextOrder) {
    t.set_text("ab" + DOT + "c\nde\n");
    kill_clear();
    ASSERT_EQ(line_delete(3, true), TRUE);
    EXPECT_EQ(kill0(), "c\rd");
    t.set_text("ab\nc" + DOT + "de\n");
    kill_clear();
    ASSERT_EQ(line_delete(-3, true), TRUE);
    EXPECT_EQ(kill0(), "b\rc");
    // nothing follows the last line: no line break is killed
    t.set_text("ab" + DOT + "\n");
    kill_clear();
    ASSERT_EQ(line_delete(1, true), TRUE);
    EXPECT_EQ(kill0(), "");
}

// ---- long lines ------------------------------------------------------------------

TEST_F(LineTest, LineOfAHundredThousandBytes) {
    const int N = 100000;
    t.set_text("<" + DOT + ">\n");
    ASSERT_EQ(line_insert(N, 'a'), TRUE);
    EXPECT_EQ(L(1)->used_len, N + 2);
    EXPECT_EQ(wp()->dot_off, N + 1);
    // split in the middle
    dot(1, 50001);
    ASSERT_EQ(line_split(), TRUE);
    EXPECT_EQ(L(1)->used_len, 50001);
    EXPECT_EQ(L(2)->used_len, N + 2 - 50001);
    // join back
    dot(1, 50001);
    ASSERT_EQ(line_join(), TRUE);
    EXPECT_EQ(L(1)->used_len, N + 2);
    EXPECT_EQ(L(2), bp()->header);
    // a string of that size, then delete it forward and backward
    std::string big(N, 'b');
    dot(1, 1);
    ASSERT_EQ(line_insert_str(big.c_str()), TRUE);
    EXPECT_EQ(L(1)->used_len, 2 * N + 2);
    EXPECT_EQ(wp()->dot_off, N + 1);
    // Going back removes the b's just inserted and puts the dot at 1. The forward deletion then
    // takes the a's that follow, so "<>" is left.
    ASSERT_EQ(line_delete(-N, false), TRUE);
    EXPECT_EQ(wp()->dot_off, 1);
    ASSERT_EQ(line_delete(N, false), TRUE);
    EXPECT_EQ(t.text(), "<" + DOT + ">\n");
    // and every step undone in turn gives the start back
    while (bp()->undo_list) ASSERT_EQ(undo_one(), TRUE);
    EXPECT_EQ(t.text(false), "<>\n");
}

// ---- the line-number cache -----------------------------------------------------

TEST_F(LineTest, LineNumberCacheStaysRightThroughRandomEdits) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line" + std::to_string(i) + "\n";
    t.set_text(text);
    // A fixed seed lets a failing step number be reproduced.
    std::mt19937 rng(12345);
    // No edit is made through this window, so its dot and top line stay valid only if each
    // primitive repairs them.
    SecondWindow w2;
    for (int step = 0; step < 3000; ++step) {
        int lines = true_number(bp(), bp()->header) - 1;
        // Ranges over every line and one beyond, so the header, the end of the buffer, is edited
        // as well.
        int target = 1 + static_cast<int>(rng() % (lines + 1));
        TextLine* lp = nth_line(bp(), target);
        wp()->dot_line = lp;
        // The header has no text, so offset 0 is the one valid choice there. Elsewhere the added 1
        // allows the position after the last character.
        wp()->dot_off = lp == bp()->header ? 0 : static_cast<int>(rng() % (lp->used_len + 1));
        // The statuses are ignored on purpose: a deletion may run into either end of the text and
        // return FALSE, and the rules checked below must hold then too.
        switch (rng() % 7) {
        case 0: line_insert(1 + rng() % 20, 'a' + rng() % 26); break;
        case 1: line_split(); break;
        case 2: line_join(); break;
        case 3: line_delete(1 + rng() % 12, false); break;
        // The cast comes before the minus sign because the generator's values are unsigned, and
        // negating one of those would wrap to a large number.
        case 4: line_delete(-static_cast<long>(1 + rng() % 12), false); break;
        case 5: line_insert_str("p\rq\r"); break;
        case 6: if (bp()->undo_list) undo_one(); break;
        }
        for (int i = 0; i < NLNUM; ++i)
            if (TextLine* known = bp()->lnum_line[i]) {
                // Must come before the number check, since true_number gives a line outside the
                // ring the same number as the header and could hide a stale entry.
                ASSERT_TRUE(in_ring(bp(), known)) << "step " << step;
                ASSERT_EQ(bp()->lnum[i], true_number(bp(), known)) << "step " << step;
            }
        // the count stays known and right
        ASSERT_EQ(bp()->line_count, true_number(bp(), bp()->header) - 1) << "step " << step;
        // every position lies in the text
        for (Window* w : {wp(), w2.w}) {
            ASSERT_TRUE(in_ring(bp(), w->dot_line)) << "step " << step;
            ASSERT_TRUE(in_ring(bp(), w->top_line)) << "step " << step;
            int len = w->dot_line == bp()->header ? 0 : w->dot_line->used_len;
            ASSERT_LE(w->dot_off, len) << "step " << step;
        }
        // lines was counted before the edit. If the text has become shorter, nth_line stops at the
        // header, which is a valid line to ask about.
        TextLine* probe = nth_line(bp(), 1 + static_cast<int>(rng() % (lines + 1)));
        ASSERT_EQ(line_number(bp(), probe), true_number(bp(), probe)) << "step " << step;
    }
}

// ---- the line count -----------------------------------------------------------------

TEST_F(LineTest, LineCountFollowsEveryChangeOfTheRing) {
    t.set_text("ab\ncd\n\n");
    Buffer* b = bp();
    // The stored count is read first because line_number can fill in an unknown count and would
    // then hide a wrong field. The walk confirms the expected number independently, and the header
    // must be numbered one higher.
    auto check = [&](int want, const char* what) {
        EXPECT_EQ(b->line_count, want) << what;
        EXPECT_EQ(true_number(b, b->header) - 1, want) << what;
        EXPECT_EQ(line_number(b, b->header), want + 1) << what;
    };
    check(3, "set_text");
    dot(1, 1);
    ASSERT_EQ(line_split(), TRUE);
    check(4, "split");
    dot(1, 1);
    ASSERT_EQ(line_join(), TRUE);
    check(3, "join");
    dot(3, 0);
    ASSERT_EQ(line_join(), TRUE);  // the trailing empty line goes
    check(2, "join at the end");
    dot(3, 0);  // the header
    ASSERT_EQ(line_insert(2, 'x'), TRUE);
    check(3, "typing at the end");
    // The text is now "ab", "cd", "xx" with the dot at its end. Four back removes both x's, the
    // break and the d, leaving "ab" and "c".
    ASSERT_EQ(line_delete(-4, false), TRUE);  // back over the line break
    check(2, "deleting a line break backwards");
    ASSERT_EQ(line_insert_str("p\rq\rr"), TRUE);
    check(4, "string with breaks");
    ASSERT_EQ(line_append(b, "tail"), TRUE);
    check(5, "append");
    // The append left no undo record, so the string insertion is the latest one. Undoing it
    // removes its two breaks in one step, from 5 lines to 3, and the appended line stays.
    ASSERT_EQ(undo_one(), TRUE);
    check(3, "undo of the string");
    line_free(L(1));  // the first line: its owner is known
    check(2, "free of the first line");
    b->buf_flags &= ~B_CHANGED;
    ASSERT_EQ(buffer_clear(b), TRUE);
    check(0, "clear");
    ASSERT_EQ(line_append(b, "one"), TRUE);
    check(1, "append to an empty buffer");
}

TEST_F(LineTest, AnUnknownCountIsLearnedAgain) {
    t.set_text("a\nb\nc\nd\n");
    // A second buffer with a known count shows how far the forgetting reaches: freeing a line in
    // one ring also resets the count of the other.
    Buffer* other = buffer_find("other", true, 0);
    line_append(other, "x");
    line_append(other, "y");
    ASSERT_EQ(other->line_count, 2);
    // a line in the middle of a ring: no owner known, so no count is trusted
    line_free(L(2));
    EXPECT_EQ(bp()->line_count, -1);
    EXPECT_EQ(other->line_count, -1);
    EXPECT_EQ(line_number(bp(), L(3)), 3);
    // Numbering the header needs the whole count, so asking for it stores the count again: three
    // lines are left and the header is 4.
    EXPECT_EQ(line_number(bp(), bp()->header), 4);
    EXPECT_EQ(bp()->line_count, 3);
    EXPECT_EQ(line_number(other, other->header), 3);
    EXPECT_EQ(other->line_count, 2);
    // once known it is kept by the next changes
    dot(4, 0);
    ASSERT_EQ(line_insert(1, 'z'), TRUE);
    // The dot was on the header, so typing there added a fourth line, and the count just learned
    // went up with it.
    EXPECT_EQ(bp()->line_count, 4);
    // a line of another buffer has the number one past the end
    EXPECT_EQ(line_number(bp(), other->header->succ()), 5);
}

TEST_F(LineTest, NarrowingForgetsTheCountAndWideningToo) {
    t.set_text("a\n" + MARK + "b\nc\n" + DOT + "d\ne\n");
    Buffer* b = bp();
    // The region runs from the start of b to the start of d, so two lines remain and the header is
    // number 3. Widening brings back all five and the header becomes 6. Each step resets the count
    // to -1, and the next line_number call on the header learns it.
    ASSERT_EQ(narrow_to_region(FALSE, 1), TRUE);
    EXPECT_EQ(b->line_count, -1);
    EXPECT_EQ(line_number(b, b->header), 3);
    EXPECT_EQ(b->line_count, 2);
    ASSERT_EQ(widen_from_region(FALSE, 1), TRUE);
    EXPECT_EQ(b->line_count, -1);
    EXPECT_EQ(line_number(b, b->header), 6);
    EXPECT_EQ(b->line_count, 5);
    EXPECT_EQ(line_number(b, L(4)), 4);
}

TEST_F(LineTest, NumbersNearTheEndComeFromTheCount) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "l\n";
    t.set_text(text);
    Buffer* b = bp();
    // no cache: the end and lines near it are found from the header
    for (int n : {2001, 2000, 1999, 1500, 1001, 1000, 2, 1}) {
        // Done before each lookup, so an answer remembered from the previous round cannot be used.
        lnum_forget(b);
        TextLine* lp = L(n);
        EXPECT_EQ(line_number(b, lp), n);
    }
    // and undo finds its line from there too: a change on the last line
    dot(2000, 0);
    ASSERT_EQ(line_insert(1, 'q'), TRUE);
    EXPECT_EQ(b->undo_list->undo_line, 2000);
    lnum_forget(b);
    // Moves the dot far from the change, so undo has to find the place by the recorded number
    // 2000. It must leave the dot on that line with the q gone.
    wp()->dot_line = L(1);
    ASSERT_EQ(undo_one(), TRUE);
    EXPECT_EQ(wp()->dot_line, L(2000));
    EXPECT_EQ(line_str(L(2000)), "l");
}

}  // namespace
