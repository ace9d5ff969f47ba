// The allocation wrappers: undo history is given up, oldest first, from the
// least recently selected buffer when the system allocator fails; lines packed
// into chunks are freed and resized through the same wrappers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/editor.h"
#include "support/harness.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/linepool.h"
#include "text/mem.h"
#include "text/undo.h"

namespace {

struct MemTest : ::testing::Test {
    TestEditor t;
    // A buffer with `records` undo records (CPOS at offsets 1..records,
    // so the oldest has offset 1) and the given last_used.
    Buffer* with_history(const char* name, int records, int32_t last_used) {
        Buffer* bp = buffer_find(name, true, 0);
        Buffer* keep = ed->cur_buffer;
        ed->cur_buffer = bp;
        for (int i = 1; i <= records; ++i) undo_push_at(UNDO_CPOS, 0, nullptr, 1, i);
        ed->cur_buffer = keep;
        bp->last_used = last_used;
        return bp;
    }
    static int oldest_off(Buffer* bp) {
        UndoRecord* r = bp->undo_list;
        if (!r) return -1;
        while (r->undo_next) r = r->undo_next;
        return r->undo_off;
    }
};

TEST_F(MemTest, AFailedAllocationGivesUpTheOldestRecordOfTheLeastRecentBuffer) {
    Buffer* a = with_history("a", 3, 5);
    Buffer* b = with_history("b", 3, 2);
    Buffer* c = with_history("c", 3, 0);  // never selected: never raided
    ed->mem.fail_count = 1;
    void* p = mem_get(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ed->mem.fail_count, 0);
    EXPECT_EQ(b->undo_count, 2);
    EXPECT_EQ(oldest_off(b), 2);  // the record at offset 1 went
    EXPECT_EQ(a->undo_count, 3);
    EXPECT_EQ(c->undo_count, 3);
    mem_free(p);

    // b runs dry, then a gives the rest; c is never touched
    ed->mem.fail_count = 4;
    p = mem_get(10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(b->undo_count, 0);
    EXPECT_EQ(b->undo_list, nullptr);
    EXPECT_EQ(b->last_used, 0);  // retired once found empty
    EXPECT_EQ(a->undo_count, 1);
    EXPECT_EQ(oldest_off(a), 3);
    EXPECT_EQ(c->undo_count, 3);
    mem_free(p);
}

TEST_F(MemTest, NullOnlyWhenNoHistoryIsLeftToGiveUp) {
    Buffer* a = with_history("a", 1, 1);
    Buffer* c = with_history("c", 2, 0);
    ed->mem.fail_count = 5;
    EXPECT_EQ(mem_get(10), nullptr);
    EXPECT_EQ(a->undo_count, 0);
    EXPECT_EQ(c->undo_count, 2);
    // two failures spent: one before the record was given up, one after
    EXPECT_EQ(ed->mem.fail_count, 3);
    ed->mem.fail_count = 0;
}

TEST_F(MemTest, ResizeKeepsTheBlockAndRetries) {
    Buffer* a = with_history("a", 2, 1);
    auto* p = static_cast<char*>(mem_get(8));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "1234567", 8);
    ed->mem.fail_count = 1;
    auto* q = static_cast<char*>(mem_resize(p, 64));
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "1234567");
    EXPECT_EQ(a->undo_count, 1);
    // a failure with nothing to give up leaves the old block valid
    ed->mem.fail_count = 10;
    a->last_used = 0;
    EXPECT_EQ(mem_resize(q, 128), nullptr);
    ed->mem.fail_count = 0;
    EXPECT_STREQ(q, "1234567");
    mem_free(q);
    // a null pointer allocates
    void* r = mem_resize(nullptr, 16);
    EXPECT_NE(r, nullptr);
    mem_free(r);
}

TEST_F(MemTest, PlainAllocationGivesUpNothing) {
    Buffer* a = with_history("a", 2, 1);
    ed->mem.fail_count = 1;
    EXPECT_EQ(mem_plain_alloc(10), nullptr);
    EXPECT_EQ(a->undo_count, 2);
    void* p = mem_plain_alloc(10);
    EXPECT_NE(p, nullptr);
    mem_free(p);
}

TEST_F(MemTest, FreeingTheOnlyRecordEmptiesTheList) {
    Buffer* a = with_history("a", 1, 1);
    EXPECT_TRUE(undo_free_oldest(a));
    EXPECT_EQ(a->undo_list, nullptr);
    EXPECT_EQ(a->undo_count, 0);
    EXPECT_FALSE(undo_free_oldest(a));
}

// ---- packed lines -----------------------------------------------------------------

// n packed lines of the given text lengths, each filled with its index.
std::vector<TextLine*> pack_lines(LinePack* pk, const std::vector<int>& lens) {
    std::vector<TextLine*> v;
    for (size_t i = 0; i < lens.size(); ++i) {
        TextLine* lp = line_alloc_packed(pk, lens[i]);
        if (!lp) break;
        std::memset(lp->text(), static_cast<int>('a' + i % 26), static_cast<size_t>(lens[i]));
        v.push_back(lp);
    }
    return v;
}

TEST_F(MemTest, PackedLinesAreAlignedAndFreedChunkByChunk) {
    LinePack pk;
    // enough short lines for several chunks
    std::vector<int> lens;
    for (int i = 0; i < 6000; ++i) lens.push_back(i % 41);
    std::vector<TextLine*> lines = pack_lines(&pk, lens);
    linepool_finish(&pk);
    ASSERT_EQ(lines.size(), lens.size());
    int chunks = linepool_chunk_count();
    ASSERT_GE(chunks, 2);
    for (size_t i = 0; i < lines.size(); ++i) {
        TextLine* lp = lines[i];
        EXPECT_EQ(reinterpret_cast<uintptr_t>(lp) % alignof(TextLine), 0u);
        EXPECT_TRUE(linepool_holds(lp));
        // the text and the rounding to the alignment, no more
        size_t a = LINE_ALIGN;
        EXPECT_EQ(line_capacity(lp), static_cast<int>(((LINE_HEAD + lens[i] + a - 1) & ~(a - 1)) - LINE_HEAD));
        EXPECT_EQ(lp->used_len, lens[i]);
        if (lens[i]) {
            EXPECT_EQ(lp->text()[lens[i] - 1], 'a' + i % 26) << i;  // no overlap
        }
    }
    // the first chunk goes once all of its lines are freed, not before
    size_t i = 0;
    while (linepool_chunk_count() == chunks) {
        ASSERT_LT(i, lines.size());
        mem_free(lines[i]);
        lines[i++] = nullptr;
    }
    EXPECT_EQ(linepool_chunk_count(), chunks - 1);
    EXPECT_TRUE(linepool_holds(lines[i]));  // the next line lives on in its chunk
    // freed in any order, the rest go too
    for (size_t k = lines.size(); k-- > i;) mem_free(lines[k]);
    EXPECT_EQ(linepool_chunk_count(), 0);
}

TEST_F(MemTest, AnOpenChunkStaysUntilItsRunEnds) {
    LinePack pk;
    TextLine* a = line_alloc_packed(&pk, 5);
    ASSERT_NE(a, nullptr);
    mem_free(a);
    EXPECT_EQ(linepool_chunk_count(), 1);  // the run may still add lines
    TextLine* b = line_alloc_packed(&pk, 5);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(linepool_holds(b));
    linepool_finish(&pk);
    EXPECT_EQ(linepool_chunk_count(), 1);
    mem_free(b);
    EXPECT_EQ(linepool_chunk_count(), 0);
    // a run that got no line leaves nothing behind
    LinePack empty;
    linepool_finish(&empty);
    EXPECT_EQ(linepool_chunk_count(), 0);
}

TEST_F(MemTest, ResizingAPackedLineMovesItWhenItGrows) {
    LinePack pk;
    std::vector<TextLine*> lines = pack_lines(&pk, {10, 7, 10});
    linepool_finish(&pk);
    ASSERT_EQ(lines.size(), 3u);
    TextLine* mid = lines[1];
    // no growth: it stays in place
    EXPECT_EQ(mem_resize(mid, LINE_HEAD + 3), mid);
    // growth: a block of its own with the old bytes
    auto* grown = static_cast<TextLine*>(mem_resize(mid, LINE_HEAD + 4000));
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, mid);
    EXPECT_FALSE(linepool_holds(grown));
    EXPECT_EQ(grown->used_len, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(grown->text()), 7), "bbbbbbb");
    grown->text()[3999] = 'z';  // all of it is usable
    // the neighbours are untouched
    EXPECT_EQ(lines[0]->text()[9], 'a');
    EXPECT_EQ(lines[2]->text()[0], 'c');
    // a failed move (no history to give up) leaves the packed line where it was
    ed->mem.fail_count = 1;
    EXPECT_EQ(mem_resize(lines[0], LINE_HEAD + 4000), nullptr);
    ed->mem.fail_count = 0;
    EXPECT_TRUE(linepool_holds(lines[0]));
    EXPECT_EQ(lines[0]->text()[0], 'a');
    mem_free(grown);
    mem_free(lines[0]);
    EXPECT_EQ(linepool_chunk_count(), 1);
    mem_free(lines[2]);
    EXPECT_EQ(linepool_chunk_count(), 0);
}

TEST_F(MemTest, PlainBlocksAreUntouchedByThePool) {
    LinePack pk;
    TextLine* packed = line_alloc_packed(&pk, 8);
    linepool_finish(&pk);
    auto* p = static_cast<char*>(mem_get(16));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(linepool_holds(p));
    std::memcpy(p, "plain", 6);
    p = static_cast<char*>(mem_resize(p, 1 << 16));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "plain");
    mem_free(p);
    mem_free(nullptr);
    EXPECT_EQ(linepool_chunk_count(), 1);  // the packed line is unaffected
    mem_free(packed);
    EXPECT_EQ(linepool_chunk_count(), 0);
}

TEST_F(MemTest, FreeingAPackedLineTwiceIsCaught) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "freed packed lines are marked only under the address sanitizer";
#endif
    LinePack pk;
    TextLine* a = line_alloc_packed(&pk, 8);
    TextLine* b = line_alloc_packed(&pk, 8);
    linepool_finish(&pk);
    mem_free(a);
    EXPECT_DEATH(mem_free(a), "freed twice");
    mem_free(b);
}

TEST_F(MemTest, LargeLinesGetBlocksOfTheirOwn) {
    LinePack pk;
    TextLine* big = line_alloc_packed(&pk, 1 << 20);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(linepool_holds(big));
    EXPECT_EQ(line_capacity(big), 1 << 20);
    TextLine* small = line_alloc_packed(&pk, 3);
    linepool_finish(&pk);
    EXPECT_TRUE(linepool_holds(small));
    mem_free(big);
    mem_free(small);
    EXPECT_EQ(linepool_chunk_count(), 0);
}

TEST_F(MemTest, AChunkThatCannotBeHadShedsHistoryOrFallsBackToAPlainBlock) {
    // history to give up: the chunk is had after one record goes
    Buffer* a = with_history("a", 2, 1);
    LinePack pk;
    ed->mem.fail_count = 1;
    TextLine* lp = line_alloc_packed(&pk, 4);
    ASSERT_NE(lp, nullptr);
    EXPECT_TRUE(linepool_holds(lp));
    EXPECT_EQ(a->undo_count, 1);
    linepool_finish(&pk);
    mem_free(lp);

    // none left: the chunk fails, and the line is a plain block
    a->last_used = 0;
    LinePack pk2;
    ed->mem.fail_count = 1;
    lp = line_alloc_packed(&pk2, 4);
    ASSERT_NE(lp, nullptr);
    EXPECT_FALSE(linepool_holds(lp));
    EXPECT_EQ(lp->used_len, 4);
    EXPECT_EQ(linepool_chunk_count(), 0);

    // nothing at all: null and the message
    ed->mem.fail_count = 2;
    EXPECT_EQ(line_alloc_packed(&pk2, 4), nullptr);
    EXPECT_EQ(ed->mem.fail_count, 0);
    EXPECT_EQ(t.message(), "%Out of memory");
    linepool_finish(&pk2);
    mem_free(lp);
    EXPECT_EQ(linepool_chunk_count(), 0);
}

}  // namespace

// ---- the change history under memory pressure ---------------------------------

TEST(MemHistory, RedoHistoryGoesBeforeUndoHistory) {
    TestEditor t;
    t.set_text(S("@\n"));
    t.type("ab^Mcd^Mef^_^_");
    Buffer* bp = ed->cur_buffer;
    bp->last_used = 1;
    ASSERT_NE(bp->redo_list, nullptr);
    int32_t undos = bp->undo_count;
    ed->mem.fail_count = 1;
    void* p = mem_get(100);
    ASSERT_NE(p, nullptr);
    mem_free(p);
    EXPECT_EQ(bp->redo_list, nullptr);
    EXPECT_EQ(bp->redo_count, 0);
    EXPECT_EQ(bp->undo_count, undos);
    // then the undo history, oldest first
    ed->mem.fail_count = 1;
    p = mem_get(100);
    ASSERT_NE(p, nullptr);
    mem_free(p);
    EXPECT_EQ(bp->undo_count, undos - 1);
}

// Shedding a long history costs O(1) a record: with every allocation
// failing, a request gives up 300,000 records and fails at once. Walking
// the list to the oldest record for each one would take minutes; the
// child has ten seconds.
TEST(MemHistoryDeathTest, ALongHistoryIsShedQuicklyAndTheRequestFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(10);
            TestEditor t;
            Buffer* bp = ed->cur_buffer;
            for (int i = 0; i < 300000; ++i) undo_push_at(UNDO_CPOS, 0, nullptr, 1, i);
            if (bp->undo_count != 300000) _exit(2);
            bp->last_used = 1;
            ed->mem.fail_from = ed->mem.calls + 1;
            void* p = mem_get(64);
            ed->mem.fail_from = 0;
            _exit(p == nullptr && bp->undo_count == 0 && !bp->undo_list && !bp->undo_oldest ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A counted insertion that runs out of memory stops, with the message,
// once no history is left to give up.
TEST(MemHistory, ACommandThatCannotGetMemoryStops) {
    TestEditor t;
    t.set_text(S("@\n"));
    t.type("abc^Mdef^M");
    ed->mem.fail_from = ed->mem.calls + 200;
    t.type("M-^X200000000 insert-string xyz^M");
    ed->mem.fail_from = 0;
    EXPECT_EQ(t.message(), "%Out of memory");
    EXPECT_LT(ed->cur_buffer->header->pred()->used_len, 200 * 3 * 4);
}
