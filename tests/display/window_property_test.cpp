// Random sequences of window commands keep the tiling and every window's
// positions sound.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "core/commands.h"
#include "display/redisplay.h"
#include "display/screen.h"
#include "display/window.h"
#include "support/harness.h"
#include "support/invariants.h"
#include "terminal/terminal.h"
#include "files/bufswitch.h"
#include "text/buffer.h"

namespace {

// Drives one editor through up to 4000 pseudo-random window commands and checks the tiling and the
// positions after each one. Setup provides buffers of different lengths, one of them empty, and a
// second screen that stays hidden. A step draws its flag, count and opcode from one generator,
// runs the command, then checks before any periodic redisplay, so a command must leave sound state
// by itself. Command results are ignored, because refusals are part of the mix.
TEST(WindowProperty, RandomCommandsKeepTheTiling) {
    TestEditor t(30, 80);
    Editor& e = t.editor();
    // With popups on, show_list_buffer would use the pager and leave the tiling alone; off, it
    // needs a second window.
    e.set.popflag = FALSE;
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + " of the main buffer\n";
    t.set_text(text);
    Buffer* other = buffer_find("other", true, 0);
    t.set_text(other, "a\nbb\nccc\n");
    Buffer* empty = buffer_find("empty", true, 0);
    Buffer* lists[2] = {buffer_find("[L1]", true, B_INVISIBLE), buffer_find("[L2]", true, B_INVISIBLE)};
    for (Buffer* lb : lists) t.set_text(lb, "x\ny\n");
    Buffer* bufs[] = {e.cur_buffer, other, empty, lists[0]};
    // a screen that is not shown: its window counts for its buffer too
    ASSERT_NE(new_screen("SIDE", other), nullptr);

    // The fixed seed makes a failing step repeatable with the same standard library. An added or
    // removed draw shifts the steps after it.
    std::mt19937 rng(20240611);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Half the counts are 1 to 12; zero, negative and large ones get a sixth each, to reach the
    // refusal and clamping paths.
    auto count_arg = [&]() {
        switch (pick(0, 5)) {
        case 0: return 0;
        case 1: return -pick(1, 30);
        case 2: return pick(30, 200);
        default: return pick(1, 12);
        }
    };

    int multi = 0, many = 0;  // steps that ended with 2+ and 4+ windows
    for (int step = 0; step < 4000; ++step) {
        int f = pick(0, 1);
        int n = count_arg();
        int op = pick(0, 28);
        std::string what = "step " + std::to_string(step) + " op " + std::to_string(op) +
                           " f " + std::to_string(f) + " n " + std::to_string(n);
        switch (op) {
        case 0: case 1: case 2: split_current_window(f, n); break;
        case 3: delete_window(f, n); break;
        // Runs on only a quarter of its draws, since it collapses the tiling to one window and the
        // closing thresholds need several.
        case 4: if (pick(0, 3) == 0) delete_other_windows(f, n); break;
        case 5: next_window(f, n); break;
        case 6: previous_window(f, n); break;
        case 7: grow_window(f, n); break;
        case 8: shrink_window(f, n); break;
        case 9: resize_window(f, n); break;
        case 10: move_window_up(f, n); break;
        case 11: move_window_down(f, n); break;
        case 12: scroll_next_up(f, n); break;
        case 13: scroll_next_down(f, n); break;
        case 14: save_window(f, n); break;
        case 15: restore_window(f, n); break;
        case 16: redraw_display(f, n); break;
        case 17: change_screen_size(f, pick(0, 2) ? pick(1, 31) : n); break;
        case 18: change_screen_width(f, pick(5, 85)); break;
        case 19: show_list_buffer(lists[pick(0, 1)]); break;
        case 20: buffer_switch(bufs[pick(0, 3)]); break;
        case 21: {
            // mode lines come back only where every window has a text row
            bool zero = false;
            for (Window* w = e.window_list; w; w = w->win_next) zero = zero || w->text_rows == 0;
            if (pick(0, 5) == 0 && (!e.set.modeflag ? !zero : true)) e.set.modeflag = !e.set.modeflag;
            break;
        }
        case 22: next_line(TRUE, n); break;
        // Without an argument the full size returns, so small sizes from case 17 do not last.
        case 23: change_screen_size(FALSE, 1); break;
        case 24: set_mark(FALSE, 1); break;
        // The remainder keeps the sign and stays within -4 to 4 (-13 gives -3), so the text is not
        // used up quickly.
        case 25: kill_to_end_of_line(f, n % 5); break;
        case 26: yank(FALSE, 1); break;
        case 27: list_buffers(TRUE, 1); break;
        default: update_display(true); break;
        }
        int nw = window_total();
        multi += nw >= 2;
        many += nw >= 4;
        check_tiling(e, what);
        check_positions(e, what);
        // Later steps would only repeat the damage. An early stop also fails the closing counts:
        // at step 50, multi is at most 51.
        if (::testing::Test::HasFailure()) break;
        if (step % 7 == 0) update_display(true);
    }
    // the sequence really worked on several windows
    EXPECT_GT(multi, 1000);
    EXPECT_GT(many, 200);
}

}  // namespace
