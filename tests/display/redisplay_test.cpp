// Redisplay on the scripted terminal: what the rows show after an update.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <regex>
#include <string>

#include "core/commands.h"
#include "display/redisplay.h"
#include "display/vscreen.h"
#include "support/harness.h"
#include "terminal/terminal.h"
#include "text/linenum.h"
#include "text/mem.h"

namespace {

constexpr int MODE_ROW = 22;  // 24-line terminal: 22 text rows, mode line, message line

struct Redisplay : ::testing::Test {
    TestEditor t;
    Editor& e() { return t.editor(); }
    Window* w() { return e().cur_window; }
    void show() { update_display(false); }
    // Puts the dot on line `line` (0-based), offset `off`, as a motion would.
    void move_dot(int line, int off) {
        TextLine* lp = e().cur_buffer->header->succ();
        for (int i = 0; i < line; ++i) lp = lp->succ();
        w()->dot_line = lp;
        w()->dot_off = off;
        w()->win_flags |= W_MOVED;
    }
    TextLine* line_at(int line) {
        TextLine* lp = e().cur_buffer->header->succ();
        for (int i = 0; i < line; ++i) lp = lp->succ();
        return lp;
    }
    std::string fill_to(std::string s, char c, size_t width = 80) {
        while (s.size() < width) s += c;
        return s;
    }
};

std::string digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (char)('0' + i % 10);
    return s;
}

TEST_F(Redisplay, ModeLineOfTheCurrentWindow) {
    t.set_text("abc\n");
    Buffer* b = e().cur_buffer;
    b->buf_flags |= B_CHANGED;
    b->modes = WRAP;
    std::strcpy(b->file_name, "foo.c");
    show();
    EXPECT_EQ(t.row(MODE_ROW), fill_to("=*== Quorvane 4.04 (WRAP) == main == File: foo.c ", '='));
    for (int c = 0; c < 80; ++c) ASSERT_TRUE(t.term().cell(MODE_ROW, c).rev) << c;
    EXPECT_FALSE(t.term().cell(0, 0).rev);
    EXPECT_EQ(t.row(0), "abc");

    b->buf_flags = B_TRUNCATED | B_NARROWED;
    b->modes = CMODE | VIEW | ABBREV;
    b->file_name[0] = 0;
    w()->win_flags |= W_MODELINE;
    show();
    EXPECT_EQ(t.row(MODE_ROW), fill_to("#=<> Quorvane 4.04 (CMODE VIEW ABBREV) == main ==", '='));
}

TEST_F(Redisplay, ModeLineOptionalParts) {
    t.set_text("ab\ncd" + DOT + "e\n");
    e().set.posflag = TRUE;
    e().set.dispundo = TRUE;
    e().cur_buffer->undo_count = 7;
    show();
    EXPECT_EQ(t.row(MODE_ROW), fill_to("==== Quorvane 4.04 {7} L:2 C:2 () == main ==", '='));
    e().cur_buffer->redo_count = 3;  // the count only: no record is read
    w()->win_flags |= W_MODELINE;
    show();
    EXPECT_EQ(t.row(MODE_ROW), fill_to("==== Quorvane 4.04 {7/3} L:2 C:2 () == main ==", '='));
    e().cur_buffer->redo_count = 0;

    e().set.posflag = FALSE;
    e().set.dispundo = FALSE;
    e().set.timeflag = TRUE;
    w()->win_flags |= W_MODELINE;
    show();
    EXPECT_TRUE(std::regex_match(t.row(MODE_ROW),
                                 std::regex("==== Quorvane 4\\.04 \\[[0-2][0-9]:[0-5][0-9]\\] \\(\\) == main =+")))
        << t.row(MODE_ROW);
    char now[8];
    ASSERT_TRUE(mode_line_time(now));
    EXPECT_EQ(std::strlen(now), 5u);
}

// The position report asks the buffer's line-number cache, so a keystroke
// deep in a long buffer does not count every line above the dot again.
TEST_F(Redisplay, PositionReportUsesTheLineNumberCache) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line\n";
    t.set_text(text);
    Buffer* b = e().cur_buffer;
    e().set.posflag = TRUE;
    move_dot(4998, 2);
    show();
    EXPECT_EQ(t.row(MODE_ROW), fill_to("==== Quorvane 4.04 L:4999 C:2 () == main ==", '='));
    int32_t known = 0;
    EXPECT_TRUE(lnum_known(b, w()->dot_line, &known));
    EXPECT_EQ(known, 4999);

    move_dot(4999, 0);
    w()->win_flags |= W_MODELINE;
    show();
    EXPECT_EQ(t.row(MODE_ROW), fill_to("==== Quorvane 4.04 L:5000 C:0 () == main ==", '='));
    // the end of the buffer is the line after the last
    w()->dot_line = b->header;
    w()->dot_off = 0;
    w()->win_flags |= W_MOVED | W_MODELINE;
    show();
    EXPECT_EQ(t.row(MODE_ROW), fill_to("==== Quorvane 4.04 L:5001 C:0 () == main ==", '='));
}

// A second window below the first, as a split would leave them.
static Window* add_window_below(Editor& e, int upper_rows) {
    Window* top = e.cur_window;
    auto* nw = static_cast<Window*>(mem_get(sizeof(Window)));
    std::memcpy(nw, top, sizeof(Window));
    nw->win_next = nullptr;
    nw->top_row = upper_rows + 1;
    nw->text_rows = top->text_rows - upper_rows - 1;
    nw->win_flags = W_FULL | W_MODELINE;
    top->text_rows = upper_rows;
    top->win_next = nw;
    top->win_flags |= W_FULL | W_MODELINE;
    ++top->buffer->window_count;
    return nw;
}

TEST_F(Redisplay, InactiveModeLineFill) {
    t.set_text("one\ntwo\n");
    add_window_below(e(), 10);
    show();
    EXPECT_EQ(t.row(10), fill_to("==== Quorvane 4.04 () == main ==", '='));
    EXPECT_EQ(t.row(MODE_ROW), fill_to("---- Quorvane 4.04 () -- main --", '-'));
    EXPECT_EQ(t.row(11), "one");

    // with standout the other windows' lines are filled with blanks
    t.term().can_reverse = true;
    mark_all_modelines();
    show();
    EXPECT_EQ(t.row(MODE_ROW), "     Quorvane 4.04 ()    main");
    EXPECT_TRUE(t.term().cell(MODE_ROW, 79).rev);
}

TEST_F(Redisplay, ModeLinesOffGiveTheirRowToText) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "l" + std::to_string(i) + "\n";
    t.set_text(text);
    e().set.modeflag = FALSE;
    show();
    EXPECT_EQ(t.row(MODE_ROW), "l22");
}

TEST_F(Redisplay, TabsAndControlCharacters) {
    struct Case {
        int hardtab;
        std::string line;
        std::string shown;
    } cases[] = {
        {8, "a\tb", "a       b"},
        {8, "abcde\tf", "abcde   f"},   // a tab at column 5 fills 5..7
        {4, "\t\tx", "        x"},
        {0, "a\tb", "a^Ib"},
        {-1, "a\tb", "a^Ib"},
        {8, "x\x01y\x7f", "x^Ay^?"},
        {8, std::string("\x1b[0m"), "^[[0m"},
    };
    for (const Case& c : cases) {
        e().set.hardtab = c.hardtab;
        t.set_text(c.line + "\n");
        show();
        EXPECT_EQ(t.row(0), c.shown) << c.hardtab << " " << c.line;
    }
}

TEST_F(Redisplay, BytesAboveAscii) {
    struct Case {
        bool disphigh;
        std::string line;
        std::string shown;
    } cases[] = {
        {false, "a\x9b" "b", "a<9b>b"},   // a C1 control byte is never sent
        {true, "a\x9b" "b", "a^!^[b"},
        {true, "\x81", "^!^A"},
        {true, "\x89", "^!^I"},
        {true, "\xff", "^!^?"},
        {true, "\xe9", "^!i"},
        {false, "\xe9", "\xe9"},
    };
    for (const Case& c : cases) {
        e().set.disphigh = c.disphigh;
        t.set_text(c.line + "\n");
        show();
        EXPECT_EQ(t.row(0), c.shown) << c.disphigh << " " << c.line;
    }
    // the cursor stands after what the byte shows
    e().set.disphigh = TRUE;
    t.set_text("\x81" + DOT + "x\n");
    show();
    EXPECT_EQ(t.term().cursor_col(), 4);
}

TEST_F(Redisplay, HugeTabWidthNeitherHangsNorOverflows) {
    e().set.hardtab = 2000000000;
    t.set_text(DOT + "\tx\t\ty\n");
    show();
    EXPECT_EQ(t.row(0), fill_to("", ' ', 79) + "$");
    move_dot(0, 5);
    show();
    EXPECT_NE(t.row(MODE_ROW).find("[<"), std::string::npos);
    EXPECT_LT(t.term().cursor_col(), 79);
}

// Columns saturate instead of overflowing, for every kind of byte: a line
// of some hundred million control characters would get there otherwise.
TEST_F(Redisplay, DisplayColumnsSaturate) {
    e().set.disphigh = TRUE;
    const int big = INT_MAX - 2;
    for (unsigned char c : {(unsigned char)'a', (unsigned char)0x01, (unsigned char)0x9B,
                            (unsigned char)'\t'}) {
        int next = display_advance(big, c);
        EXPECT_GE(next, 1 << 30) << (int)c;
        EXPECT_LE(next, big) << (int)c;
        EXPECT_EQ(display_advance(next, c), next) << (int)c;   // no further growth
    }
    // ordinary columns are untouched
    EXPECT_EQ(display_advance(5, 'a'), 6);
    EXPECT_EQ(display_advance(5, 0x01), 7);
    EXPECT_EQ(display_advance(5, 0x9B), 9);
    EXPECT_EQ(display_advance(5, '\t'), 8);
}

TEST_F(Redisplay, LongLinesScrollTheWholeWindow) {
    std::string line = digits(100);
    t.set_text(line + "\n" + line + "\n");
    show();
    EXPECT_EQ(t.row(0), line.substr(0, 79) + "$");
    EXPECT_EQ(t.row(1), line.substr(0, 79) + "$");

    move_dot(0, 78);   // column cols - 2: still fits
    show();
    EXPECT_EQ(w()->first_col, 0);
    EXPECT_EQ(t.term().cursor_col(), 78);

    move_dot(0, 79);   // column cols - 1: one step right
    show();
    EXPECT_EQ(w()->first_col, 1);
    EXPECT_EQ(t.row(0), line.substr(1, 79) + "$");
    EXPECT_EQ(t.row(1), line.substr(1, 79) + "$");
    EXPECT_EQ(t.term().cursor_col(), 78);
    EXPECT_NE(t.row(MODE_ROW).find(" [<1]() == main"), std::string::npos) << t.row(MODE_ROW);

    e().set.hjump = 10;
    move_dot(0, 99);
    show();
    EXPECT_EQ(w()->first_col, 21);
    EXPECT_EQ(t.row(0), line.substr(21));

    move_dot(0, 5);    // back left, by steps of $hjump, never below 0
    show();
    EXPECT_EQ(w()->first_col, 1);
    move_dot(0, 0);
    show();
    EXPECT_EQ(w()->first_col, 0);
    EXPECT_EQ(t.row(0), line.substr(0, 79) + "$");
    EXPECT_EQ(t.row(MODE_ROW).find("[<"), std::string::npos);
}

TEST_F(Redisplay, LongLinesShiftOnlyTheCurrentLine) {
    e().set.hscroll = FALSE;
    std::string line = digits(200);
    t.set_text(line + "\n" + line + "\n");
    move_dot(0, 79);
    show();
    EXPECT_EQ(e().disp.shift_base, 73);
    EXPECT_EQ(t.row(0), "$" + line.substr(74, 78) + "$");
    EXPECT_EQ(t.row(1), line.substr(0, 79) + "$");
    EXPECT_EQ(t.term().cursor_col(), 6);
    EXPECT_EQ(w()->first_col, 0);

    move_dot(0, 144);
    show();
    EXPECT_EQ(e().disp.shift_base, 137);
    EXPECT_EQ(t.row(0), "$" + line.substr(138, 62));
    EXPECT_EQ(t.term().cursor_col(), 7);

    move_dot(1, 0);   // the shifted line is drawn normally again
    show();
    EXPECT_EQ(t.row(0), line.substr(0, 79) + "$");
    EXPECT_EQ(e().disp.shift_base, 0);
    EXPECT_EQ(t.term().cursor_col(), 0);
    EXPECT_EQ(t.term().cursor_row(), 1);
}

TEST_F(Redisplay, HighlightBetweenMarksTenAndEleven) {
    t.set_text("abcdef\nghijkl\nmnop\n");
    show();
    w()->mark_line[10] = line_at(0);
    w()->mark_off[10] = 2;
    w()->mark_line[11] = line_at(1);
    w()->mark_off[11] = 3;
    w()->win_flags |= W_MOVED;
    show();   // shown at once, not one update late
    auto rev = [&](int r) {
        std::string s;
        for (int c = 0; c < 8; ++c) s += t.term().cell(r, c).rev ? 'R' : '.';
        return s;
    };
    EXPECT_EQ(rev(0), "..RRRR..");
    EXPECT_EQ(rev(1), "RRR.....");
    EXPECT_EQ(rev(2), "........");

    // the marks in the other order give the same stretch
    std::swap(w()->mark_line[10], w()->mark_line[11]);
    std::swap(w()->mark_off[10], w()->mark_off[11]);
    w()->win_flags |= W_MOVED;
    show();
    EXPECT_EQ(rev(0), "..RRRR..");
    EXPECT_EQ(rev(1), "RRR.....");

    // unset: the highlight goes with the next redraw
    w()->mark_line[11] = nullptr;
    show();
    EXPECT_EQ(rev(0), "........");
    EXPECT_EQ(rev(1), "........");
    EXPECT_EQ(t.row(0), "abcdef");
}

TEST_F(Redisplay, ReframesWhenTheDotLeavesTheWindow) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line" + std::to_string(i) + "\n";
    t.set_text(text);
    show();
    EXPECT_EQ(t.row(0), "line0");
    EXPECT_EQ(t.row(21), "line21");

    move_dot(21, 0);   // the last row: still visible
    show();
    EXPECT_EQ(t.row(0), "line0");

    move_dot(22, 0);   // one below: re-centred on row 22 / 2
    show();
    EXPECT_EQ(t.row(11), "line22");
    EXPECT_EQ(t.row(0), "line11");
    EXPECT_EQ(t.term().cursor_row(), 11);

    e().set.sscroll = TRUE;
    move_dot(33, 0);   // one below again: minimal scroll puts it on the last row
    show();
    EXPECT_EQ(t.row(21), "line33");
    EXPECT_EQ(t.row(0), "line12");
    move_dot(11, 0);   // one above: on the first row
    show();
    EXPECT_EQ(t.row(0), "line11");

    // the end of the buffer counts as a row of its own
    move_dot(59, 0);
    show();
    w()->dot_line = e().cur_buffer->header;
    w()->dot_off = 0;
    w()->win_flags |= W_MOVED;
    show();
    EXPECT_EQ(t.row(20), "line59");
    EXPECT_EQ(t.row(21), "");
    EXPECT_EQ(t.term().cursor_row(), 21);
}

TEST_F(Redisplay, ReframeRowRules) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line" + std::to_string(i) + "\n";
    t.set_text(text);
    show();
    struct Case {
        int reframe_row;
        int row;
    } cases[] = {{1, 0}, {-1, 21}, {5, 4}, {-3, 19}, {100, 21}, {-100, 0}, {0, 11}};
    for (const Case& c : cases) {
        move_dot(30, 0);
        w()->reframe_row = c.reframe_row;
        w()->win_flags |= W_REFRAME;
        show();
        EXPECT_EQ(t.row(c.row), "line30") << c.reframe_row;
        EXPECT_EQ(w()->reframe_row, 0);
    }
    // near the top there are fewer lines to put above the dot
    move_dot(2, 0);
    w()->win_flags |= W_REFRAME;
    show();
    EXPECT_EQ(t.row(0), "line0");
    EXPECT_EQ(t.row(2), "line2");
}

TEST_F(Redisplay, ClearAndRedrawCommands) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line" + std::to_string(i) + "\n";
    t.set_text(text);
    move_dot(5, 0);
    show();
    EXPECT_EQ(clear_and_redraw(TRUE, 4), TRUE);   // with an argument: re-centre
    show();
    EXPECT_EQ(t.row(5), "line5");   // only five lines above: line0 stays the top
    EXPECT_EQ(t.row(0), "line0");
    move_dot(40, 0);
    show();
    EXPECT_EQ(t.row(11), "line40");
    move_dot(35, 0);
    show();
    EXPECT_EQ(clear_and_redraw(TRUE, 1), TRUE);
    show();
    EXPECT_EQ(t.row(11), "line35");

    // without: the whole terminal is cleared and drawn again
    t.term().erase_page();
    EXPECT_EQ(clear_and_redraw(FALSE, 1), TRUE);
    EXPECT_TRUE(e().disp.redraw_all_pending);
    show();
    EXPECT_EQ(t.row(0), "line24");
    EXPECT_NE(t.row(MODE_ROW), "");

    // update-screen draws even with keys waiting
    t.term().add_key('x');
    move_dot(59, 0);
    show();
    EXPECT_EQ(t.row(11), "line35");   // gives way to the waiting key
    EXPECT_EQ(update_screen(FALSE, 1), TRUE);
    EXPECT_EQ(t.row(11), "line59");
}

TEST_F(Redisplay, NothingIsSentWhenNothingChanged) {
    t.set_text("abc\ndef\n");
    show();
    t.term().reset_bytes_out();
    w()->win_flags |= W_FULL | W_MODELINE;
    show();
    EXPECT_EQ(t.term().bytes_out(), 0);
}

TEST_F(Redisplay, SuppressedFullRedrawKeepsTheTerminal) {
    t.set_text("abc\n");
    show();
    t.term().put_char('Z');   // something the editor does not know about
    e().set.gflags |= 0x02;
    e().disp.redraw_all_pending = true;
    show();
    EXPECT_FALSE(e().disp.redraw_all_pending);
    EXPECT_NE(t.row(0).find('Z'), std::string::npos);
}

TEST_F(Redisplay, ColoursAreSentOnlyForTheirRows) {
    t.set_text("abc\n");
    show();
    w()->fg_color = 3;
    w()->bg_color = 4;
    w()->win_flags |= W_COLOR;
    show();
    EXPECT_EQ(t.term().cell(0, 0).fg, 3);
    EXPECT_EQ(t.term().cell(0, 0).bg, 4);
    EXPECT_EQ(t.term().cell(0, 50).bg, 4);   // the whole row in the new colours
    EXPECT_EQ(t.term().cell(MODE_ROW, 0).fg, 7);
}

TEST_F(Redisplay, RebuildAfterASizeChange) {
    t.set_text("abc\n");
    show();
    t.term().resize(10, 40);
    t.term().apply_new_size();
    rebuild_screen_images();
    EXPECT_EQ(e().term->rows, 9);
    EXPECT_EQ(e().term->max_rows, 9);
    EXPECT_EQ(e().term->max_cols, 40);
    w()->text_rows = 8;   // the window now fits the new size
    show();
    EXPECT_EQ(t.row(0), "abc");
    EXPECT_EQ(t.row(8), fill_to("==== Quorvane 4.04 () == main ==", '=', 40));
    // a window still taller than the terminal is not drawn past it
    w()->text_rows = 30;
    w()->win_flags |= W_FULL | W_MODELINE;
    show();
    EXPECT_EQ(t.row(0), "abc");
}

}  // namespace

TEST(RedisplayHugeTabs, HugeTabStopsAndScrollDoNotHang) {
    // a tab stop or a sideways scroll near the int limit is one jump, not
    // billions of hidden cells
    for (int which = 0; which < 3; ++which) {
        TestEditor t;
        t.set_text("a\tb\tc\n" + DOT + "\tx\n");
        if (which == 0) t.editor().set.hardtab = 2147483647;
        if (which == 1) t.editor().cur_window->first_col = 2147483000;
        if (which == 2) {
            t.editor().set.hardtab = 1 << 29;
            t.editor().cur_window->first_col = (1 << 30) - 5;
        }
        t.editor().cur_window->win_flags |= W_FULL;
        update_display(true);
        EXPECT_FALSE(t.row(t.editor().term->rows - 1).empty());
    }
}
