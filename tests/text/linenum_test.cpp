// The line-number cache: every remembered number stays equal to a count
// from the top through jumps of every kind and the edits between them, and
// a jump leaves its target's number known.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <unistd.h>

#include <cstdio>

#include "commands/motion.h"
#include "core/commands.h"
#include "core/editor.h"
#include "files/fileio.h"
#include "macro/envvars.h"
#include "support/harness.h"
#include "text/line.h"
#include "text/linenum.h"
#include "text/undo.h"

namespace {

int walk_number(Buffer* bp, const TextLine* lp) {
    int n = 1;
    for (TextLine* p = bp->header->succ(); p != lp && p != bp->header; p = p->succ()) ++n;
    return n;
}

TextLine* walk_line(Buffer* bp, int n) {
    TextLine* lp = bp->header->succ();
    for (int i = 1; i < n && lp != bp->header; ++i) lp = lp->succ();
    return lp;
}

int write_curline(const std::string& v) { return env_write(env_index("curline"), v.c_str()); }
const char* read_curline() { return env_read(env_index("curline")); }

std::string text_of(const TextLine* lp) {
    return std::string(reinterpret_cast<const char*>(lp->text()), lp->used_len);
}

struct LineNumbers : ::testing::Test {
    TestEditor t;
    Buffer* bp() { return ed->cur_buffer; }
    Window* wp() { return ed->cur_window; }

    void fill(int lines) {
        std::string text;
        for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\n";
        t.set_text(text);
    }
    // Every remembered number and checkpoint against a count from the top.
    void expect_cache_right(const std::string& what) {
        for (int i = 0; i < NLNUM; ++i)
            if (TextLine* lp = bp()->lnum_line[i]) {
                ASSERT_EQ(bp()->lnum[i], walk_number(bp(), lp)) << what << ", slot " << i;
            }
        int32_t before = 0;
        for (int32_t i = 0; i < lnum_checkpoint_count(bp()); ++i) {
            TextLine* lp;
            int32_t n;
            if (!lnum_checkpoint(bp(), i, &lp, &n)) continue;
            ASSERT_EQ(n, walk_number(bp(), lp)) << what << ", checkpoint " << i;
            ASSERT_LE(before, n) << what << ", checkpoint " << i;
            before = n;
        }
    }
    // Checkpoints every step lines, as the file reader sets them.
    void add_checkpoints(int step) {
        int n = 0;
        for (TextLine* lp = bp()->header->succ(); lp != bp()->header; lp = lp->succ())
            if (++n % step == 0) {
                ASSERT_TRUE(lnum_add_checkpoint(bp(), lp, n));
            }
    }
    void expect_dot_known(const std::string& what) {
        int32_t n = 0;
        ASSERT_TRUE(lnum_known(bp(), wp()->dot_line, &n)) << what;
        ASSERT_EQ(n, walk_number(bp(), wp()->dot_line)) << what;
    }
};

TEST_F(LineNumbers, GotoLineLandsOnTheLineFromEveryStartingPoint) {
    fill(1000);
    // whatever is remembered (nothing, the start, the end, a line near the
    // target on either side), the same line is reached and then known
    for (int from : {0, 1, 1001, 480, 520, 999}) {
        for (int target : {1, 2, 500, 999, 1000, 1001, 5000}) {
            lnum_forget(bp());
            bp()->line_count = from == 0 ? -1 : 1000;
            if (from > 0) lnum_note(bp(), walk_line(bp(), from), from);
            int want = target > 1000 ? 1001 : target;
            ASSERT_EQ(cmd(goto_line, TRUE, target), TRUE);
            ASSERT_EQ(wp()->dot_line, walk_line(bp(), want)) << from << " to " << target;
            if (want <= 1000) {
                EXPECT_EQ(text_of(wp()->dot_line), "line " + std::to_string(want));
            }
            expect_dot_known("goto-line " + std::to_string(target));
            // an unknown count is learned on reaching the end
            if (from > 0 || target > 1000) {
                EXPECT_EQ(bp()->line_count, 1000);
            }
        }
    }
}

TEST_F(LineNumbers, EveryJumpLeavesItsTargetKnown) {
    fill(3000);
    ASSERT_EQ(cmd(goto_line, TRUE, 1500), TRUE);
    ASSERT_EQ(cmd(set_mark, TRUE, 3), TRUE);
    ASSERT_EQ(cmd(goto_line, TRUE, 2900), TRUE);
    ASSERT_EQ(cmd(set_mark, FALSE, 1), TRUE);
    ASSERT_EQ(cmd(goto_line, TRUE, 20), TRUE);
    // marks set far apart are all still known after later jumps
    ASSERT_EQ(cmd(goto_mark, TRUE, 3), TRUE);
    expect_dot_known("goto-mark");
    EXPECT_EQ(line_number(bp(), wp()->dot_line), 1500);
    ASSERT_EQ(cmd(exchange_point_and_mark, FALSE, 1), TRUE);
    expect_dot_known("exchange-point-and-mark");
    EXPECT_EQ(line_number(bp(), wp()->dot_line), 2900);
    // $curline is a goto-line
    ASSERT_EQ(write_curline("777"), TRUE);
    expect_dot_known("$curline");
    EXPECT_STREQ(read_curline(), "777");
    // a change just after a jump is numbered from the cache, rightly
    ASSERT_EQ(line_insert(1, 'x'), TRUE);
    EXPECT_EQ(bp()->undo_list->undo_line, 777);
    expect_cache_right("insert after $curline");
}

TEST_F(LineNumbers, RandomJumpsAndEditsKeepEveryNumberRight) {
    fill(400);
    std::mt19937 rng(4242);
    int with_checkpoints = 0;
    for (int step = 0; step < 2500; ++step) {
        with_checkpoints += bp()->lnum_mark_count > 0;
        // checkpoints come back now and then, as after a file is read
        if (step % 300 == 0 && bp()->lnum_mark_count == 0) add_checkpoints(7);
        int lines = walk_number(bp(), bp()->header) - 1;
        int target = 1 + static_cast<int>(rng() % (lines + 2));
        std::string what = "step " + std::to_string(step);
        bool jump = true;
        switch (rng() % 12) {
        case 0: cmd(goto_line, TRUE, target); break;
        case 1: cmd(set_mark, TRUE, static_cast<int>(rng() % 4)); jump = false; break;
        case 2: jump = cmd(goto_mark, TRUE, static_cast<int>(rng() % 4)) == TRUE; break;
        case 3: jump = cmd(exchange_point_and_mark, TRUE, static_cast<int>(rng() % 4)) == TRUE; break;
        case 4: write_curline(std::to_string(target)); break;
        case 5: cmd(rng() % 2 ? beginning_of_file : end_of_file, FALSE, 1); jump = false; break;
        case 6: line_split(); jump = false; break;
        case 7: line_join(); jump = false; break;
        case 8: line_delete(rng() % 2 ? 30 : -30, false); jump = false; break;
        case 9: line_insert_str("a\rb\r"); jump = false; break;
        case 10: if (bp()->undo_list) undo_one(); jump = false; break;
        case 11: line_insert(1, 'q'); jump = false; break;
        }
        expect_cache_right(what);
        if (jump && wp()->dot_line != bp()->header) expect_dot_known(what);
        ASSERT_EQ(line_number(bp(), wp()->dot_line), walk_number(bp(), wp()->dot_line)) << what;
        ASSERT_EQ(bp()->line_count, walk_number(bp(), bp()->header) - 1) << what;
    }
    EXPECT_GT(with_checkpoints, 1000);  // they lived through most edits
}

// A checkpoint on every line: joins leave dead ones behind until they are
// swept out, and line breaks here and there move the tails below them.
TEST_F(LineNumbers, DenseCheckpointsStayRightThroughJoinsAndBreaksAnywhere) {
    fill(300);
    add_checkpoints(1);
    std::mt19937 rng(77);
    for (int step = 0; step < 1500; ++step) {
        int lines = walk_number(bp(), bp()->header) - 1;
        if (lines < 50) {
            fill(300);
            lines = 300;
            add_checkpoints(1);
        }
        cmd(goto_line, TRUE, 1 + static_cast<int>(rng() % (lines + 1)));  // past the end: the last line
        std::string what = "step " + std::to_string(step);
        switch (rng() % 4) {
        case 0: line_split(); break;
        case 1: line_insert_str("x\ry\rz\r"); break;
        default: line_delete(rng() % 2 ? 25 : -25, false); break;  // across several lines
        }
        expect_cache_right(what);
        ASSERT_EQ(line_number(bp(), wp()->dot_line), walk_number(bp(), wp()->dot_line)) << what;
    }
    int lines = walk_number(bp(), bp()->header) - 1;
    for (int k : {1, 1 + lines / 3, lines}) EXPECT_EQ(walk_number(bp(), line_by_number(bp(), k)), k);
}

TEST_F(LineNumbers, AFileReadGetsCheckpointsThatGotoLineUses) {
    char dir[] = "/tmp/linenum-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/f";
    {
        std::string text;
        for (int i = 1; i <= 5 * LNUM_STEP + 7; ++i) text += "line " + std::to_string(i) + "\n";
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    ASSERT_EQ(file_read_into(bp(), path.c_str(), false), TRUE);
    std::remove(path.c_str());
    rmdir(dir);
    ASSERT_EQ(bp()->lnum_mark_count, 5);
    expect_cache_right("read");
    // a jump lands right from the nearest checkpoint, on either side of it
    for (int target : {LNUM_STEP - 1, 2 * LNUM_STEP + 3, 3 * LNUM_STEP + LNUM_STEP / 2 + 1, 5 * LNUM_STEP + 7}) {
        ASSERT_EQ(cmd(goto_line, TRUE, target), TRUE);
        EXPECT_EQ(text_of(wp()->dot_line), "line " + std::to_string(target));
    }
    // edits keep them right: new lines above one, lines joined across one
    ASSERT_EQ(cmd(goto_line, TRUE, 10), TRUE);
    ASSERT_EQ(line_insert_str("a\rb\r"), TRUE);
    expect_cache_right("lines added");
    ASSERT_EQ(cmd(goto_line, TRUE, 2 * LNUM_STEP + 2), TRUE);
    ASSERT_EQ(line_delete(40, false), TRUE);  // the checkpoint's line goes into this one
    expect_cache_right("lines joined");
    ASSERT_EQ(cmd(goto_line, TRUE, 4 * LNUM_STEP), TRUE);
    EXPECT_EQ(line_number(bp(), wp()->dot_line), 4 * LNUM_STEP);
    EXPECT_EQ(walk_number(bp(), wp()->dot_line), 4 * LNUM_STEP);
    // a change whose place is not known drops them
    lnum_forget(bp());
    EXPECT_EQ(bp()->lnum_mark_count, 0);
}

TEST_F(LineNumbers, FreeingALineKeepsTheNumbersBelowIt) {
    fill(50);
    // a line in the middle whose number is known: its buffer is known too
    TextLine* mid = walk_line(bp(), 25);
    lnum_note(bp(), walk_line(bp(), 40), 40);
    lnum_note(bp(), mid, 25);
    lnum_note(bp(), walk_line(bp(), 10), 10);
    line_free(mid);
    EXPECT_EQ(bp()->line_count, 49);
    expect_cache_right("free in the middle");
    int32_t n = 0;
    EXPECT_TRUE(lnum_known(bp(), walk_line(bp(), 25), &n));
    EXPECT_EQ(n, 25);
    // the last line and the first
    line_free(walk_line(bp(), 49));
    expect_cache_right("free of the last line");
    line_free(walk_line(bp(), 1));
    expect_cache_right("free of the first line");
    EXPECT_EQ(bp()->line_count, 47);
}

}  // namespace
