// The window commands: selecting, splitting, deleting, resizing, scrolling,
// the list-buffer display and the terminal area.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "core/commands.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "app/startup.h"
#include "display/redisplay.h"
#include "display/screen.h"
#include "display/window.h"
#include "macro/envvars.h"
#include "support/harness.h"
#include "terminal/terminal.h"
#include "files/bufswitch.h"
#include "text/buffer.h"

namespace {

using Geometry = std::vector<std::pair<int, int>>;  // (top_row, text_rows) top to bottom

struct Windows : ::testing::Test {
    TestEditor t;
    Editor& e() { return t.editor(); }
    Window* cur() { return e().cur_window; }
    Window* win(int i) {  // 0-based from the top
        Window* w = e().window_list;
        while (i-- > 0 && w) w = w->win_next;
        return w;
    }
    Geometry geometry() {
        Geometry g;
        for (Window* w = e().window_list; w; w = w->win_next) g.emplace_back(w->top_row, w->text_rows);
        return g;
    }
    // lines "line1".."lineN", the dot at the start of line `dot`
    void numbered(int count, int dot = 1) {
        std::string s;
        for (int i = 1; i <= count; ++i) s += (i == dot ? DOT : "") + "line" + std::to_string(i) + "\n";
        t.set_text(s);
        // the view starts at the first line, as set; no reframe pending
        for (Window* w = e().window_list; w; w = w->win_next) w->win_flags &= ~W_REFRAME;
    }
    TextLine* line(Buffer* bp, int k) {  // 1-based; 0 the header
        TextLine* lp = bp->header;
        while (k-- > 0) lp = lp->succ();
        return lp;
    }
    TextLine* line(int k) { return line(e().cur_buffer, k); }
    std::string text_of_line(const TextLine* lp) {
        return std::string(reinterpret_cast<const char*>(lp->text()), (size_t)lp->used_len);
    }
    void settle() { update_display(true); }
};

// ---- split ------------------------------------------------------------------------

TEST_F(Windows, SplitByKeyGivesTwoWindowsOnTheScreen) {
    numbered(40, 3);
    settle();
    t.type("^X2");
    // 22 text rows: upper (22 - 1) / 2 = 10, lower 11
    EXPECT_EQ(geometry(), (Geometry{{0, 10}, {11, 11}}));
    EXPECT_EQ(cur(), win(0));
    EXPECT_EQ(e().cur_buffer->window_count, 2);
    EXPECT_EQ(win(1)->dot_line, line(3));
    EXPECT_EQ(win(1)->fg_color, e().global_fg);
    EXPECT_EQ(t.row(0), "line1");
    EXPECT_EQ(t.row(11), "line1");
    EXPECT_EQ(t.row(21), "line11");
    // mode lines: '=' fill on the current window only
    EXPECT_EQ(t.row(10).substr(0, 4), "====");
    EXPECT_NE(t.row(10).find("Quorvane"), std::string::npos);
    EXPECT_EQ(t.row(22).substr(0, 4), "----");
    EXPECT_NE(t.row(22).find("main"), std::string::npos);
}

TEST_F(Windows, SplitPlacesTheNewWindowByTheDot) {
    struct Case {
        const char* name;
        int dot;      // line of the dot (the top line is line 1)
        int f, n;
        bool cur_on_top;
        int top;      // the common top line after the split
    } cases[] = {
        {"dot near the top", 1, FALSE, 1, true, 1},
        {"dot on the upper window's last row", 11, FALSE, 1, true, 2},
        {"dot below the upper part", 15, FALSE, 1, false, 12},
        {"argument 1 keeps the current window on top", 15, TRUE, 1, true, 1},
        {"any other argument puts the new one above", 1, TRUE, 2, false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete_other_windows(FALSE, 1);
        numbered(40, c.dot);
        cur()->top_line = line(1);
        Window* old = cur();
        ASSERT_EQ(split_current_window(c.f, c.n), TRUE);
        EXPECT_EQ(cur(), old);
        EXPECT_EQ(cur() == win(0), c.cur_on_top);
        EXPECT_EQ(geometry(), (Geometry{{0, 10}, {11, 11}}));
        EXPECT_EQ(cur()->text_rows, c.cur_on_top ? 10 : 11);
        EXPECT_EQ(win(0)->top_line, line(c.top));
        EXPECT_EQ(win(1)->top_line, line(c.top));
        EXPECT_EQ(e().screen_list->first_window, e().window_list);
        for (Window* w = e().window_list; w; w = w->win_next)
            EXPECT_EQ(w->win_flags & (W_FULL | W_MODELINE), W_FULL | W_MODELINE);
        settle();
        EXPECT_EQ(t.row(e().disp.cursor_row), "line" + std::to_string(c.dot));
    }
}

TEST_F(Windows, NewWindowAboveStopsAtTheBufferEnd) {
    numbered(3, 1);
    ASSERT_EQ(split_current_window(TRUE, 4), TRUE);
    EXPECT_EQ(win(0)->top_line, e().cur_buffer->header);
    settle();
    EXPECT_EQ(t.row(e().disp.cursor_row), "line1");
}

TEST_F(Windows, SplitSizesAndRefusals) {
    TestEditor small(5, 80);  // 4 rows: one window of 3 text rows
    Editor& s = small.editor();
    ASSERT_EQ(s.cur_window->text_rows, 3);
    ASSERT_EQ(split_current_window(FALSE, 1), TRUE);
    Geometry g;
    for (Window* w = s.window_list; w; w = w->win_next) g.emplace_back(w->top_row, w->text_rows);
    EXPECT_EQ(g, (Geometry{{0, 1}, {2, 1}}));
    EXPECT_EQ(split_current_window(FALSE, 1), FALSE);
    EXPECT_EQ(small.message(), "Cannot split a 1 line window");

    TestEditor two(4, 80);  // one window of 2 text rows
    EXPECT_EQ(split_current_window(FALSE, 1), FALSE);
    EXPECT_EQ(two.message(), "Cannot split a 2 line window");
    EXPECT_EQ(two.editor().window_list->win_next, nullptr);
    two.editor().set.modeflag = FALSE;
    EXPECT_EQ(split_current_window(FALSE, 1), TRUE);
    EXPECT_EQ(two.editor().window_list->text_rows, 0);
    EXPECT_EQ(two.editor().window_list->win_next->text_rows, 1);
}

// ---- selecting --------------------------------------------------------------------

TEST_F(Windows, NextAndPreviousWindow) {
    split_current_window(FALSE, 1);
    split_current_window(FALSE, 1);  // three windows, the top one current
    Buffer* other = buffer_find("other", true, 0);
    next_window(FALSE, 1);
    buffer_switch(other);
    next_window(FALSE, 1);
    EXPECT_EQ(cur(), win(2));
    EXPECT_EQ(next_window(FALSE, 1), TRUE);
    EXPECT_EQ(cur(), win(0));
    EXPECT_EQ(previous_window(FALSE, 1), TRUE);
    EXPECT_EQ(cur(), win(2));
    EXPECT_EQ(previous_window(FALSE, 1), TRUE);
    EXPECT_EQ(cur(), win(1));
    EXPECT_EQ(e().cur_buffer, other);
    for (Window* w = e().window_list; w; w = w->win_next) EXPECT_TRUE(w->win_flags & W_MODELINE);

    struct Case { int (*cmd)(int, int); int n; int want; } cases[] = {
        {next_window, 1, 0}, {next_window, 3, 2}, {next_window, -1, 2}, {next_window, -3, 0},
        {previous_window, 1, 2}, {previous_window, 3, 0}, {previous_window, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(c.cmd(TRUE, c.n), TRUE);
        EXPECT_EQ(cur(), win(c.want));
        EXPECT_EQ(e().cur_buffer, cur()->buffer);
    }
    next_window(TRUE, 2);
    for (int n : {0, 4, -4, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(next_window(TRUE, n), FALSE);
        EXPECT_EQ(t.message(), "Window number out of range");
        EXPECT_EQ(previous_window(TRUE, n), FALSE);
        EXPECT_EQ(cur(), win(1));
    }
    // typed: ^XO and ^XP, and an argument
    t.type("^XO");
    EXPECT_EQ(cur(), win(2));
    t.type("^U-1^XO^XP");
    EXPECT_EQ(cur(), win(1));
    // the queries
    EXPECT_EQ(window_number(), 2);
    EXPECT_EQ(window_total(), 3);
    EXPECT_EQ(std::string(env_read(env_index("curwind"))), "2");
    EXPECT_EQ(std::string(env_read(env_index("numwind"))), "3");
    EXPECT_EQ(env_write(env_index("curwind"), "9"), TRUE);  // result TRUE whatever next-window says
    EXPECT_EQ(cur(), win(1));
    EXPECT_EQ(env_write(env_index("curwind"), "3"), TRUE);
    EXPECT_EQ(cur(), win(2));
}

TEST_F(Windows, SaveAndRestoreWindow) {
    split_current_window(FALSE, 1);
    Window* top = cur();
    EXPECT_EQ(restore_window(FALSE, 1), FALSE);  // nothing remembered yet
    EXPECT_EQ(t.message(), "[No such window exists]");
    save_window(FALSE, 1);
    next_window(FALSE, 1);
    EXPECT_EQ(restore_window(FALSE, 1), TRUE);
    EXPECT_EQ(cur(), top);
    // deleted: forgotten at once, so a new window that takes its place in
    // memory is never mistaken for it
    delete_window(FALSE, 1);
    EXPECT_EQ(e().win.saved_window, nullptr);
    split_current_window(FALSE, 1);
    EXPECT_EQ(restore_window(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[No such window exists]");
    // freed by delete-other-windows and by a smaller screen, too
    next_window(FALSE, 1);
    save_window(FALSE, 1);
    previous_window(FALSE, 1);
    delete_other_windows(FALSE, 1);
    EXPECT_EQ(e().win.saved_window, nullptr);
    EXPECT_EQ(restore_window(FALSE, 1), FALSE);
    split_current_window(FALSE, 1);
    next_window(FALSE, 1);
    save_window(FALSE, 1);
    change_screen_size(TRUE, 5);
    EXPECT_EQ(e().win.saved_window, nullptr);
    EXPECT_EQ(restore_window(FALSE, 1), FALSE);
    // a window that stays is still remembered
    Window* kept = cur();
    save_window(FALSE, 1);
    split_current_window(FALSE, 1);
    next_window(FALSE, 1);
    ASSERT_NE(cur(), kept);
    delete_window(FALSE, 1);
    EXPECT_EQ(e().win.saved_window, kept);
}

// ---- deleting ---------------------------------------------------------------------

TEST_F(Windows, DeleteWindowGivesTheRowsToANeighbour) {
    EXPECT_EQ(delete_window(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "Can not delete this window");

    numbered(40, 5);
    split_current_window(FALSE, 1);
    split_current_window(FALSE, 1);  // (0,4) (5,5) (11,11)
    ASSERT_EQ(geometry(), (Geometry{{0, 4}, {5, 5}, {11, 11}}));
    // the top window: the one below starts on row 0, its top line unchanged
    TextLine* below_top = win(1)->top_line;
    Window* below = win(1);
    EXPECT_EQ(delete_window(FALSE, 1), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 10}, {11, 11}}));
    EXPECT_EQ(cur(), below);
    EXPECT_EQ(e().window_list, below);
    EXPECT_EQ(e().screen_list->first_window, below);
    EXPECT_EQ(below->top_line, below_top);
    EXPECT_TRUE(below->win_flags & W_FULL);
    // a lower window: the one above grows
    next_window(FALSE, 1);
    EXPECT_EQ(delete_window(FALSE, 1), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 22}}));
    EXPECT_EQ(cur(), below);
    EXPECT_EQ(e().cur_buffer->window_count, 1);
    // typed
    t.type("^X2^XO^X0");
    EXPECT_EQ(geometry(), (Geometry{{0, 22}}));
}

TEST_F(Windows, ABufferKeepsThePositionOfItsLastWindow) {
    split_current_window(FALSE, 1);
    Buffer* other = buffer_find("other", true, 0);
    next_window(FALSE, 1);
    buffer_switch(other);
    t.set_text(other, "a\nb\nc" + DOT + "c\n");
    Window* w = cur();
    w->mark_line[4] = line(other, 1);
    w->mark_off[4] = 1;
    w->first_col = 3;
    delete_window(FALSE, 1);
    EXPECT_EQ(other->window_count, 0);
    EXPECT_EQ(other->saved.dot_line, line(other, 3));
    EXPECT_EQ(other->saved.dot_off, 1);
    EXPECT_EQ(other->saved.mark_line[4], line(other, 1));
    EXPECT_EQ(other->saved.mark_off[4], 1);
    EXPECT_EQ(other->saved.first_col, 3);
    // and gives it back to the next window that shows it
    buffer_switch(other);
    EXPECT_EQ(cur()->dot_line, line(other, 3));
    EXPECT_EQ(cur()->dot_off, 1);
}

TEST_F(Windows, DeleteOtherWindowsKeepsTheTextInPlace) {
    EXPECT_EQ(delete_other_windows(FALSE, 1), TRUE);  // one window: nothing to do
    EXPECT_EQ(geometry(), (Geometry{{0, 22}}));

    numbered(40, 1);
    split_current_window(FALSE, 1);
    next_window(FALSE, 1);
    split_current_window(FALSE, 1);  // (0,10) (11,5) (17,5), the middle current
    ASSERT_EQ(geometry(), (Geometry{{0, 10}, {11, 5}, {17, 5}}));
    Window* mid = cur();
    mid->top_line = line(15);
    EXPECT_EQ(delete_other_windows(FALSE, 1), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 22}}));
    EXPECT_EQ(e().window_list, mid);
    EXPECT_EQ(e().screen_list->first_window, mid);
    EXPECT_EQ(mid->top_line, line(4));  // 11 lines back
    EXPECT_EQ(e().cur_buffer->window_count, 1);
    EXPECT_EQ(mid->win_flags & (W_FULL | W_MODELINE), W_FULL | W_MODELINE);
    // near the start the top line stops at the first line
    split_current_window(TRUE, 1);
    next_window(FALSE, 1);
    cur()->top_line = line(3);
    delete_other_windows(FALSE, 1);
    EXPECT_EQ(cur()->top_line, line(1));
}

TEST_F(Windows, TerminalResizeKeepsEveryWindowThatFits) {
    numbered(40, 5);
    split_current_window(FALSE, 1);
    split_current_window(FALSE, 1);
    ASSERT_EQ(geometry(), (Geometry{{0, 4}, {5, 5}, {11, 11}}));
    // smaller: all three stay, each with its share of the rows
    t.term().resize(12, 60);
    t.type("^F");
    EXPECT_EQ(geometry(), (Geometry{{0, 1}, {2, 2}, {5, 5}}));
    EXPECT_EQ(e().cur_buffer->window_count, 3);
    // larger again
    t.term().resize(20, 60);
    t.type("^F");
    EXPECT_EQ(geometry(), (Geometry{{0, 2}, {3, 4}, {8, 10}}));
    for (int r : {2, 7, 18}) EXPECT_NE(t.row(r).find("Quorvane"), std::string::npos) << r;

    // too small for three: the bottom windows go, the current one with them
    Window* top = e().window_list;
    next_window(TRUE, 3);
    save_window(FALSE, 1);
    t.term().resize(5, 60);
    t.type("^F");
    EXPECT_EQ(geometry(), (Geometry{{0, 1}, {2, 1}}));
    EXPECT_EQ(e().cur_window, top->win_next);
    EXPECT_EQ(e().cur_buffer->window_count, 2);
    EXPECT_EQ(e().win.saved_window, nullptr);
    EXPECT_EQ(e().screen_list->first_window, top);
}

// ---- resizing ---------------------------------------------------------------------

TEST_F(Windows, GrowAndShrink) {
    EXPECT_EQ(grow_window(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "Only one window");
    EXPECT_EQ(shrink_window(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "Only one window");

    numbered(40, 1);
    split_current_window(FALSE, 1);  // (0,10) (11,11)
    win(1)->top_line = line(1);
    // by the neighbour's full size: refused, nothing changes
    EXPECT_EQ(grow_window(TRUE, 11), FALSE);
    EXPECT_EQ(t.message(), "Impossible change");
    EXPECT_EQ(geometry(), (Geometry{{0, 10}, {11, 11}}));
    EXPECT_EQ(shrink_window(TRUE, 10), FALSE);
    EXPECT_EQ(t.message(), "Impossible change");
    // by one less: the neighbour keeps one row; its top line follows
    EXPECT_EQ(grow_window(TRUE, 10), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 20}, {21, 1}}));
    EXPECT_EQ(win(1)->top_line, line(11));
    EXPECT_EQ(shrink_window(TRUE, 10), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 10}, {11, 11}}));
    EXPECT_EQ(win(1)->top_line, line(1));
    // negative counts turn around
    EXPECT_EQ(grow_window(TRUE, -3), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 7}, {8, 14}}));
    EXPECT_EQ(shrink_window(TRUE, -3), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 10}, {11, 11}}));
    EXPECT_EQ(grow_window(TRUE, INT_MIN), FALSE);
    EXPECT_EQ(shrink_window(TRUE, INT_MIN), FALSE);

    // the bottom window works with the one above; its own top line moves
    next_window(FALSE, 1);
    cur()->top_line = line(20);
    EXPECT_EQ(grow_window(TRUE, 2), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 8}, {9, 13}}));
    EXPECT_EQ(cur()->top_line, line(18));
    EXPECT_EQ(shrink_window(TRUE, 2), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 10}, {11, 11}}));
    EXPECT_EQ(cur()->top_line, line(20));

    // typed: ^XZ grows, ^X^Z shrinks
    t.type("^XZ^XZ^X^Z");
    EXPECT_EQ(geometry(), (Geometry{{0, 9}, {10, 12}}));

    // with mode lines off a window may keep no text row
    e().set.modeflag = FALSE;
    EXPECT_EQ(grow_window(TRUE, 9), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 0}, {1, 21}}));
    EXPECT_EQ(grow_window(TRUE, 1), FALSE);
}

TEST_F(Windows, ResizeWindowAndWline) {
    split_current_window(FALSE, 1);
    EXPECT_EQ(resize_window(FALSE, 5), TRUE);  // no argument: nothing
    EXPECT_EQ(geometry(), (Geometry{{0, 10}, {11, 11}}));
    EXPECT_EQ(resize_window(TRUE, 4), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 4}, {5, 17}}));
    EXPECT_EQ(resize_window(TRUE, 4), TRUE);
    EXPECT_EQ(resize_window(TRUE, 22), FALSE);
    EXPECT_EQ(t.message(), "Impossible change");
    EXPECT_EQ(resize_window(TRUE, INT_MIN), FALSE);
    EXPECT_EQ(resize_window(TRUE, INT_MAX), FALSE);
    EXPECT_EQ(env_write(env_index("wline"), "15"), TRUE);
    EXPECT_EQ(std::string(env_read(env_index("wline"))), "15");
    EXPECT_EQ(geometry(), (Geometry{{0, 15}, {16, 6}}));
}

// ---- scrolling ----------------------------------------------------------------------

TEST_F(Windows, MoveWindowUpAndDown) {
    numbered(40, 12);
    cur()->top_line = line(1);
    // the dot stays while it is in sight
    EXPECT_EQ(move_window_down(TRUE, 5), TRUE);
    EXPECT_EQ(cur()->top_line, line(6));
    EXPECT_EQ(cur()->dot_line, line(12));
    EXPECT_TRUE(cur()->win_flags & W_FULL);
    // out of sight: to the start of the middle row's line
    cur()->dot_off = 3;
    EXPECT_EQ(move_window_down(TRUE, 10), TRUE);
    EXPECT_EQ(cur()->top_line, line(16));
    EXPECT_EQ(cur()->dot_line, line(27));
    EXPECT_EQ(cur()->dot_off, 0);
    // up stops at the first line, down at the header
    EXPECT_EQ(move_window_up(TRUE, 100), TRUE);
    EXPECT_EQ(cur()->top_line, line(1));
    EXPECT_EQ(cur()->dot_line, line(12));
    EXPECT_EQ(move_window_up(TRUE, -100), TRUE);
    EXPECT_EQ(cur()->top_line, e().cur_buffer->header);
    EXPECT_EQ(cur()->dot_line, e().cur_buffer->header);
    EXPECT_EQ(move_window_down(TRUE, INT_MIN), TRUE);
    EXPECT_EQ(cur()->top_line, line(1));
    // typed: ^X^N and ^X^P, one line each
    t.type("^X^N^X^N^X^P");
    EXPECT_EQ(cur()->top_line, line(2));
    settle();
    EXPECT_EQ(t.row(0), "line2");
}

TEST_F(Windows, ScrollNextPagesTheOtherWindow) {
    numbered(100, 1);
    split_current_window(FALSE, 1);  // (0,10) (11,11)
    settle();
    Window* top = cur();
    EXPECT_EQ(scroll_next_down(FALSE, 1), TRUE);
    EXPECT_EQ(cur(), top);
    EXPECT_EQ(top->dot_line, line(1));
    EXPECT_NE(win(1)->dot_line, line(1));
    settle();
    EXPECT_NE(t.row(11), "line1");
    EXPECT_EQ(t.row(0), "line1");
    EXPECT_EQ(scroll_next_up(FALSE, 1), TRUE);
    EXPECT_EQ(cur(), top);
    settle();
    EXPECT_EQ(t.row(11), "line1");
}

TEST_F(Windows, RedrawDisplayPutsTheDotOnARow) {
    numbered(40, 30);
    struct Case { int f, n; int row; } cases[] = {
        {TRUE, 1, 0}, {TRUE, -1, 21}, {TRUE, 100, 21}, {FALSE, 1, 11}, {TRUE, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(redraw_display(c.f, c.n), TRUE);
        EXPECT_EQ(cur()->reframe_row, c.f ? c.n : 0);
        EXPECT_TRUE(cur()->win_flags & W_REFRAME);
        settle();
        EXPECT_EQ(t.row(c.row), "line30");
        EXPECT_EQ(window_dot_row(), c.row + 1);
    }
}

TEST_F(Windows, CwlineCountsFromTheTopLine) {
    numbered(40, 10);
    cur()->top_line = line(4);
    EXPECT_EQ(window_dot_row(), 7);
    EXPECT_EQ(std::string(env_read(env_index("cwline"))), "7");
    cur()->top_line = line(12);
    EXPECT_EQ(window_dot_row(), -1);
    cur()->top_line = line(4);
    EXPECT_EQ(env_write(env_index("cwline"), "2"), TRUE);
    EXPECT_EQ(cur()->dot_line, line(5));
}

// ---- list buffers -------------------------------------------------------------------

struct ListBuffers : Windows {
    Buffer* list(const char* name = "[List]") {
        Buffer* bp = buffer_find(name, true, B_INVISIBLE);
        t.set_text(bp, "item0\nitem1\nitem2\n");
        return bp;
    }
};

TEST_F(ListBuffers, WithoutPopupsASecondWindowShowsTheList) {
    e().set.popflag = FALSE;
    numbered(40, 3);
    Buffer* mainb = e().cur_buffer;
    Window* old = cur();
    Buffer* bp = list();
    EXPECT_EQ(show_list_buffer(bp), TRUE);
    EXPECT_EQ(cur(), old);
    EXPECT_EQ(e().cur_buffer, mainb);
    ASSERT_EQ(geometry(), (Geometry{{0, 10}, {11, 11}}));
    Window* lw = win(1);
    EXPECT_EQ(lw->buffer, bp);
    EXPECT_EQ(bp->window_count, 1);
    EXPECT_EQ(mainb->window_count, 1);
    EXPECT_EQ(lw->dot_line, line(bp, 1));
    EXPECT_EQ(lw->top_line, line(bp, 1));
    for (int i = 0; i < NMARKS; ++i) EXPECT_EQ(lw->mark_line[i], nullptr);
    EXPECT_TRUE(bp->modes & VIEW);
    settle();
    EXPECT_EQ(t.row(11), "item0");
    EXPECT_EQ(t.row(13), "item2");
    EXPECT_NE(t.row(22).find("[List]"), std::string::npos);

    // shown again: the window is reset to the first line
    lw->dot_line = line(bp, 2);
    lw->mark_line[0] = line(bp, 3);
    EXPECT_EQ(show_list_buffer(bp), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 10}, {11, 11}}));
    EXPECT_EQ(lw->dot_line, line(bp, 1));
    EXPECT_EQ(lw->mark_line[0], nullptr);

    // another list takes the first window that is not the current one; the
    // buffer it showed keeps its position
    Buffer* second = list("[Other]");
    lw->dot_line = line(bp, 3);
    EXPECT_EQ(show_list_buffer(second), TRUE);
    EXPECT_EQ(lw->buffer, second);
    EXPECT_EQ(bp->window_count, 0);
    EXPECT_EQ(bp->saved.dot_line, line(bp, 3));
    EXPECT_EQ(second->window_count, 1);

    // from the lower window the list goes to the top one
    next_window(FALSE, 1);
    buffer_switch(mainb);
    EXPECT_EQ(show_list_buffer(bp), TRUE);
    EXPECT_EQ(win(0)->buffer, bp);
    EXPECT_EQ(cur(), win(1));
    EXPECT_EQ(mainb->window_count, 1);
}

TEST_F(ListBuffers, SplitFailureIsReported) {
    TestEditor two(4, 80);  // a window of 2 text rows cannot be split
    two.editor().set.popflag = FALSE;
    Buffer* bp = buffer_find("[List]", true, B_INVISIBLE);
    EXPECT_EQ(show_list_buffer(bp), FALSE);
    EXPECT_EQ(two.message(), "Cannot split a 2 line window");
    EXPECT_EQ(bp->window_count, 0);
}

TEST_F(ListBuffers, WithPopupsThePagerShowsIt) {
    Buffer* bp = list();
    EXPECT_EQ(show_list_buffer(bp), TRUE);  // the script's end answers the pager
    EXPECT_EQ(t.row(0), "item0");
    EXPECT_EQ(window_total(), 1);
    EXPECT_EQ(bp->window_count, 0);
}

TEST_F(ListBuffers, ABufferShownOnlyOnAnotherScreenIsShownHereToo) {
    e().set.popflag = FALSE;
    Buffer* bp = list();
    Screen* sp = new_screen("OTHER", bp);  // not shown: appended after MAIN
    ASSERT_NE(sp, nullptr);
    ASSERT_EQ(bp->window_count, 1);
    EXPECT_EQ(show_list_buffer(bp), TRUE);
    EXPECT_EQ(window_total(), 2);
    EXPECT_EQ(win(1)->buffer, bp);
    EXPECT_EQ(bp->window_count, 2);
    // the other screen's window is not touched
    EXPECT_EQ(sp->first_window->top_line, bp->header);
}

// ---- the terminal area --------------------------------------------------------------

TEST_F(Windows, ChangeScreenSizeShrinksAndGrowsTheTiling) {
    Terminal* term = e().term;
    EXPECT_EQ(change_screen_size(TRUE, 2), FALSE);
    EXPECT_EQ(t.message(), "%Screen size out of range");
    EXPECT_EQ(change_screen_size(TRUE, term->max_rows + 2), FALSE);
    EXPECT_EQ(change_screen_size(TRUE, INT_MIN), FALSE);
    EXPECT_EQ(change_screen_size(TRUE, 24), TRUE);  // the size in use
    e().disp.redraw_all_pending = false;
    EXPECT_EQ(change_screen_size(TRUE, 24), TRUE);
    EXPECT_FALSE(e().disp.redraw_all_pending);

    split_current_window(FALSE, 1);
    split_current_window(FALSE, 1);  // (0,4) (5,5) (11,11)
    next_window(TRUE, 3);
    // the window cut in its text: shorter
    EXPECT_EQ(change_screen_size(TRUE, 15), TRUE);
    EXPECT_EQ(term->rows, 14);
    EXPECT_TRUE(e().disp.redraw_all_pending);
    EXPECT_EQ(geometry(), (Geometry{{0, 4}, {5, 5}, {11, 2}}));
    // a window that would start below the screen goes; the current one too
    EXPECT_EQ(change_screen_size(TRUE, 9), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 4}, {5, 2}}));
    EXPECT_EQ(cur(), win(0));
    EXPECT_EQ(e().cur_buffer->window_count, 2);
    // one that would keep only its mode line goes, the one above takes the row
    EXPECT_EQ(change_screen_size(TRUE, 7), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 5}}));
    EXPECT_EQ(e().cur_buffer->window_count, 1);
    // growing: the bottom window takes the new rows; no argument is the full size
    EXPECT_EQ(change_screen_size(TRUE, 3), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 1}}));
    EXPECT_EQ(change_screen_size(FALSE, 1), TRUE);
    EXPECT_EQ(term->rows, term->max_rows);
    EXPECT_EQ(geometry(), (Geometry{{0, 22}}));
    EXPECT_EQ(env_write(env_index("pagelen"), "10"), TRUE);
    EXPECT_EQ(std::string(env_read(env_index("pagelen"))), "10");
    settle();
    EXPECT_NE(t.row(8).find("Quorvane"), std::string::npos);
}

TEST_F(Windows, ChangeScreenSizeWithoutModeLinesKeepsAOneRowWindow) {
    e().set.modeflag = FALSE;
    split_current_window(FALSE, 1);  // (0,10) (11,11)
    EXPECT_EQ(change_screen_size(TRUE, 13), TRUE);
    EXPECT_EQ(geometry(), (Geometry{{0, 10}, {11, 0}}));
    settle();
}

TEST_F(Windows, ChangeScreenWidthAndOrigins) {
    Terminal* term = e().term;
    struct Case { int f, n; int status; int cols, margin, jump; } cases[] = {
        {TRUE, 9, FALSE, 80, 8, 64},   {TRUE, 10, TRUE, 10, 1, 8},
        {TRUE, 81, FALSE, 10, 1, 8},   {TRUE, 45, TRUE, 45, 4, 37},
        {FALSE, 1, TRUE, 80, 8, 64},   {TRUE, INT_MIN, FALSE, 80, 8, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        e().cur_window->win_flags = 0;
        EXPECT_EQ(change_screen_width(c.f, c.n), c.status);
        if (c.status != TRUE) EXPECT_EQ(t.message(), "%Screen width out of range");
        else EXPECT_EQ(cur()->win_flags & (W_MOVED | W_FULL | W_MODELINE), W_MOVED | W_FULL | W_MODELINE);
        EXPECT_EQ(term->cols, c.cols);
        EXPECT_EQ(term->margin, c.margin);
        EXPECT_EQ(term->scroll_size, c.jump);
    }
    // origins: within what the smaller screen leaves free
    change_screen_width(TRUE, 60);
    change_screen_size(TRUE, 20);
    EXPECT_EQ(change_screen_column(TRUE, 20), TRUE);
    EXPECT_EQ(term->col_origin, 20);
    EXPECT_EQ(std::string(env_read(env_index("orgcol"))), "20");
    EXPECT_EQ(change_screen_column(TRUE, 21), FALSE);
    EXPECT_EQ(t.message(), "%Column origin out of range");
    EXPECT_EQ(change_screen_column(TRUE, -1), FALSE);
    EXPECT_EQ(term->col_origin, 20);
    EXPECT_EQ(change_screen_column(FALSE, 7), TRUE);
    EXPECT_EQ(term->col_origin, 0);
    EXPECT_EQ(change_screen_row(TRUE, 4), TRUE);
    EXPECT_EQ(term->row_origin, 4);
    EXPECT_EQ(change_screen_row(TRUE, 5), FALSE);
    EXPECT_EQ(t.message(), "%Row origin out of range");
    EXPECT_EQ(change_screen_row(FALSE, 1), TRUE);
    EXPECT_EQ(term->row_origin, 0);
    settle();
}

}  // namespace

// ---- a size change while a prompt waits ---------------------------------------------

// Types `before`, changes the size to rows x cols while the editor waits
// for the next key, types `after`, and gives the screen as it was while
// it waited after the change.
static std::vector<std::string> shown_after_resize(TestEditor& t, const std::string& before, int rows,
                                                   int cols, const std::string& after) {
    t.keys(before);
    t.term().add_resize(rows, cols);
    t.term().add_snapshot();
    t.keys(after);
    t.run();
    if (t.term().snapshots().size() != 1u) return {};
    return t.term().snapshots()[0];
}

TEST(ResizeDuringAPrompt, ThePromptAndItsReplyAreDrawnAgain) {
    TestEditor t;
    split_current_window(FALSE, 1);
    std::vector<std::string> shown = shown_after_resize(t, "M-xadd-mode^Mwr", 12, 60, "ap^M");
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown[11], "Mode to add: wr");
    EXPECT_NE(shown[10].find("Quorvane"), std::string::npos) << "both windows still shown";
    EXPECT_NE(shown[4].find("Quorvane"), std::string::npos) << shown[4];
    // typing went on where it was
    EXPECT_EQ(ed->cur_buffer->modes, WRAP);
    EXPECT_EQ(window_total(), 2);
}

TEST(ResizeDuringAPrompt, AYesNoQuestionAndANamePrompt) {
    TestEditor t;
    t.set_text("x\n");
    ed->cur_buffer->buf_flags |= B_CHANGED;
    t.keys("^X^C");
    t.term().add_resize(10, 50);
    t.term().add_snapshot();
    t.keys("n^X^F/tmp/no");
    t.term().add_resize(14, 70);
    t.term().add_snapshot();
    t.keys("^G");
    t.run();
    ASSERT_EQ(t.term().snapshots().size(), 2u);
    EXPECT_EQ(t.term().snapshots()[0][9], "Modified buffers exist. Leave anyway [y/n]?");
    EXPECT_EQ(t.term().snapshots()[1][13].rfind("Find file", 0), 0u) << t.term().snapshots()[1][13];
    EXPECT_NE(t.term().snapshots()[1][13].find("/tmp/no"), std::string::npos);
}

TEST(ResizeDuringAPrompt, AKeyPromptIsDrawnAgain) {
    TestEditor t;
    std::vector<std::string> shown = shown_after_resize(t, "^X?", 10, 50, "^F");
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown[9], ": describe-key");
    EXPECT_EQ(t.message(), ": describe-key ^F forward-character");
}

// The report of a failed procedure and its line stay in sight over a size
// change until the continue prompt is answered.
TEST(ResizeDuringAPrompt, TheContinuePromptAndItsReportAreDrawnAgain) {
    TestEditor t;
    Buffer* bp = buffer_find("work", true, 0);
    t.set_text(bp, "nosuch-command\n");
    std::vector<std::string> shown = shown_after_resize(t, "M-xexecute-buffer^Mwork^M", 12, 60, " ");
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown[11], "--- Press any key to Continue ---");
    EXPECT_NE(shown[10].find("in < work> at line 1"), std::string::npos) << shown[10];
    EXPECT_EQ(shown[9], "nosuch-command");
    EXPECT_FALSE(ed->loop.error_wait);
}

TEST(ResizeDuringAPrompt, TheDebuggersLineIsDrawnAgain) {
    TestEditor t;
    ed->set.debug = TRUE;
    std::vector<std::string> shown = shown_after_resize(t, "M-xset^M%a^M1^M", 12, 60, " ");
    ed->set.debug = FALSE;
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown[11], "(((%a <- 1)))");
}
