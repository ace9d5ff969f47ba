// The pager and the display of list buffers.
#include <gtest/gtest.h>

#include <string>

#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/vscreen.h"
#include "display/window.h"
#include "support/harness.h"
#include "terminal/terminal.h"
#include "text/buffer.h"

namespace {

const std::string DASHES(42, '-');

struct Pager : ::testing::Test {
    TestEditor t;
    Editor& e() { return t.editor(); }
    Buffer* list(int nlines, int flags = B_INVISIBLE, const char* name = "[List]") {
        Buffer* bp = buffer_find(name, true, flags);
        std::string text;
        for (int i = 0; i < nlines; ++i) text += "item" + std::to_string(i) + "\n";
        t.set_text(bp, text);
        return bp;
    }
    // What the virtual screen holds for a row (drawn or not yet).
    std::string vrow_text(int r) {
        const ScreenRow* v = vrow(r);
        std::string s;
        for (int c = 0; c < e().term->cols; ++c) s += (char)v->cells()[c].ch;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

TEST_F(Pager, ShortListOnOnePage) {
    t.set_text("text of main\n");
    update_display(false);
    Buffer* bp = list(3);
    EXPECT_EQ(show_popup(bp), TRUE);
    EXPECT_EQ(t.row(0), "item0");
    EXPECT_EQ(t.row(2), "item2");
    EXPECT_EQ(t.row(3), DASHES);
    EXPECT_EQ(t.text_of(bp), "item0\nitem1\nitem2\n" + DASHES + "\n");
    // the windows are redrawn over the pager afterwards
    EXPECT_EQ(e().cur_window->win_flags & (W_FULL | W_MODELINE), W_FULL | W_MODELINE);
    e().loop.quit_requested = false;
    update_display(true);
    EXPECT_EQ(t.row(0), "text of main");
    EXPECT_EQ(t.row(3), "");

    // shown again without being filled anew: still one closing line
    EXPECT_EQ(show_popup(bp), TRUE);
    EXPECT_EQ(t.text_of(bp), "item0\nitem1\nitem2\n" + DASHES + "\n");
}

TEST_F(Pager, AUsersBufferGainsNoLine) {
    Buffer* bp = list(2, 0, "notes");
    EXPECT_EQ(show_popup(bp), TRUE);
    EXPECT_EQ(t.row(0), "item0");
    EXPECT_EQ(t.row(2), DASHES);
    EXPECT_EQ(t.text_of(bp), "item0\nitem1\n");
    EXPECT_FALSE(bp->buf_flags & B_CHANGED);
}

TEST_F(Pager, EmptyList) {
    Buffer* bp = list(0);
    EXPECT_EQ(show_popup(bp), TRUE);
    EXPECT_EQ(t.row(0), DASHES);
}

TEST_F(Pager, SpaceTurnsThePageAnotherKeyEndsItAndRunsNext) {
    Buffer* bp = list(50);   // 22 lines a page
    t.term().add_key(' ');
    t.term().add_key('x');
    t.term().add_key('y');
    EXPECT_EQ(show_popup(bp), TRUE);
    EXPECT_EQ(vrow_text(0), "item22");
    EXPECT_EQ(vrow_text(21), "item43");
    EXPECT_EQ(t.message(), "--- more ---");
    EXPECT_EQ(get_key(), 'x');   // handed back, before the keys after it
    EXPECT_EQ(get_key(), 'y');
}

TEST_F(Pager, PagesWithoutWaiting) {
    e().set.popwait = FALSE;
    Buffer* bp = list(50);
    EXPECT_EQ(show_popup(bp), TRUE);
    // the last page: items 44..49 and the dashes; the rest of it is blank
    EXPECT_EQ(t.row(0), "item44");
    EXPECT_EQ(t.row(5), "item49");
    EXPECT_EQ(t.row(6), DASHES);
    EXPECT_EQ(t.row(7), "");
    EXPECT_EQ(t.row(21), "");
    EXPECT_EQ(t.row(23), "");   // "--- more ---" went with its page
    EXPECT_FALSE(t.term().script_ended());
}

// A size change while the pager waits shows the page again, from its first
// line, in the new number of rows; the pages after it start where it ends.
TEST_F(Pager, ASizeChangeWhileWaitingShowsThePageAgain) {
    Buffer* bp = list(30);
    t.term().add_resize(10, 80);   // 9 rows: 8 lines a page
    t.term().add_snapshot();
    t.term().add_key(' ');
    t.term().add_key('x');
    EXPECT_EQ(show_popup(bp), TRUE);
    const auto& shots = t.term().snapshots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0][0], "item0");
    EXPECT_EQ(shots[0][7], "item7");
    EXPECT_EQ(shots[0][9], "--- more ---");
    // the next page (drawn, though typed-ahead keys kept it off the terminal)
    EXPECT_EQ(vrow_text(0), "item8");
    EXPECT_EQ(vrow_text(7), "item15");
    EXPECT_EQ(t.message(), "--- more ---");
    EXPECT_EQ(get_key(), 'x');   // handed back
    // and growing: the page shown again, all of it
    t.term().add_resize(24, 80);
    t.term().add_snapshot();
    t.term().add_key(' ');
    EXPECT_EQ(show_popup(bp), TRUE);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[1][0], "item0");
    EXPECT_EQ(shots[1][21], "item21");
}

TEST_F(Pager, ModeLinesOffGiveOneMoreLinePerPage) {
    e().set.modeflag = FALSE;
    e().set.popwait = FALSE;
    Buffer* bp = list(30);
    EXPECT_EQ(show_popup(bp), TRUE);
    EXPECT_EQ(t.row(0), "item23");
    EXPECT_EQ(t.row(7), DASHES);
}

TEST_F(Pager, KeyEndingThePagerIsRecordedOnce) {
    Buffer* bp = list(30);
    LoopState& L = e().loop;
    L.macro_state = MACRO_RECORDING;
    L.macro_pos = L.macro_end = 0;
    t.term().add_key(' ');
    t.term().add_key('q');
    EXPECT_EQ(show_popup(bp), TRUE);
    EXPECT_EQ(get_key(), 'q');   // the command loop reads it next
    ASSERT_EQ(L.macro_end, 2);
    EXPECT_EQ(L.macro_keys[0], ' ');
    EXPECT_EQ(L.macro_keys[1], 'q');

    // played back, the pager takes its keys from the macro, in order
    L.macro_state = MACRO_PLAYING;
    L.macro_pos = 0;
    L.macro_repeat = 1;
    EXPECT_EQ(show_popup(bp), TRUE);
    EXPECT_EQ(get_key(), 'q');
    EXPECT_EQ(t.term().keys_left(), 0u);
}

// A line wider than the terminal shows its start and '$' in the last
// column, as the windows show it.
TEST_F(Pager, LongLineEndsWithADollar) {
    Buffer* bp = buffer_find("[List]", true, B_INVISIBLE);
    std::string wide(100000, 'w');
    t.set_text(bp, "a\tb" + wide + "\t\x01z\nnext\n");
    EXPECT_EQ(show_popup(bp), TRUE);
    EXPECT_EQ(t.row(0), "a       b" + std::string(70, 'w') + "$");
    EXPECT_EQ(t.row(1), "next");
    EXPECT_EQ(t.row(2), DASHES);
}

TEST_F(Pager, ListBufferInAWindowIsResetAndViewed) {
    Buffer* bp = e().cur_buffer;
    t.set_text("one\ntw" + DOT + "o\nthree\n");
    e().cur_window->mark_line[3] = bp->header->succ();
    EXPECT_EQ(show_list_buffer(bp), TRUE);
    Window* w = e().cur_window;
    EXPECT_EQ(w->dot_line, bp->header->succ());
    EXPECT_EQ(w->dot_off, 0);
    EXPECT_EQ(w->top_line, bp->header->succ());
    EXPECT_EQ(w->mark_line[3], nullptr);
    EXPECT_TRUE(bp->modes & VIEW);

    // shown in no window with $popflag on: the pager
    for (int pop : {TRUE}) {
        e().set.popflag = pop;
        e().loop.handed_back = 0;   // the key handed back before
        Buffer* lb = list(2);
        update_display(true);   // the window over the rows again
        EXPECT_EQ(t.row(0), "one");
        EXPECT_EQ(show_list_buffer(lb), TRUE);   // the script's end answers its wait
        EXPECT_EQ(t.row(0), "item0");
    }
}

}  // namespace
