/*
 * Walks the editor's windows, buffers and line rings and reports each broken rule as a test
 * failure, changing nothing. The step text is attached to the failures, so a long run of commands
 * shows where it went wrong. The checks are independent and can be called in any order.
 */
#include "support/invariants.h"

#include <gtest/gtest.h>

#include <set>

#include "terminal/terminal.h"

// Each window must start where the one before ended. On 24 rows, a window at row 0 with 10 text
// rows puts the next at row 11, and 12 text rows there end at 24.
void check_tiling(Editor& e, const std::string& step) {
    SCOPED_TRACE(step);
    ASSERT_NE(e.window_list, nullptr);
    ASSERT_EQ(e.screen_list->first_window, e.window_list);
    int next_row = 0;
    bool found_current = false;
    int min_rows = e.set.modeflag ? 1 : 0;
    for (Window* w = e.window_list; w; w = w->win_next) {
        EXPECT_EQ(w->top_row, next_row);
        EXPECT_GE(w->text_rows, min_rows);
        // The extra row is the one below the window's text.
        next_row = w->top_row + w->text_rows + 1;
        if (w == e.cur_window) found_current = true;
    }
    EXPECT_EQ(next_row, e.term->rows);
    EXPECT_TRUE(found_current);
    EXPECT_EQ(e.cur_buffer, e.cur_window->buffer);
}

// Membership is tested first, so a stray pointer is compared but not followed. An offset equal to
// used_len, the end of the line, is allowed.
static bool position_ok(const std::set<const TextLine*>& lines, const TextLine* lp, int off) {
    if (!lines.count(lp)) return false;
    return off >= 0 && off <= lp->used_len;
}

void check_positions(Editor& e, const std::string& step) {
    SCOPED_TRACE(step);
    for (Buffer* bp = e.buffer_list; bp; bp = bp->buf_next) {
        std::set<const TextLine*> lines;
        const TextLine* lp = bp->header;
        // The header goes into the set too, since a dot may rest on it at the end of the buffer.
        do {
            lines.insert(lp);
            lp = lp->succ();
        } while (lp != bp->header);
        int count = 0;
        for (Screen* sp = e.screen_list; sp; sp = sp->scr_next)
            for (Window* w = sp->first_window; w; w = w->win_next) {
                if (w->buffer != bp) continue;
                ++count;
                EXPECT_TRUE(position_ok(lines, w->dot_line, w->dot_off)) << bp->buf_name;
                EXPECT_TRUE(!w->top_line || lines.count(w->top_line)) << bp->buf_name;
                for (int i = 0; i < NMARKS; ++i) {
                    if (w->mark_line[i]) {
                        EXPECT_TRUE(position_ok(lines, w->mark_line[i], w->mark_off[i]));
                    }
                }
            }
        EXPECT_EQ(bp->window_count, count) << bp->buf_name;
        // Saved positions are checked only for a buffer that no window shows; otherwise the
        // windows' own positions are checked.
        if (count == 0) {
            EXPECT_TRUE(position_ok(lines, bp->saved.dot_line, bp->saved.dot_off)) << bp->buf_name;
            for (int i = 0; i < NMARKS; ++i) {
                if (bp->saved.mark_line[i]) {
                    EXPECT_TRUE(position_ok(lines, bp->saved.mark_line[i], bp->saved.mark_off[i]));
                }
            }
        }
    }
}

void check_line_counts(Editor& e, const std::string& step) {
    SCOPED_TRACE(step);
    for (Buffer* bp = e.buffer_list; bp; bp = bp->buf_next) {
        // A negative count means not known, so there is nothing to compare.
        if (bp->line_count < 0) continue;
        int32_t n = 0;
        for (const TextLine* lp = bp->header->succ(); lp != bp->header; lp = lp->succ()) ++n;
        EXPECT_EQ(bp->line_count, n) << bp->buf_name;
    }
}
