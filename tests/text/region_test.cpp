// The region, the commands on it, narrowing and widening (indenting the
// region's lines is with the line-range commands, commands/chars_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands.h"
#include "support/harness.h"
#include "text/line.h"
#include "text/linepool.h"
#include "text/region.h"
#include "text/undo.h"

namespace {

// Each test loads a text with DOT and, where a region is needed, MARK embedded in it, runs region
// functions and compares the resulting text, status or message. text() shows the dot in its result
// and text(false) leaves it out, so the tests that compare with DOT also check where the command
// left it. Without a mark, computing the region fails with a message, and the line count is 0.
TEST(Region, NeedsAMark) {
    TestEditor t;
    t.set_text(DOT + "abc\n");
    Region r;
    EXPECT_EQ(compute_region(&r), FALSE);
    EXPECT_EQ(t.message(), "No mark set in this window");
    EXPECT_EQ(count_region_lines(), 0);
}

TEST(Region, SameRegionWhicheverEndComesFirst) {
    TestEditor t;
    for (std::string s : {"abc" + DOT + "def\nxy" + MARK + "z\n", "abc" + MARK + "def\nxy" + DOT + "z\n"}) {
        t.set_text(s);
        Region r;
        ASSERT_EQ(compute_region(&r), TRUE);
        EXPECT_EQ(r.start_off, 3);
        EXPECT_EQ(r.size, 3 + 1 + 2);  // "def", the line end, "xy"
        EXPECT_EQ(r.start_line, t.editor().cur_buffer->header->succ());
    }
}

// The mark stands at offset 0 of the third line, so that line is not counted and the result is 2.
// Counting must also leave the dot where it was.
TEST(Region, CountsTouchedLines) {
    TestEditor t;
    t.set_text("ab" + DOT + "c\nline2\n" + MARK + "line3\n");
    EXPECT_EQ(count_region_lines(), 2);
    EXPECT_EQ(t.text(), "ab" + DOT + "c\nline2\nline3\n");
}

TEST(Region, TextIsBoundedAndMarksLineEnds) {
    TestEditor t;
    char out[128];
    t.set_text("a" + DOT + "b\nc" + MARK + "d\n");
    EXPECT_STREQ(region_text(out), "b\rc");
    t.set_text(DOT + std::string(300, 'x') + MARK + "\n");
    // The 128-byte array leaves room for 127 characters and the terminator, so the 300 are cut
    // there.
    EXPECT_EQ(std::string(region_text(out)), std::string(127, 'x'));
}

TEST(Region, KillAndCopy) {
    TestEditor t;
    t.set_text("ab" + DOT + "cd\nef" + MARK + "gh\n");
    EXPECT_EQ(kill_region(FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "ab" + DOT + "gh\n");
    // The yank brings back "cd", the line end and "ef", and leaves the dot after them.
    EXPECT_EQ(yank(FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "abcd\nef" + DOT + "gh\n");

    t.set_text(DOT + "xy" + MARK + "z\n");
    EXPECT_EQ(copy_region(FALSE, 1), TRUE);
    EXPECT_EQ(t.message(), "[region copied]");
    EXPECT_EQ(t.text(), DOT + "xyz\n");
}

// A yank of many lines packs them one after another (a few lines get
// blocks of their own); either way the text, its undo and an edit of a
// yanked line come out the same.
TEST(Region, AYankOfManyLinesPacksThemAndOfAFewDoesNot) {
    for (int lines : {3, 1500}) {
        TestEditor t;
        std::string body;
        for (int i = 0; i < lines; ++i) body += "line " + std::to_string(i) + "\n";
        t.set_text(DOT + body + MARK);
        ASSERT_EQ(kill_region(FALSE, 1), TRUE);
        ASSERT_EQ(t.text(false), "");
        ASSERT_EQ(yank(FALSE, 1), TRUE);
        EXPECT_EQ(t.text(false), body + "\n");  // and the empty line the kill left
        TextLine* second = t.editor().cur_buffer->header->succ()->succ();
        EXPECT_EQ(linepool_holds(second), lines >= 1024) << lines;
        // typing into a packed line moves it to a block of its own
        Window* wp = t.editor().cur_window;
        wp->dot_line = second;
        wp->dot_off = 0;
        undo_boundary();
        for (char c : std::string("a longer start for it ")) ASSERT_EQ(line_insert(1, c), TRUE);
        EXPECT_EQ(t.text(false), "line 0\na longer start for it " + body.substr(7) + "\n");
        undo_boundary();
        EXPECT_EQ(undo(FALSE, 1), TRUE);
        EXPECT_EQ(t.text(false), body + "\n");
    }
}

TEST(Region, EmptyRegionKillsNothing) {
    TestEditor t;
    t.set_text("a" + DOT + MARK + "b\n");
    EXPECT_EQ(kill_region(FALSE, 1), TRUE);
    EXPECT_EQ(t.text(false), "ab\n");
    EXPECT_EQ(copy_region(FALSE, 1), TRUE);
    EXPECT_EQ(t.message(), "[region copied]");
}

TEST(Region, CaseChangesAndUndoes) {
    TestEditor t;
    t.set_text(DOT + "abc D\xe0" + MARK + "f\n");
    EXPECT_EQ(case_region_upper(FALSE, 1), TRUE);
    // The literal is split before "f" because a hex escape would otherwise take that letter as
    // another digit. The "f" lies after the mark and keeps its case.
    EXPECT_EQ(t.text(false), "ABC D\xc0" "f\n");
    EXPECT_EQ(case_region_lower(FALSE, 1), TRUE);
    // Lowering affects the whole region, so the "D" that was a capital at the start comes back as
    // "d".
    EXPECT_EQ(t.text(false), "abc d\xe0" "f\n");
}

// Case over lines: only the region's bytes change, on the first and last
// line too, and one undo gives every line back as it was.
TEST(Region, CaseOverLinesUndoesWhole) {
    struct Case {
        std::string text, upper, lower;
    };
    for (const Case& c : std::vector<Case>{
             {"ab" + DOT + "cd\nEfG\n\nhI" + MARK + "jk\n", "abCD\nEFG\n\nHIjk\n", "abcd\nefg\n\nhijk\n"},
             {MARK + "xY\n12\nZz" + DOT + "\n", "XY\n12\nZZ\n", "xy\n12\nzz\n"},
         }) {
        for (bool upper : {true, false}) {
            TestEditor t;
            t.set_text(c.text);
            std::string before = t.text(false);
            t.type(upper ? "^X^U" : "^X^L");
            EXPECT_EQ(t.text(false), upper ? c.upper : c.lower) << c.text;
            t.type("^_");
            EXPECT_EQ(t.text(false), before) << c.text;
        }
    }
}

TEST(Region, NarrowHidesWholeLinesAndWidenRestores) {
    TestEditor t;
    t.set_text("l1\nline2" + DOT + "x\nl3\nl" + MARK + "4\nl5\n");
    EXPECT_EQ(narrow_to_region(FALSE, 1), TRUE);
    EXPECT_EQ(t.message(), "[Buffer is narrowed]");
    // The line holding the later end is hidden whole, though the region reaches into it; the line
    // holding the earlier end stays whole. The dot goes to the start of what is left.
    EXPECT_EQ(t.text(), DOT + "line2x\nl3\n");
    EXPECT_EQ(narrow_to_region(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "%This buffer is already narrowed");
    // leave the dot at the end of the narrowed text, then widen
    Window* wp = t.editor().cur_window;
    wp->dot_line = t.editor().cur_buffer->header;
    wp->dot_off = 0;
    EXPECT_EQ(widen_from_region(FALSE, 1), TRUE);
    EXPECT_EQ(t.message(), "[Buffer is widened]");
    // A dot on the header while narrowed means the end of the visible text. After widening it must
    // be at the first line that was hidden below, "l4", not at the end of the buffer.
    EXPECT_EQ(t.text(), "l1\nline2x\nl3\n" + DOT + "l4\nl5\n");
    EXPECT_EQ(widen_from_region(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "%This buffer is not narrowed");
}

TEST(Region, NarrowNeedsAFullLine) {
    TestEditor t;
    t.set_text("a" + DOT + "bc" + MARK + "d\n");
    EXPECT_EQ(narrow_to_region(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "%Must narrow at least 1 full line");
}

TEST(Region, NarrowedLinesAreFreedWithTheBuffer) {
    // the leak checker sees the hidden lines freed at exit
    TestEditor t;
    t.set_text("a\n" + DOT + "b\nc\n" + MARK + "d\n");
    EXPECT_EQ(narrow_to_region(FALSE, 1), TRUE);
}

}  // namespace
