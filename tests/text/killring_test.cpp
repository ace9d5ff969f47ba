/*
 * Drives the kill ring from the bottom up: single bytes appended to its chunks, steps round the
 * ring, kills made by deletions, yanks put back into text, and copies sent to the terminal's
 * clipboard. All of it works on the shared state in ed, so a TestEditor must exist before any
 * helper is called. Commands affect one another through cmd_flags and prev_cmd_flags: a C_KILL
 * left by the previous command makes the next kill grow the same buffer, and a C_YANK makes
 * yank-pop replace text. A line break is '\r' inside a kill and '\n' in buffer text and on the
 * clipboard.
 */
#include "text/killring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands.h"
#include "support/harness.h"
#include "text/line.h"
#include "text/undo.h"

namespace {


// kill_text needs room for a closing zero byte, hence the extra one, and the returned length then
// trims it off. An empty kill gives an empty string.
std::string kill_str(int i) {
    std::string s(kill_length(i) + 1, '\0');
    int len = kill_text(i, s.data(), (int)s.size());
    s.resize(len);
    return s;
}

// Reads kill_index at the time of the call, so after cycle_ring or kill_next the same call gives
// another kill.
std::string current_kill() { return kill_str(ed->kill.kill_index); }

int chunk_count(int i) {
    int k = 0;
    for (KillChunk* cp = ed->kill.kill_head[i]; cp; cp = cp->next) ++k;
    return k;
}

// A kill command's chaining as the delete commands do it, around a raw
// deletion.
int kill_delete(long n) {
    // Clearing cmd_flags first means that any C_KILL found afterwards was set by kill_begin.
    // Handing the flags on to prev_cmd_flags is what lets a second call chain to this one; a test
    // breaks the chain by zeroing prev_cmd_flags.
    ed->cmd_flags = 0;
    kill_begin();
    int r = line_delete(n, true);
    ed->prev_cmd_flags = ed->cmd_flags;
    return r;
}

}  // namespace

// ---- the store ------------------------------------------------------------------

TEST(KillStore, StartsEmpty) {
    TestEditor t;
    for (int i = 0; i < NKILL; ++i) {
        EXPECT_EQ(ed->kill.kill_head[i], nullptr);
        // An empty buffer counts as full at both ends: used up to KBLOCK with nothing skipped at
        // the front. The first append in either direction therefore has to get a chunk, with no
        // special case for a null head.
        EXPECT_EQ(ed->kill.kill_used[i], KBLOCK);
        EXPECT_EQ(ed->kill.kill_skip[i], 0);
    }
    EXPECT_EQ(ed->kill.kill_index, 0);
}

TEST(KillStore, ForwardThenReverseReadsInTextOrder) {
    TestEditor t;
    for (char c : std::string("abc")) ASSERT_EQ(kill_append(KILL_FORWARD, c), TRUE);
    // Reversed bytes arrive last one first: 'y' goes before "abc", then 'x' before that. The
    // forward chunk was filled from its first byte and has no room in front, so they need a second
    // chunk.
    for (char c : std::string("yx")) ASSERT_EQ(kill_append(KILL_REVERSE, c), TRUE);
    EXPECT_EQ(current_kill(), "xyabc");
    EXPECT_EQ(chunk_count(0), 2);
}

TEST(KillStore, ChunkBoundaries) {
    TestEditor t;
    std::string text;
    for (int i = 0; i < KBLOCK; ++i) {
        text += (char)('a' + i % 26);
        kill_append(KILL_FORWARD, text.back());
    }
    EXPECT_EQ(chunk_count(0), 1);
    EXPECT_EQ(ed->kill.kill_used[0], KBLOCK);
    // Byte KBLOCK + 1 opens a new chunk and kill_used starts again at 1, since it describes the
    // last chunk and not the whole kill.
    kill_append(KILL_FORWARD, '!');
    EXPECT_EQ(chunk_count(0), 2);
    EXPECT_EQ(ed->kill.kill_used[0], 1);
    EXPECT_EQ(current_kill(), text + "!");

    // the same at the front
    kill_next();
    std::string back;
    for (int i = 0; i < KBLOCK; ++i) {
        back.insert(back.begin(), (char)('A' + i % 26));
        kill_append(KILL_REVERSE, back.front());
    }
    EXPECT_EQ(chunk_count(1), 1);
    EXPECT_EQ(ed->kill.kill_skip[1], 0);
    // A front chunk is filled from its end downwards, so one byte in it leaves KBLOCK - 1 skipped.
    kill_append(KILL_REVERSE, '<');
    EXPECT_EQ(chunk_count(1), 2);
    EXPECT_EQ(ed->kill.kill_skip[1], KBLOCK - 1);
    // The chunk filled from the front already reaches its end, so a forward append cannot use it
    // and a third chunk is made.
    kill_append(KILL_FORWARD, '>');
    EXPECT_EQ(chunk_count(1), 3);
    EXPECT_EQ(current_kill(), "<" + back + ">");
}

TEST(KillStore, MixedLongKillStaysInOrder) {
    TestEditor t;
    std::string want;
    // Every third byte goes to the front, beginning with the very first: after four rounds the
    // kill reads "dabc". The 600 bytes are 200 in front and 400 behind.
    for (int i = 0; i < 600; ++i) {
        char c = (char)('a' + i % 26);
        if (i % 3 == 0) {
            kill_append(KILL_REVERSE, c);
            want.insert(want.begin(), c);
        } else {
            kill_append(KILL_FORWARD, c);
            want += c;
        }
    }
    EXPECT_EQ(current_kill(), want);
    // Four bytes of room hold three of the kill and the closing zero, which the std::string made
    // from it relies on.
    char small[4];
    EXPECT_EQ(kill_text(0, small, sizeof small), 3);
    EXPECT_EQ(std::string(small), want.substr(0, 3));
}

TEST(KillStore, OutOfMemoryKeepsWhatWasAppended) {
    TestEditor t;
    // Fills the chunk exactly, so the next byte at either end must ask for memory and meets the
    // failure.
    for (int i = 0; i < KBLOCK; ++i) kill_append(KILL_FORWARD, 'a');
    ed->mem.fail_count = 1000;  // more than any history could make up
    EXPECT_EQ(kill_append(KILL_FORWARD, 'b'), FALSE);
    EXPECT_EQ(t.message(), "%Out of memory");
    EXPECT_EQ(kill_append(KILL_REVERSE, 'c'), FALSE);
    ed->mem.fail_count = 0;
    EXPECT_EQ(current_kill(), std::string(KBLOCK, 'a'));
    // The failed appends must leave the chunk list and its counts as they were, or this byte would
    // land in the wrong place.
    EXPECT_EQ(kill_append(KILL_FORWARD, 'b'), TRUE);
    EXPECT_EQ(current_kill(), std::string(KBLOCK, 'a') + "b");
}

// The first kill_next moves from buffer 0 to 1, so 'A' goes to 1, 'P' wraps round to 0, and the
// seventeenth, 'Q', comes to 1 again. Reading "Q" and not "AQ" shows that kill_next empties the
// buffer it arrives at.
TEST(KillStore, SeventeenKillsKeepTheLastSixteen) {
    TestEditor t;
    for (int k = 0; k < 17; ++k) {
        kill_next();
        kill_append(KILL_FORWARD, 'A' + k);
    }
    std::vector<std::string> held;
    for (int i = 0; i < NKILL; ++i) held.push_back(kill_str(i));
    EXPECT_EQ(current_kill(), "Q");
    for (int k = 1; k < 17; ++k)
        EXPECT_NE(std::find(held.begin(), held.end(), std::string(1, (char)('A' + k))), held.end()) << k;
    EXPECT_EQ(std::find(held.begin(), held.end(), "A"), held.end());
}

TEST(KillStore, KillBeginChainsOnlyAfterAKill) {
    TestEditor t;
    ed->prev_cmd_flags = 0;
    ed->cmd_flags = 0;
    kill_begin();
    EXPECT_EQ(ed->kill.kill_index, 1);
    EXPECT_NE(ed->cmd_flags & C_KILL, 0);
    kill_append(KILL_FORWARD, 'a');
    // Stands for the command before having been a kill; the index must stay at 1 and the 'a' must
    // survive.
    ed->prev_cmd_flags = C_KILL;
    ed->cmd_flags = 0;
    kill_begin();
    EXPECT_EQ(ed->kill.kill_index, 1);
    EXPECT_EQ(current_kill(), "a");
}

TEST(KillStore, DeleteKillRingEmptiesEveryBuffer) {
    TestEditor t;
    for (int k = 0; k < 5; ++k) {
        kill_next();
        kill_append(KILL_FORWARD, 'a');
    }
    int at = ed->kill.kill_index;
    EXPECT_EQ(cmd(delete_kill_ring, FALSE, 1), TRUE);
    EXPECT_EQ(t.message(), "[Kill ring cleared]");
    // Only the contents go; the ring is not turned back to buffer 0.
    EXPECT_EQ(ed->kill.kill_index, at);
    for (int i = 0; i < NKILL; ++i) EXPECT_EQ(ed->kill.kill_head[i], nullptr);
}

// ---- cycle-ring -------------------------------------------------------------------

TEST(CycleRing, StepsToOlderKillsPassingEmptyOnes) {
    TestEditor t;
    // kills in buffers 1, 2 and 5
    for (int i : {1, 2, 5}) {
        ed->kill.kill_index = i;
        kill_append(KILL_FORWARD, '0' + i);
    }
    struct Case { int start; int f; int n; int end; };
    // Positive counts go down the indexes and negative ones up, both wrapping: 5, 2, 1, 5 and 5,
    // 1, 2, 5. Starting on the empty buffer 0, one step down wraps to 5 and one up finds 1.
    // Without an argument the count is ignored. The 0 ends in the last two rows are replaced
    // below.
    for (Case c : {Case{5, FALSE, 3, 5}, {5, TRUE, 0, 5}, {5, TRUE, 1, 2}, {5, TRUE, 2, 1},
                   {5, TRUE, 3, 5}, {1, TRUE, 1, 5}, {0, TRUE, 1, 5}, {5, TRUE, -1, 1},
                   {1, TRUE, -1, 2}, {2, TRUE, -2, 1}, {0, TRUE, -1, 1}, {5, TRUE, INT_MAX, 0},
                   {5, TRUE, INT_MIN, 0}}) {
        ed->kill.kill_index = c.start;
        EXPECT_EQ(cycle_ring(c.f, c.n), TRUE);
        int want = c.end;
        // With three kills only the remainder counts: INT_MAX % 3 is 1, one step down from 5,
        // which is 2.
        if (c.n == INT_MAX) want = std::vector<int>{5, 2, 1}[(long)INT_MAX % 3];
        // The widening to long comes before the minus, as INT_MIN has no positive int. 2147483648
        // % 3 is 2, so two steps up from 5 end on 2.
        if (c.n == INT_MIN) want = std::vector<int>{5, 1, 2}[-(long)INT_MIN % 3];
        EXPECT_EQ(ed->kill.kill_index, want) << c.start << " " << c.n;
    }
}

TEST(CycleRing, OneKillOrNoneStaysPut) {
    TestEditor t;
    // Buffer 4 is empty at first, so the search for a kill must end although there is none to
    // find. With one kill, any number of steps comes back to it.
    ed->kill.kill_index = 4;
    EXPECT_EQ(cycle_ring(TRUE, 7), TRUE);
    EXPECT_EQ(ed->kill.kill_index, 4);
    kill_append(KILL_FORWARD, 'a');
    EXPECT_EQ(cycle_ring(TRUE, 7), TRUE);
    EXPECT_EQ(ed->kill.kill_index, 4);
    EXPECT_EQ(cycle_ring(TRUE, -3), TRUE);
    EXPECT_EQ(ed->kill.kill_index, 4);
}

// ---- kills through the deletion primitive --------------------------------------------

TEST(Kills, ForwardThenBackwardInOneKill) {
    TestEditor t;
    t.set_text("12xy" + DOT + "abc34\n");
    ASSERT_EQ(kill_delete(3), TRUE);
    // The backward deletion chains to the forward one and adds its bytes at the front, so the kill
    // reads as the text did before both.
    ASSERT_EQ(kill_delete(-2), TRUE);
    EXPECT_EQ(t.text(), "12" + DOT + "34\n");
    EXPECT_EQ(current_kill(), "xyabc");
    // a kill after another command starts a new buffer
    ed->prev_cmd_flags = 0;
    ASSERT_EQ(kill_delete(1), TRUE);
    EXPECT_EQ(current_kill(), "3");
}

// ---- yank --------------------------------------------------------------------

namespace {
// Each call takes a fresh buffer, so the last string put is the current kill and earlier ones are
// older. It leaves the command flags alone, so a kill command that follows does not chain to it.
void put_kill(const std::string& s) {
    kill_next();
    for (char c : s) kill_append(KILL_FORWARD, (unsigned char)c);
}
}  // namespace

TEST(Yank, InsertsTheKillNTimes) {
    TestEditor t;
    t.set_text("a" + DOT + "b\n");
    put_kill("xy");
    EXPECT_EQ(cmd(yank, TRUE, 3), TRUE);
    EXPECT_EQ(t.text(), "axyxyxy" + DOT + "b\n");
    // The count is that of one copy, 2 and not 6, because yank-pop takes back just the last copy.
    EXPECT_EQ(ed->kill.yanked_count, 2);
    EXPECT_NE(ed->prev_cmd_flags & C_YANK, 0);
}

TEST(Yank, LineBreakSplitsTheLine) {
    TestEditor t;
    t.set_text("a" + DOT + "b\n");
    put_kill("x\ry");
    EXPECT_EQ(cmd(yank, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "ax\ny" + DOT + "b\n");
}

TEST(Yank, IntoAnEmptyBuffer) {
    TestEditor t;
    t.set_text(DOT);
    put_kill("one\rtwo\r");
    EXPECT_EQ(cmd(yank, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "one\ntwo\n" + DOT + "\n");  // the last break leaves an empty line
}

TEST(Yank, EmptyKillAndBadCounts) {
    TestEditor t;
    t.set_text("a" + DOT + "b\n");
    EXPECT_EQ(cmd(yank, FALSE, 1), TRUE);  // nothing killed yet
    // A yank of an empty kill succeeds but does not count as a yank, unlike a yank of zero copies
    // from a kill that holds something.
    EXPECT_EQ(ed->prev_cmd_flags & C_YANK, 0);
    put_kill("x");
    EXPECT_EQ(cmd(yank, TRUE, -1), FALSE);
    EXPECT_EQ(cmd(yank, TRUE, 0), TRUE);
    EXPECT_NE(ed->prev_cmd_flags & C_YANK, 0);
    EXPECT_EQ(t.text(), "a" + DOT + "b\n");
}

TEST(Yank, RefusedInViewMode) {
    TestEditor t;
    t.set_text("a" + DOT + "b\n");
    put_kill("x");
    ed->cur_buffer->modes |= VIEW;
    EXPECT_EQ(cmd(yank, FALSE, 1), FALSE);
    EXPECT_EQ(cmd(yank_pop, FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[Key illegal in VIEW mode]");
    EXPECT_EQ(t.text(), "a" + DOT + "b\n");
}

TEST(Yank, YankflagLeavesTheDotAtTheStart) {
    TestEditor t;
    ed->set.yankflag = TRUE;
    // The dot is tried inside a line, at the very start of the buffer, and past the last line,
    // where the yank has to make the lines itself.
    struct Case { std::string in, out; };
    for (const Case& c : {Case{"a" + DOT + "b\n", "a" + DOT + "x\nyb\n"},
                          Case{DOT + "ab\n", DOT + "x\nyab\n"},
                          Case{"ab\n" + DOT, "ab\n" + DOT + "x\ny\n"}}) {
        t.set_text(c.in);
        put_kill("x\ry");
        EXPECT_EQ(cmd(yank, FALSE, 1), TRUE);
        EXPECT_EQ(t.text(), c.out) << c.in;
    }
}

TEST(YankPop, ReplacesOnlyTheLastCopy) {
    TestEditor t;
    t.set_text("a" + DOT + "b\n");
    put_kill("old");
    put_kill("new");
    EXPECT_EQ(cmd(yank, TRUE, 3), TRUE);
    EXPECT_EQ(cmd(yank_pop, FALSE, 1), TRUE);
    // One "new" is removed, the ring steps to "old" and a single copy goes in. The next pop wraps
    // from "old" to "new", as there are just two kills.
    EXPECT_EQ(t.text(), "anewnewold" + DOT + "b\n");
    // again: back round to the newest
    EXPECT_EQ(cmd(yank_pop, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "anewnewnew" + DOT + "b\n");
}

TEST(YankPop, RemovesAYankWithLineBreaks) {
    TestEditor t;
    t.set_text("a" + DOT + "b\n");
    put_kill("1\r2");
    // Four bytes, two of them breaks; removing four characters back from the dot must join the
    // three lines again.
    put_kill("x\r\ry");
    EXPECT_EQ(cmd(yank, FALSE, 1), TRUE);
    EXPECT_EQ(cmd(yank_pop, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "a1\n2" + DOT + "b\n");
}

TEST(YankPop, WithoutAYankJustYanks) {
    TestEditor t;
    t.set_text("a" + DOT + "b\n");
    put_kill("old");
    put_kill("new");
    EXPECT_EQ(cmd(yank_pop, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "anew" + DOT + "b\n");
    // The yank-pop above counts as a yank itself, so without this the next one would replace "new"
    // and not add to it.
    ed->prev_cmd_flags = 0;
    EXPECT_EQ(cmd(yank_pop, TRUE, 1), TRUE);  // an argument cycles first
    EXPECT_EQ(t.text(), "anewold" + DOT + "b\n");
}

TEST(YankPop, ArgumentCyclesThatFar) {
    TestEditor t;
    t.set_text(DOT + "\n");
    put_kill("A");
    put_kill("B");
    put_kill("C");
    cmd(yank, FALSE, 1);
    // Two steps from C pass B and reach A; the -1 that follows steps back up to B.
    EXPECT_EQ(cmd(yank_pop, TRUE, 2), TRUE);
    EXPECT_EQ(t.text(), "A" + DOT + "\n");
    EXPECT_EQ(cmd(yank_pop, TRUE, -1), TRUE);
    EXPECT_EQ(t.text(), "B" + DOT + "\n");
}

TEST(YankPop, AfterAYankflagYankDeletesForward) {
    TestEditor t;
    ed->set.yankflag = TRUE;
    t.set_text("a" + DOT + "b\n");
    put_kill("old");
    put_kill("x\ry");
    EXPECT_EQ(cmd(yank, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "a" + DOT + "x\nyb\n");
    // The dot stands before the yanked text, so the three characters to remove lie after it, not
    // behind.
    EXPECT_EQ(cmd(yank_pop, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "a" + DOT + "oldb\n");
}

TEST(YankPop, AYankOfZeroCopiesLeavesNothingToRemove) {
    TestEditor t;
    t.set_text("a" + DOT + "b\n");
    put_kill("old");
    put_kill("xyz");
    cmd(yank, FALSE, 1);
    // Puts the dot between 'y' and 'z'. Were the old count of 3 still in force after the empty
    // yank, yank-pop would take "axy" from before the dot.
    cmd(backward_character, FALSE, 1);
    cmd(yank, TRUE, 0);  // inserts nothing
    EXPECT_EQ(cmd(yank_pop, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "axyold" + DOT + "zb\n");
}

// ---- kill-to-end-of-line --------------------------------------------------------------

TEST(KillToEndOfLine, Table) {
    // f and n are the command's argument, kill what the current buffer must hold afterwards.
    // Without an argument the rest of the line goes, or just its end when nothing is left; 0 kills
    // back to the line's start, n > 0 through n line ends, n < 0 back to the start of the line
    // that many above. A count reaching past the buffer is refused whole, with no part of it
    // killed, even for INT_MIN and INT_MAX.
    struct Case { std::string in; int f, n; int status; std::string out; std::string kill; };
    std::vector<Case> cases = {
        {"ab" + DOT + "cd\nef\n", FALSE, 1, TRUE, "ab" + DOT + "\nef\n", "cd"},
        {"abcd" + DOT + "\nef\n", FALSE, 1, TRUE, "abcd" + DOT + "ef\n", "\r"},
        {"ab" + DOT + "cd\nef\n", TRUE, 0, TRUE, DOT + "cd\nef\n", "ab"},
        {DOT + "cd\nef\n", TRUE, 0, TRUE, DOT + "cd\nef\n", ""},
        {"ab" + DOT + "cd\nef\ngh\n", TRUE, 1, TRUE, "ab" + DOT + "ef\ngh\n", "cd\r"},
        {"ab" + DOT + "cd\nef\ngh\n", TRUE, 2, TRUE, "ab" + DOT + "gh\n", "cd\ref\r"},
        // the last line's end deletes as nothing and adds nothing to the kill
        {"ab" + DOT + "cd\nef\ngh\n", TRUE, 3, TRUE, "ab" + DOT + "\n", "cd\ref\rgh"},
        {"ab" + DOT + "cd\nef\ngh\n", TRUE, 4, FALSE, "ab" + DOT + "cd\nef\ngh\n", ""},
        {"ab\nef\ngh" + DOT + "ij\n", TRUE, -1, TRUE, "ab\n" + DOT + "ij\n", "ef\rgh"},
        {"ab\nef\ngh" + DOT + "ij\n", TRUE, -2, TRUE, DOT + "ij\n", "ab\ref\rgh"},
        {"ab\nef\ngh" + DOT + "ij\n", TRUE, -3, FALSE, "ab\nef\ngh" + DOT + "ij\n", ""},
        {"ab\nef\ngh" + DOT + "ij\n", TRUE, INT_MIN, FALSE, "ab\nef\ngh" + DOT + "ij\n", ""},
        {"ab" + DOT + "cd\nef\n", TRUE, INT_MAX, FALSE, "ab" + DOT + "cd\nef\n", ""},
        {"ab\n" + DOT, FALSE, 1, FALSE, "ab\n" + DOT, ""},
        {"ab\n" + DOT, TRUE, 1, FALSE, "ab\n" + DOT, ""},
        {"ab\n" + DOT, TRUE, -1, TRUE, DOT + "\n", "ab"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // A new editor for each row starts it with an empty ring and no chaining from the row
        // before.
        TestEditor t;
        t.set_text(c.in);
        EXPECT_EQ(cmd(kill_to_end_of_line, c.f, c.n), c.status) << "case " << i;
        EXPECT_EQ(t.text(), c.out) << "case " << i;
        EXPECT_EQ(current_kill(), c.kill) << "case " << i;
    }
}

TEST(KillToEndOfLine, TwiceInARowMakesOneKill) {
    TestEditor t;
    t.set_text("ab" + DOT + "cd\nef\n");
    put_kill("older");
    cmd(kill_to_end_of_line, FALSE, 1);
    cmd(kill_to_end_of_line, FALSE, 1);
    EXPECT_EQ(t.text(), "ab" + DOT + "ef\n");
    EXPECT_EQ(current_kill(), "cd\r");
    // Any command that is not a kill ends the run, so the "f" killed next gets its own buffer and
    // "cd\r" is one step older.
    cmd(forward_character, FALSE, 1);
    cmd(kill_to_end_of_line, FALSE, 1);
    EXPECT_EQ(current_kill(), "f");
    cycle_ring(TRUE, 1);
    EXPECT_EQ(current_kill(), "cd\r");
}

TEST(KillToEndOfLine, RefusedInViewMode) {
    TestEditor t;
    t.set_text("ab" + DOT + "cd\n");
    ed->cur_buffer->modes |= VIEW;
    EXPECT_EQ(cmd(kill_to_end_of_line, FALSE, 1), FALSE);
    EXPECT_EQ(t.text(), "ab" + DOT + "cd\n");
    EXPECT_EQ(t.message(), "[Key illegal in VIEW mode]");
}

TEST(KillToEndOfLine, KeysChainThroughTheCommandLoop) {
    TestEditor t;
    t.set_text(DOT + "ab\ncd\n");
    // The first two ^K kill "ab" and its break together; ^F parts them from the third, which kills
    // "d" for both yanks.
    t.type("^K^K^F^K^Y^Y");
    EXPECT_EQ(t.text(), "cdd" + DOT + "\n");
    // Adding NKILL before taking one off keeps the index from going negative when the current
    // buffer is 0.
    EXPECT_EQ(kill_str((ed->kill.kill_index + NKILL - 1) % NKILL), "ab\r");
}

namespace {

TEST(Yank, LongKillWithBreaksComesBackWholeAndUndoesInOneStep) {
    TestEditor t;
    std::string body = std::string(1000, 'x') + "\r" + std::string(600, 'y') + "\r" + std::string(300, 'z');
    t.set_text("a" + DOT + "b\n");
    put_kill(body);
    ed->cur_buffer->undo_list = nullptr;
    // The mark bounds what one undo takes back, so both copies, breaks included, must come out in
    // a single step.
    undo_push(UNDO_CMND, 1, nullptr);
    EXPECT_EQ(cmd(yank, TRUE, 2), TRUE);
    std::string text = body;
    for (char& c : text)
        if (c == '\r') c = '\n';
    EXPECT_EQ(t.text(), "a" + text + text + DOT + "b\n");
    // 1000 + 1 + 600 + 1 + 300 = 1902 bytes, one copy of the two.
    EXPECT_EQ(ed->kill.yanked_count, (long)body.size());
    EXPECT_EQ(cmd(undo, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(false), "ab\n");

    // the last copy only goes on yank-pop
    put_kill("new");
    t.set_text("a" + DOT + "b\n");
    EXPECT_EQ(cmd(yank, FALSE, 1), TRUE);
    ed->kill.kill_index = (ed->kill.kill_index + NKILL - 1) % NKILL;   // the long kill again
    EXPECT_EQ(cmd(yank, FALSE, 1), TRUE);
    // Removes the long copy alone and steps from the long kill round to "new", the only other one,
    // so the earlier "new" stays in front.
    EXPECT_EQ(cmd(yank_pop, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "anewnew" + DOT + "b\n");
}

TEST(Yank, OutOfMemoryCountsOnlyWhatWentIn) {
    // what yank-pop would take back is what the insertion really put in
    TestEditor t;
    t.set_text("abcd" + DOT + "\n");         // no room beyond the record's rounding
    ASSERT_EQ(line_insert(1, 'e'), TRUE);   // the line now has room to spare
    ed->set.undoflag = FALSE;
    ed->mem.fail_count = 1000;
    // A value no insertion could report, so the 2 checked below must have been written by the
    // call.
    long done = -1;
    const char text[] = "xy\rzz";
    // "xy" fits in the line's spare room, but the break needs memory for another line and fails,
    // so "zz" is not reached. The length 5 leaves out the closing zero.
    EXPECT_EQ(line_insert_bytes(reinterpret_cast<const unsigned char*>(text), 5, &done), FALSE);
    ed->mem.fail_count = 0;
    EXPECT_EQ(done, 2);
    EXPECT_EQ(t.text(), "abcdexy" + DOT + "\n");
}

}  // namespace

// The terminal's clipboard: only with $clipflag, once per command that
// changed the top of the ring (a run of ^K the grown kill each time), not
// while a macro plays, never from a CRYPT buffer, never more than 1 MiB.
TEST(Clipboard, TheTopOfTheRingGoesOncePerCommand) {
    TestEditor t;
    // A reference to the terminal's own list, so it grows as keys are typed and need not be
    // fetched again.
    const auto& sent = t.term().clipboard();
    t.set_text("‸one\ntwo\nthree\n");
    t.type("^K^K");
    EXPECT_TRUE(sent.empty()) << "off by default";
    t.editor().set.clipflag = TRUE;
    t.set_text("‸one\ntwo\nthree\n");
    // The second ^K sends the whole grown kill, not just the break it added; ^F and ^N leave the
    // ring alone and send nothing.
    t.type("^K^K^F^N");
    EXPECT_EQ(sent, (std::vector<std::string>{"one", "one\n"}));
    t.set_text("‸one\ntwo\nthree\n");
    t.type("^N^U2^K");
    EXPECT_EQ(sent.back(), "two\nthree\n");
    EXPECT_EQ(sent.size(), 3u) << "a counted kill is one command";
    // a copy, a step round the ring, a yank that kills nothing
    t.set_text("‸abc def\n");
    // Copying the region sends "abc" without deleting it; the ^Y after it only reads the ring, so
    // the count goes up by one.
    t.type("M- ^F^F^FM-w^Y");
    EXPECT_EQ(sent.back(), "abc");
    EXPECT_EQ(sent.size(), 4u);
    // The argument steps the ring back to the kill before "abc", and the new top is sent although
    // nothing was killed.
    t.type("^U1M-y");
    EXPECT_EQ(sent.back(), "two\nthree\n");
    // a playing macro sends nothing, nor does what it leaves on the ring
    size_t before = sent.size();
    t.set_text("‸x1\nx2\n");
    t.type("^X(^K^X)");
    EXPECT_EQ(sent.size(), before + 1);
    // The ^F is typed after the macro has ended: a kill left waiting by the macro would go out
    // then, and must not.
    t.type("^XE^F");
    EXPECT_EQ(sent.size(), before + 1);
    // a CRYPT buffer's kills stay in the editor
    t.editor().cur_buffer->modes |= CRYPT;
    t.set_text("‸secret\n");
    t.type("^K");
    EXPECT_EQ(sent.size(), before + 1);
    t.editor().cur_buffer->modes &= ~CRYPT;
}

TEST(Clipboard, AKillOverOneMiBIsRefusedWhole) {
    TestEditor t;
    t.editor().set.clipflag = TRUE;
    std::string big(MAX_CLIPBOARD, 'x');
    // 1048575 characters and the break make exactly MAX_CLIPBOARD, the largest size still sent.
    // The argument 1 makes ^K take the break too.
    t.set_text("‸" + big.substr(1) + "\n");
    t.type("^U1^K");     // a line of 1 MiB less a byte and its break: 1 MiB
    ASSERT_EQ(t.term().clipboard().size(), 1u);
    EXPECT_EQ(t.term().clipboard().back().size(), (size_t)MAX_CLIPBOARD);
    // One byte more is over the limit: the list stays at one entry, so the kill is not cut down to
    // fit.
    t.set_text("‸" + big + "\n");
    t.type("^U1^K");
    EXPECT_EQ(t.term().clipboard().size(), 1u);
    EXPECT_EQ(t.message(), "%Kill too long for the clipboard (over 1 MiB): not sent");
}
