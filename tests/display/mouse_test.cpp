// The mouse commands through the loop: presses, double presses, drags of
// text and of mode lines, the wheel, and keyboard macros of mouse keys.
#include <gtest/gtest.h>

#include <string>

#include "core/commands.h"
#include "core/editor.h"
#include "core/keytext.h"
#include "support/harness.h"

namespace {

// Left press, drag and release at a cell.
constexpr KeyCode PRESS = MOUS | 'a', DRAG = MOUS | 'b', RELEASE = MOUS | 'c';

void click(TestEditor& t, int col, int row) {
    t.term().add_mouse(PRESS, col, row);
    t.term().add_mouse(RELEASE, col, row);
}

std::string numbered_lines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

int line_number(const Window* w, const TextLine* lp) {
    int n = 1;
    for (TextLine* p = w->buffer->header->succ(); p != lp && p != w->buffer->header; p = p->succ()) ++n;
    return n;
}

}  // namespace

TEST(Mouse, APressMovesTheDotToTheCell) {
    struct Case {
        int col, row;
        std::string text;
    } cases[] = {
        {3, 1, "hello world\nsec‸ond\n\tx\n"},
        {0, 0, "‸hello world\nsecond\n\tx\n"},
        {40, 0, "hello world‸\nsecond\n\tx\n"},          // past the line's end
        {5, 2, "hello world\nsecond\n‸\tx\n"},           // inside a tab: its start
        {8, 2, "hello world\nsecond\n\t‸x\n"},
        {2, 9, "hello world\nsecond\n\tx\n‸"},           // below the text: its end
        {3, 23, "hello‸ world\nsecond\n\tx\n"},          // the message line: nothing
    };
    for (const Case& c : cases) {
        TestEditor t;
        t.set_text("hello‸ world\nsecond\n\tx\n");
        click(t, c.col, c.row);
        t.run();
        EXPECT_EQ(t.text(), c.text) << c.col << "," << c.row;
        EXPECT_EQ(t.editor().set.xpos, c.col);
        EXPECT_EQ(t.editor().set.ypos, c.row);
    }
}

TEST(Mouse, ADoublePressSelectsTheWord) {
    TestEditor t;
    t.set_text("‸one two_three four\n");
    click(t, 6, 0);
    click(t, 6, 0);
    t.run();
    EXPECT_EQ(t.text(true, true), "one †two_three‸ four\n");
    // a third press is a single one again
    click(t, 6, 0);
    t.run();
    EXPECT_EQ(t.text(), "one tw‸o_three four\n");
    // two presses on different cells are two single ones
    click(t, 1, 0);
    click(t, 2, 0);
    t.run();
    EXPECT_EQ(t.text(), "on‸e two_three four\n");
}

TEST(Mouse, ADragMarksTheRegionHighlightedWhileItGoesOn) {
    TestEditor t;
    t.set_text("‸first line\nsecond line\nthird\n");
    t.editor().set.hilight = 3;
    t.term().add_mouse(PRESS, 2, 0);
    t.term().add_mouse(DRAG, 3, 0);
    t.term().add_mouse(DRAG, 4, 1);
    t.run();
    EXPECT_EQ(t.text(true, true), "fi†rst line\nseco‸nd line\nthird\n");
    EXPECT_TRUE(t.term().cell(0, 2).rev) << "the region is drawn highlighted";
    EXPECT_TRUE(t.term().cell(1, 3).rev);
    EXPECT_FALSE(t.term().cell(0, 1).rev);
    EXPECT_FALSE(t.term().cell(1, 4).rev);
    t.term().add_mouse(RELEASE, 6, 1);
    t.run();
    EXPECT_EQ(t.text(true, true), "fi†rst line\nsecond‸ line\nthird\n");
    EXPECT_EQ(t.editor().set.hilight, 3) << "the highlight is given back";
    EXPECT_FALSE(t.term().cell(0, 2).rev);
    // a drag after another key starts nothing
    t.keys("^F");
    t.term().add_mouse(DRAG, 0, 2);
    t.run();
    EXPECT_EQ(t.text(), "first line\nsecond ‸line\nthird\n");
}

TEST(Mouse, ADragPastTheWindowsEdgeScrolls) {
    TestEditor t;
    t.set_text("‸" + numbered_lines(60));
    Window* w = t.editor().cur_window;
    int rows = w->text_rows;
    t.term().add_mouse(PRESS, 0, 5);
    t.term().add_mouse(DRAG, 0, rows);       // the mode line: past the bottom
    t.term().add_mouse(DRAG, 0, rows + 3);
    t.run();
    EXPECT_EQ(line_number(w, w->top_line), 3);
    EXPECT_EQ(line_number(w, w->dot_line), rows + 2);
    EXPECT_EQ(line_number(w, w->mark_line[0]), 6);
    t.term().add_mouse(DRAG, 0, 0);
    t.run();
    EXPECT_EQ(line_number(w, w->dot_line), 3) << "the top row, not scrolled yet";
}

TEST(Mouse, PressesSelectWindowsAndDraggingAModeLineResizesThem) {
    TestEditor t;
    t.set_text("‸" + numbered_lines(40));
    t.type("^X2");
    Window* top = t.editor().window_list;
    Window* bottom = top->win_next;
    ASSERT_NE(bottom, nullptr);
    // the other window: selected, its dot at the cell
    click(t, 4, bottom->top_row + 1);
    t.run();
    EXPECT_EQ(t.editor().cur_window, bottom);
    EXPECT_EQ(bottom->dot_off, 4);
    // the top window's mode line: selects it, and drags the border
    int top_rows = top->text_rows, bottom_rows = bottom->text_rows;
    int border = top->top_row + top->text_rows;
    t.term().add_mouse(PRESS, 10, border);
    t.run();
    EXPECT_EQ(t.editor().cur_window, top);
    t.term().add_mouse(DRAG, 10, border + 3);
    t.term().add_mouse(RELEASE, 10, border + 4);
    t.run();
    EXPECT_EQ(top->text_rows, top_rows + 4);
    EXPECT_EQ(bottom->text_rows, bottom_rows - 4);
    EXPECT_EQ(bottom->top_row, border + 5);
    // never past the window below
    t.term().add_mouse(PRESS, 10, border + 4);
    t.term().add_mouse(DRAG, 10, 22);
    t.run();
    EXPECT_EQ(bottom->text_rows, 1);
    EXPECT_EQ(top->text_rows + bottom->text_rows + 2, 23);
}

TEST(Mouse, TheWheelScrollsTheWindowUnderThePointer) {
    TestEditor t;
    t.set_text("‸" + numbered_lines(80));
    t.type("^X2");
    Window* top = t.editor().window_list;
    Window* bottom = top->win_next;
    t.term().add_mouse(MOUS | 'v', 0, bottom->top_row + 2);
    t.term().add_mouse(MOUS | 'v', 0, bottom->top_row + 2);
    t.run();
    EXPECT_EQ(t.editor().cur_window, top) << "not made current";
    EXPECT_EQ(line_number(bottom, bottom->top_line), 7);
    t.term().add_mouse(MOUS | 'u', 0, bottom->top_row);
    t.run();
    EXPECT_EQ(line_number(bottom, bottom->top_line), 4);
    EXPECT_EQ(line_number(top, top->top_line), 1);
    // at the top it stays there
    t.term().add_mouse(MOUS | 'u', 0, 1);
    t.run();
    EXPECT_EQ(line_number(top, top->top_line), 1);
}

TEST(Mouse, AMacroKeepsAClickWithItsCellAndADragAsItsEnds) {
    TestEditor t;
    t.set_text("‸abcdef\nghijkl\nmnopqr\n");
    t.keys("^X(");
    click(t, 3, 1);
    t.term().add_mouse(PRESS, 1, 0);
    for (int c = 2; c <= 5; ++c) t.term().add_mouse(DRAG, c, 2);
    t.term().add_mouse(RELEASE, 5, 2);
    t.keys("^X)");
    t.run();
    EXPECT_EQ(t.text(true, true), "a†bcdef\nghijkl\nmnopq‸r\n");
    LoopState& L = t.editor().loop;
    // press, release, press, one drag, release (each with its cell), then
    // the keys of ^X )
    EXPECT_EQ(L.macro_end, 5 * 3 + 2);
    t.set_text("‸abcdef\nghijkl\nmnopqr\n");
    t.editor().set.xpos = t.editor().set.ypos = 0;
    t.type("^XE");
    EXPECT_EQ(t.text(true, true), "a†bcdef\nghijkl\nmnopq‸r\n");
    EXPECT_EQ(t.editor().set.xpos, 5);
    EXPECT_EQ(t.editor().set.ypos, 2);
}

TEST(Mouse, MouseKeysAreNamedAndBound) {
    char buf[KEYTEXT_LEN];
    EXPECT_EQ(std::string(key_to_text(MOUS | 'a', buf)), "MSa");
    EXPECT_EQ(std::string(key_to_text(MOUS | SHFT | 'a', buf)), "S-MSa");
    EXPECT_EQ(std::string(key_to_text(MOUS | CTRL | 'v', buf)), "MS^v");
    TestEditor t;
    for (const char* k : {"MSa", "S-MSa", "MSM-g", "MS^v"}) {
        std::string s = k;
        EXPECT_EQ(std::string(key_to_text(text_to_key(s.data()), buf)), k);
    }
    t.set_text("abc‸\n");
    // a binding made for a mouse key runs like any other
    t.keys("M-xbind-to-key\rbeginning-of-line\r");
    t.term().add_mouse(MOUS | 'g', 9, 9);
    t.run();
    t.term().add_mouse(MOUS | 'g', 9, 9);
    t.run();
    EXPECT_EQ(t.text(), "‸abc\n");
    t.keys("M-xdescribe-key\r");
    t.term().add_mouse(MOUS | 'g', 1, 1);
    t.run();
    EXPECT_EQ(t.message(), ": describe-key MSg beginning-of-line");
}
