// The allocation wrappers: undo history is given up, oldest first, from the
// least recently selected buffer when the system allocator fails.
#include <gtest/gtest.h>

#include <cstring>

#include "core/editor.h"
#include "support/harness.h"
#include "text/buffer.h"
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

}  // namespace
