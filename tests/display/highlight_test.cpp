// The last match is shown in reverse video, from mark $hilight to the next
// mark, on the rows of the current window.
#include <gtest/gtest.h>

#include <string>

#include "core/commands.h"
#include "display/redisplay.h"
#include "search/pattern.h"
#include "support/harness.h"

namespace {

std::string reversed_cells(TestEditor& t, int row) {
    std::string out;
    for (int c = 0; c < 80; ++c)
        if (t.term().cell(row, c).rev) out += t.term().cell(row, c).ch;
    return out;
}

TEST(Highlight, ShowsTheMatchAndFollowsTheWindow) {
    TestEditor t;
    std::string text = S("@");
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + (i == 3 ? " needle here" : "") + "\n";
    t.set_text(text);
    set_search_string("needle");
    ASSERT_EQ(cmd(hunt_forward, FALSE, 1), TRUE);
    update_display(true);
    EXPECT_EQ(reversed_cells(t, 3), "needle");
    // a match over two lines
    set_search_string("here\rline 4");
    t.editor().cur_window->dot_line = t.editor().cur_buffer->header->succ();
    t.editor().cur_window->dot_off = 0;
    ASSERT_EQ(cmd(hunt_forward, FALSE, 1), TRUE);
    update_display(true);
    EXPECT_EQ(reversed_cells(t, 3), "here");
    EXPECT_EQ(reversed_cells(t, 4), "line 4");
    // the window moves away from the match: nothing stays reversed
    t.type("M->");
    update_display(true);
    for (int r = 0; r < 22; ++r) EXPECT_EQ(reversed_cells(t, r), "") << r;
}

}  // namespace
