// The buffer list: creation order, selection with its positions and hooks,
// clearing, deletion, the listing and the buffer commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/commands.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/message.h"
#include "support/harness.h"
#include "support/tempdir.h"
#include "files/bufswitch.h"
#include "macro/cmdline.h"
#include "text/buffer.h"
#include "text/charindex.h"
#include "text/line.h"
#include "text/linenum.h"
#include "text/linepool.h"
#include "text/mem.h"

namespace {

// Follows the editor's own buf_next chain, so the result shows the order the list is really kept
// in, with invisible buffers included.
std::vector<std::string> buffer_names() {
    std::vector<std::string> v;
    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next) v.push_back(bp->buf_name);
    return v;
}

// The lines form a ring closed by the header, which holds no text itself: the walk stops on coming
// back to it, and an empty buffer gives an empty vector. Each length comes from used_len, not from
// a terminating zero.
std::vector<std::string> lines_of(Buffer* bp) {
    std::vector<std::string> v;
    for (TextLine* lp = bp->header->succ(); lp != bp->header; lp = lp->succ())
        v.emplace_back(reinterpret_cast<const char*>(lp->text()), lp->used_len);
    return v;
}

// The listing without the end line the pager adds to what it shows.
std::vector<std::string> listing(Buffer* bp) {
    auto v = lines_of(bp);
    if (!v.empty() && v.back() == std::string(42, '-')) v.pop_back();
    return v;
}

// A second window on the shown screen, below the first.
Window* add_window(Buffer* bp, TextLine* dot, int off) {
    // The zero fill matters: it leaves win_next null, so the new window can end the chain, and
    // leaves every mark unset.
    auto* wp = static_cast<Window*>(mem_get(sizeof(Window)));
    std::memset(wp, 0, sizeof(Window));
    wp->buffer = bp;
    wp->top_line = bp->header->succ();
    wp->dot_line = dot;
    wp->dot_off = off;
    wp->text_rows = 5;
    // The window is linked in by hand and not through buffer_switch, so the buffer's count of
    // windows must be raised here too.
    ++bp->window_count;
    Window* last = ed->window_list;
    while (last->win_next) last = last->win_next;
    last->win_next = wp;
    return wp;
}

// True once the message line reads typed replies.
bool replies_work() {
    // Needs a live TestEditor whose terminal is the scripted one, as the cast is unchecked. The
    // probe queues "x" and Return, and expects exactly "x" back.
    auto* st = static_cast<ScriptTerminal*>(ed->term);
    st->add_text("x");
    st->add_key(CTRL | 'M');
    char buf[8] = "";
    // Whatever edit_reply leaves unread is drained by the loop below, so that a failed probe can't
    // feed its keys to the test that follows.
    int s = edit_reply(buf, sizeof buf, CTRL | 'M');
    while (st->keys_left() > 0) st->read_key();
    return s == TRUE && std::strcmp(buf, "x") == 0;
}

// Hook procedures record the buffer current when they run.
std::vector<std::string>* hook_log = nullptr;
// The null check lets the hook stay bound after a test has taken its log away.
int log_exb(int, int) {
    if (hook_log) hook_log->push_back(std::string("exb:") + ed->cur_buffer->buf_name);
    return TRUE;
}
int log_buf(int, int) {
    if (hook_log) hook_log->push_back(std::string("buf:") + ed->cur_buffer->buf_name);
    return TRUE;
}

TEST(Buffers, CreatedInNameOrder) {
    TestEditor t;
    for (const char* n : {"b", "a", "c"}) ASSERT_NE(buffer_find(n, true, 0), nullptr);
    // The first three and main come with a fresh editor. '[' sorts before the small letters, so a,
    // b and c, though made as b, a, c, land between the bracketed names and main.
    EXPECT_EQ(buffer_names(), (std::vector<std::string>{"[Buffers]", "[Screens]", "[Undos]", "a",
                                                        "b", "c", "main"}));
    Buffer* a = buffer_find("a", false, 0);
    EXPECT_EQ(buffer_find("a", true, 0), a);   // found, not created again
    EXPECT_EQ(a->modes, 0);
    EXPECT_EQ(a->param_count, -1);
    // An empty buffer has no line to stand on, so the header serves as its dot position.
    EXPECT_EQ(a->saved.dot_line, a->header);
    EXPECT_EQ(buffer_find("zz", false, 0), nullptr);
    // A name of NBUFN characters leaves no room for the closing zero in NBUFN bytes. It is
    // refused, not cut short, even when creation is asked for.
    EXPECT_EQ(buffer_find(std::string(NBUFN, 'n').c_str(), true, 0), nullptr);
}

TEST(Buffers, NewBufferTakesGlobalModesAndIsShown) {
    TestEditor t;
    t.editor().global_modes = WRAP | EXACT;
    Buffer* bp = buffer_find("fresh", true, 0);
    // Read after the buffer is made but just before the switch, so that the check on last_used
    // counts the switch alone.
    int before = t.editor().use_counter;
    ASSERT_EQ(buffer_switch(bp), TRUE);
    EXPECT_EQ(bp->modes, WRAP | EXACT);
    EXPECT_EQ(t.editor().cur_buffer, bp);
    EXPECT_EQ(t.editor().cur_window->buffer, bp);
    EXPECT_EQ(t.editor().cur_window->dot_line, bp->header);
    EXPECT_EQ(bp->window_count, 1);
    // The only window moved from main to fresh, so one count rises to 1 while the other falls to
    // 0.
    EXPECT_EQ(buffer_find("main", false, 0)->window_count, 0);
    EXPECT_EQ(bp->last_used, before + 1);
}

TEST(Buffers, SavedDotComesBack) {
    TestEditor t;
    Buffer* mainb = t.editor().cur_buffer;
    // DOT inside the string puts the dot there: here the second line, offset 2. text() writes it
    // back at the same place, so one comparison covers text and position.
    t.set_text("one\ntw" + DOT + "o\n");
    Window* wp = t.editor().cur_window;
    // The only window is about to leave this buffer, so marks set in the window must be kept with
    // the buffer meanwhile and handed back on return.
    wp->mark_line[5] = mainb->header->succ();
    wp->mark_off[5] = 2;
    Buffer* other = buffer_find("other", true, 0);
    ASSERT_EQ(buffer_switch(other), TRUE);
    ASSERT_EQ(buffer_switch(mainb), TRUE);
    EXPECT_EQ(t.text(), "one\ntw" + DOT + "o\n");
    EXPECT_EQ(wp->mark_line[5], mainb->header->succ());
    EXPECT_EQ(wp->mark_off[5], 2);
}

TEST(Buffers, ShownElsewhereCopiesThatWindowsDot) {
    TestEditor t;
    Buffer* mainb = t.editor().cur_buffer;
    Buffer* b = buffer_find("b", true, 0);
    t.set_text(b, "x\ny\nz\n");
    TextLine* y = b->header->succ()->succ();
    // The second window stands on y at offset 1, and the switch below must take its dot from
    // there. The count ends at 2: one from add_window, one from the switch.
    add_window(b, y, 1);
    ASSERT_EQ(buffer_switch(b), TRUE);
    EXPECT_EQ(t.editor().cur_window->dot_line, y);
    EXPECT_EQ(t.editor().cur_window->dot_off, 1);
    EXPECT_EQ(b->window_count, 2);
    EXPECT_EQ(mainb->window_count, 0);
}

TEST(Buffers, HooksRunOnLeavingAndEntering) {
    TestEditor t;
    std::vector<std::string> log;
    hook_log = &log;
    t.editor().loop.hooks[HOOK_EXB] = KeyBinding{0, BIND_COMMAND, log_exb, nullptr};
    t.editor().loop.hooks[HOOK_BUF] = KeyBinding{0, BIND_COMMAND, log_buf, nullptr};
    ASSERT_EQ(buffer_switch(buffer_find("b", true, 0)), TRUE);
    // The log is declared after the editor and so is destroyed first. Clearing the pointer keeps a
    // hook run during the editor's teardown from writing to a dead vector.
    hook_log = nullptr;
    // The names prove the timing: the leaving hook runs while main is still current, the entering
    // hook only once b is.
    EXPECT_EQ(log, (std::vector<std::string>{"exb:main", "buf:b"}));
}

TEST(Buffers, InactiveBufferIsReadOnFirstSelection) {
    TestEditor t;
    TempDir tmp("ormle_buf");
    ASSERT_TRUE(tmp.ok());
    std::string file = tmp.file("later.txt");
    std::ofstream(file) << "first\nsecond\n";
    // The buffer is given a name and a file but marked inactive, which puts the reading off until
    // it is first selected.
    Buffer* bp = buffer_find("later.txt", true, 0);
    std::strcpy(bp->file_name, file.c_str());
    bp->is_active = 0;

    t.editor().set.popwait = FALSE;
    ASSERT_EQ(list_buffers(FALSE, 1), TRUE);
    auto rows = listing(buffer_find("[Buffers]", false, 0));
    // Two heading rows, the global modes row, later.txt and main make five, so the buffers start
    // at index 3. The blank flag there also shows that listing a buffer does not read it.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3].substr(0, 1), " ");   // later.txt: not read yet
    EXPECT_EQ(rows[4].substr(0, 1), "@");   // main

    ASSERT_EQ(buffer_switch(bp), TRUE);
    EXPECT_EQ(bp->is_active, 1);
    EXPECT_EQ(lines_of(bp), (std::vector<std::string>{"first", "second"}));
    // After the read the dot is on the first line, not left on the header where an empty buffer
    // has it.
    EXPECT_EQ(t.text(), DOT + "first\nsecond\n");
}

// A read hook edits the buffer being read: it types a line of its own.
int hook_types(int, int) { return line_insert_str("hook"); }

TEST(Buffers, ReadHookOnFirstSelectionEditsTheBufferRead) {
    TestEditor t;
    t.set_text(DOT + "main text\n");
    Buffer* main = t.editor().cur_buffer;
    TempDir tmp("ormle_buf");
    ASSERT_TRUE(tmp.ok());
    std::string file = tmp.file("later.txt");
    std::ofstream(file) << "first\n";
    Buffer* bp = buffer_find("later.txt", true, 0);
    std::strcpy(bp->file_name, file.c_str());
    bp->is_active = 0;
    // The hook types into whatever buffer is current, so the buffer being read must be current
    // before the hook runs; otherwise "hook" would land in main.
    t.editor().loop.hooks[HOOK_READ] = KeyBinding{0, BIND_COMMAND, hook_types, nullptr};

    ASSERT_EQ(buffer_switch(bp), TRUE);
    EXPECT_EQ(t.text_of(main), "main text\n");
    EXPECT_EQ(lines_of(bp), (std::vector<std::string>{"hook", "first"}));
    EXPECT_EQ(t.editor().cur_window->buffer, bp);
    // The first line is now the one the hook typed, so the dot must be on "hook", not on the first
    // line of the file.
    EXPECT_EQ(t.editor().cur_window->dot_line, bp->header->succ());
}

TEST(Buffers, NextBufferSkipsInvisibleAndWraps) {
    TestEditor t;
    // A fresh editor has only main and the bracketed buffers, which are invisible, so there is
    // nowhere to go.
    EXPECT_EQ(next_visible_buffer(), nullptr);
    EXPECT_EQ(next_buffer(FALSE, 1), FALSE);   // only invisible others
    EXPECT_EQ(next_buffer(TRUE, 0), FALSE);
    buffer_find("a", true, 0);
    buffer_find("b", true, 0);
    // By name this one sits between b and main, so the step from b to main has to pass over it.
    buffer_find("hidden", true, B_INVISIBLE);
    ASSERT_EQ(next_buffer(FALSE, 1), TRUE);   // after main: wraps to a
    EXPECT_STREQ(t.editor().cur_buffer->buf_name, "a");
    // Two steps from a: b is the first, and main the second because hidden does not count as a
    // step.
    ASSERT_EQ(next_buffer(TRUE, 2), TRUE);    // b, then main
    EXPECT_STREQ(t.editor().cur_buffer->buf_name, "main");
    // a huge count goes round the three visible buffers without walking
    // every step: INT_MAX = 1 + 3k, one step past main
    ASSERT_EQ(next_buffer(TRUE, INT_MAX), TRUE);
    EXPECT_STREQ(t.editor().cur_buffer->buf_name, "a");
}

TEST(Buffers, ClearAsksAndFreesEverything) {
    TestEditor t;
    Buffer* bp = buffer_find("b", true, 0);
    t.set_text(bp, "a\nb\n");
    bp->buf_flags |= B_CHANGED;
    // A changed buffer is cleared only after a question. The key is queued beforehand because the
    // call reads it before returning.
    t.term().add_key('n');
    EXPECT_EQ(buffer_clear(bp), FALSE);
    EXPECT_EQ(lines_of(bp).size(), 2u);
    t.term().add_key('y');
    EXPECT_EQ(buffer_clear(bp), TRUE);
    EXPECT_TRUE(lines_of(bp).empty());
    EXPECT_EQ(bp->buf_flags & B_CHANGED, 0);
    // The old lines are freed, so a saved dot left on one of them would point at dead memory.
    EXPECT_EQ(bp->saved.dot_line, bp->header);

    // lines hidden by narrowing go too (and are not leaked)
    t.set_text(bp, "kept\n");
    // A chain of one hidden line built by hand: its null successor ends it, unlike the shown
    // lines, which run round to the header.
    TextLine* above = static_cast<TextLine*>(mem_get_line(sizeof(TextLine) + 4));
    above->used_len = 4;
    above->set_succ(nullptr);
    bp->cut_above = above;
    bp->buf_flags |= B_NARROWED;
    EXPECT_EQ(buffer_clear(bp), TRUE);
    EXPECT_EQ(bp->cut_above, nullptr);
    EXPECT_EQ(bp->buf_flags & B_NARROWED, 0);
}

// Lines of two reading runs (two sets of chunks) linked alternately into
// bp, with plain lines between them.
static void fill_mixed(Buffer* bp, int pairs) {
    // Taking lines from the two packs in turn makes neighbours in the buffer belong to different
    // chunks, so clearing can't treat the list as one run from a single pack.
    LinePack one, two;
    for (int i = 0; i < pairs; ++i) {
        for (LinePack* pk : {&one, &two}) {
            std::string text = "packed " + std::to_string(i);
            TextLine* lp = line_alloc_packed(pk, static_cast<int>(text.size()));
            ASSERT_NE(lp, nullptr);
            std::memcpy(lp->text(), text.data(), text.size());
            lp->set_succ(bp->header);
            lp->set_pred(bp->header->pred());
            // The old last line must be linked to lp before the header's back link is changed,
            // since it is reached through that very link.
            bp->header->pred()->set_succ(lp);
            bp->header->set_pred(lp);
        }
        // One plain line for every hundred pairs, starting with pair 0: 300 pairs give 600 + 3 =
        // 603 lines, and 3000 give 6000 + 30 = 6030.
        if (i % 100 == 0) {
            ASSERT_EQ(line_append(bp, "plain"), TRUE);
        }
    }
    linepool_finish(&one);
    linepool_finish(&two);
    // The packed lines were linked in by hand, so no stored count can be relied on; -1 takes the
    // place of a figure that might leave them out.
    bp->line_count = -1;
}

TEST(Buffers, ClearingFreesAllLinesAtOnceAndMovesEveryPosition) {
    TestEditor t;
    Buffer* keep = buffer_find("keep", true, 0);
    fill_mixed(keep, 300);
    // The baseline: keep's chunks must survive the clearing of the other buffer, so the count has
    // to return to exactly this number.
    int kept_chunks = linepool_chunk_count();
    keep->saved.dot_line = keep->header->succ()->succ();
    keep->saved.dot_off = 3;

    Buffer* bp = ed->cur_buffer;
    fill_mixed(bp, 3000);
    // More than two new chunks for two packs means that at least one pack spans several, so
    // freeing just one chunk for each would not pass.
    ASSERT_GT(linepool_chunk_count(), kept_chunks + 2);
    Window* wp = ed->cur_window;
    TextLine* mid = bp->header->succ();
    for (int i = 0; i < 2000; ++i) mid = mid->succ();
    wp->dot_line = mid;
    wp->dot_off = 4;
    wp->top_line = mid->pred();
    // The positions are spread out on purpose: the last line, the middle and its neighbours. Each
    // one points at a line about to be freed.
    wp->mark_line[0] = bp->header->pred();
    wp->mark_off[0] = 2;
    wp->mark_line[5] = mid->succ();
    lnum_note(bp, mid, 2001);
    ASSERT_EQ(line_place(bp, bp->header).lines, 6030);  // the character index is made

    ASSERT_EQ(buffer_clear(bp), TRUE);
    EXPECT_TRUE(lines_of(bp).empty());
    EXPECT_EQ(bp->line_count, 0);
    EXPECT_EQ(linepool_chunk_count(), kept_chunks);  // bp's chunks went, keep's stayed
    EXPECT_EQ(wp->dot_line, bp->header);
    EXPECT_EQ(wp->dot_off, 0);
    EXPECT_EQ(wp->top_line, bp->header);
    EXPECT_EQ(wp->mark_line[0], bp->header);
    EXPECT_EQ(wp->mark_off[0], 0);
    EXPECT_EQ(wp->mark_line[5], bp->header);
    EXPECT_EQ(wp->mark_line[1], nullptr);  // an unset mark stays unset
    int32_t n = 0;
    EXPECT_FALSE(lnum_known(bp, mid, &n));
    EXPECT_EQ(line_number(bp, bp->header), 1);
    EXPECT_EQ(line_place(bp, bp->header).lines, 0);  // the character index knows
    // the buffer works as before
    ASSERT_EQ(line_insert_str("again"), TRUE);
    EXPECT_EQ(lines_of(bp), std::vector<std::string>{"again"});
    EXPECT_EQ(line_place(bp, bp->header).lines, 1);  // and made anew

    // the other buffer is whole, and deleting it gives back its chunks
    auto kept = lines_of(keep);
    ASSERT_EQ(kept.size(), 603u);
    EXPECT_EQ(kept[1], "packed 0");
    // Clearing one buffer must not touch positions saved in another, even though both drew their
    // lines from the pool.
    EXPECT_EQ(keep->saved.dot_line, keep->header->succ()->succ());
    EXPECT_EQ(keep->saved.dot_off, 3);
    ASSERT_EQ(buffer_delete(keep), TRUE);
    // Zero is reached although the current buffer still holds "again": a typed line takes no chunk
    // from the pool.
    EXPECT_EQ(linepool_chunk_count(), 0);
}

TEST(Buffers, DeleteRefusals) {
    TestEditor t;
    EXPECT_EQ(buffer_delete(t.editor().cur_buffer), FALSE);
    EXPECT_EQ(t.message(), "Buffer is being displayed");
    Buffer* bp = buffer_find("proc", true, 0);
    // A buffer with a nonzero exec_count is running as a procedure, and deleting it would free the
    // lines being executed. Once the count is back at 0 the same call succeeds.
    bp->exec_count = 1;
    EXPECT_EQ(buffer_delete(bp), FALSE);
    EXPECT_EQ(t.message(), "%Can not kill an executing buffer");
    bp->exec_count = 0;
    EXPECT_EQ(buffer_delete(bp), TRUE);
    EXPECT_EQ(buffer_find("proc", false, 0), nullptr);
}

TEST(Buffers, DeclinedDeleteKeepsBufferWhole) {
    TestEditor t;
    Buffer* bp = buffer_find("[proc]", true, 0);
    t.set_text(bp, "text\n");
    // The change flag brings up the question, which has to come before anything is taken apart: a
    // "no" must leave the text, the parameters and the hook alike.
    bp->buf_flags |= B_CHANGED;
    auto* p = static_cast<ParamNode*>(mem_get(sizeof(ParamNode)));
    p->next = nullptr;
    std::strcpy(p->name, "arg");
    bp->param_list = p;
    bp->param_count = 1;
    // The hook holds a plain pointer to the buffer. If it outlived the deletion, the next run of
    // the hook would use freed memory.
    t.editor().loop.hooks[HOOK_CMD] = KeyBinding{0, BIND_PROCEDURE, nullptr, bp};

    t.term().add_key('n');
    EXPECT_EQ(buffer_delete(bp), FALSE);
    EXPECT_EQ(buffer_find("[proc]", false, 0), bp);
    EXPECT_EQ(bp->param_list, p);
    EXPECT_EQ(bp->param_count, 1);
    EXPECT_EQ(lines_of(bp), std::vector<std::string>{"text"});
    EXPECT_EQ(t.editor().loop.hooks[HOOK_CMD].proc, bp);

    // accepted: gone, and the hook no longer names it
    t.term().add_key('y');
    EXPECT_EQ(buffer_delete(bp), TRUE);
    EXPECT_EQ(buffer_find("[proc]", false, 0), nullptr);
    EXPECT_EQ(t.editor().loop.hooks[HOOK_CMD].kind, BIND_NONE);
    EXPECT_EQ(t.editor().loop.hooks[HOOK_CMD].proc, nullptr);
}

TEST(Buffers, ListingColumns) {
    TestEditor t;
    Buffer* ab = buffer_find("ab", true, 0);
    // The size column counts line ends as characters: "ab" and "c" with their two newlines make 5.
    t.set_text(ab, "ab\nc\n");
    std::strcpy(ab->file_name, "/tmp/ab.txt");
    ab->buf_flags |= B_CHANGED | B_TRUNCATED;
    ab->modes = WRAP | VIEW | ABBREV;
    Buffer* longer = buffer_find("a-rather-long-buffer-name", true, 0);
    std::strcpy(longer->file_name, "f");
    t.editor().global_modes = CMODE;
    t.editor().set.popwait = FALSE;

    ASSERT_EQ(list_buffers(FALSE, 1), TRUE);
    Buffer* lb = buffer_find("[Buffers]", false, 0);
    EXPECT_TRUE(lb->buf_flags & B_INVISIBLE);
    // Names start at column 25 and files at column 41, so "ab" is padded with 14 blanks. The 25
    // letters of the long name already reach column 50, hence a single blank. The modes keep fixed
    // places: W is first, C second, V fifth and B last. '-' sorts before 'b', which puts the long
    // name ahead of ab.
    std::vector<std::string> want = {
        "ACTN   Modes        Size Buffer          File",
        "---- ----------- ------- --------------- ----",
        "     .C........." + std::string(9, ' ') + "Global Modes",
        // past column 41 already: the file name follows at once
        "@    ...........       0 a-rather-long-buffer-name f",
        "@*#  W...V.....B       5 ab" + std::string(14, ' ') + "/tmp/ab.txt",
        "@    ...........       0 main ",
    };
    EXPECT_EQ(listing(lb), want);

    // invisible buffers with an argument; undo columns with $dispundo
    t.editor().set.dispundo = TRUE;
    ASSERT_EQ(list_buffers(TRUE, 1), TRUE);
    auto rows = listing(lb);
    // Three rows of headings and global modes, three bracketed buffers and three visible ones.
    // main sorts last, so it is row 8.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[3].substr(25, 10), "[Buffers] ");
    EXPECT_EQ(rows[8], "@    ...........       0 main " + std::string(20, ' ') + "    0      0      0");
}

TEST(Buffers, ListBufferMachinery) {
    TestEditor t;
    Buffer* bp = prepare_list_buffer("File List");
    ASSERT_NE(bp, nullptr);
    EXPECT_TRUE(bp->buf_flags & B_INVISIBLE);
    line_append(bp, "x");
    // No answer is queued, so this also checks that the second call empties and returns the same
    // buffer without asking.
    bp->buf_flags |= B_CHANGED;   // invisible: never asked about
    EXPECT_EQ(prepare_list_buffer("File List"), bp);
    EXPECT_TRUE(lines_of(bp).empty());
}

TEST(Buffers, UnmarkBuffer) {
    TestEditor t;
    t.editor().cur_buffer->buf_flags |= B_CHANGED;
    EXPECT_EQ(unmark_buffer(FALSE, 1), TRUE);
    EXPECT_EQ(t.editor().cur_buffer->buf_flags & B_CHANGED, 0);
}

// ---- through the prompts ---------------------------------------------------------

class BufferPrompts : public ::testing::Test {
protected:
    // Runs after the member t is built, so the probe has an editor to work with. A skip here keeps
    // the test body from running at all.
    void SetUp() override {
        if (!replies_work()) {
            GTEST_SKIP() << "typed replies not available yet";
        }
    }
    // Queues the whole answer before the command is called. Several replies queue up and are used
    // in order, one for each question asked.
    void reply(const std::string& s) {
        t.term().add_text(s);
        t.term().add_key(CTRL | 'M');
    }
    // Each test gets its own fixture object and so a fresh editor, with no buffers or keys carried
    // over.
    TestEditor t;
};

TEST_F(BufferPrompts, SelectBufferCreatesAndShows) {
    reply("newbuf");
    ASSERT_EQ(select_buffer(FALSE, 1), TRUE);
    EXPECT_STREQ(t.editor().cur_buffer->buf_name, "newbuf");
    EXPECT_EQ(t.editor().cur_window->buffer, t.editor().cur_buffer);
    // an empty reply takes the default: the next visible buffer
    reply("");
    // newbuf sorts after main, so the next visible buffer is found by wrapping past the end of the
    // list.
    ASSERT_EQ(select_buffer(FALSE, 1), TRUE);
    EXPECT_STREQ(t.editor().cur_buffer->buf_name, "main");
    // with an argument the buffer is invisible
    reply("secret");
    ASSERT_EQ(select_buffer(TRUE, 1), TRUE);
    EXPECT_TRUE(t.editor().cur_buffer->buf_flags & B_INVISIBLE);
    // Ctrl-G gives up the prompt: the command reports ABORTED, not FALSE, and the current buffer
    // stays as it was.
    t.term().add_key(CTRL | 'G');
    EXPECT_EQ(select_buffer(FALSE, 1), ABORTED);
    EXPECT_STREQ(t.editor().cur_buffer->buf_name, "secret");
}

TEST_F(BufferPrompts, NameBufferAsksAgainForATakenName) {
    buffer_find("taken", true, 0);
    reply("taken");
    // Queued for the second question of the same call: the first answer is turned down, and the
    // command asks again without returning.
    reply("mine");
    ASSERT_EQ(name_buffer(FALSE, 1), TRUE);
    EXPECT_STREQ(t.editor().cur_buffer->buf_name, "mine");
    reply("mine");   // its own name is accepted
    EXPECT_EQ(name_buffer(FALSE, 1), TRUE);
    reply("");
    EXPECT_EQ(name_buffer(FALSE, 1), FALSE);
    EXPECT_STREQ(t.editor().cur_buffer->buf_name, "mine");
}

// A command line gives one answer: a taken or empty name fails at once
// (the alarm ends a run that would ask again for ever).
TEST_F(BufferPrompts, NameBufferOnACommandLineNeverAsksAgain) {
    // Unless handled, the alarm signal ends the whole test program, which turns an endless prompt
    // into a visible failure after ten seconds.
    alarm(10);
    Buffer* first = t.editor().cur_buffer;
    EXPECT_EQ(run_command_line("name-buffer"), FALSE);
    EXPECT_STREQ(first->buf_name, "main");
    // Typing a letter and killing it gives an empty reply by another road than a bare Return; it
    // must fail in the same way.
    t.term().add_text("x");
    t.term().add_key(CTRL | 'K');   // an emptied reply
    t.term().add_key(CTRL | 'M');
    EXPECT_EQ(name_buffer(FALSE, 1), FALSE);
    EXPECT_STREQ(first->buf_name, "main");
    // With other current, "main" belongs to a different buffer. Asked for from main itself, it
    // would be accepted as the buffer's own name.
    buffer_switch(buffer_find("other", true, 0));
    EXPECT_EQ(run_command_line("name-buffer main"), FALSE);
    EXPECT_EQ(t.message(), "%Buffer name in use");
    EXPECT_STREQ(t.editor().cur_buffer->buf_name, "other");
    EXPECT_EQ(run_command_line("name-buffer"), FALSE);
    EXPECT_STREQ(t.editor().cur_buffer->buf_name, "other");
    // Cancels the alarm so that it can't strike a later test. The checks above are all EXPECTs,
    // which carry on after a failure, so this line is still reached.
    alarm(0);
}

TEST_F(BufferPrompts, DeleteBufferOfTheShownBuffer) {
    // main is on the screen, so naming it at the prompt meets the same refusal as a direct
    // buffer_delete.
    reply("main");
    EXPECT_EQ(delete_buffer(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "Buffer is being displayed");
    buffer_find("gone", true, 0);
    reply("gone");
    EXPECT_EQ(delete_buffer(FALSE, 1), TRUE);
    EXPECT_EQ(buffer_find("gone", false, 0), nullptr);
}

}  // namespace

namespace {

// Goes through the key bindings instead of calling select_buffer, so it also covers the lookup of
// ^XB and the reading of the name from the same stream of keys.
TEST_F(BufferPrompts, SelectBufferThroughItsKeys) {
    t.type("^XBother^M");
    EXPECT_STREQ(t.editor().cur_buffer->buf_name, "other");
    t.type("^XB^M");   // default: the next visible buffer, main
    EXPECT_STREQ(t.editor().cur_buffer->buf_name, "main");
}

}  // namespace
