// Line memory: blocks of every size class and runs of pages, all inside the
// one range that 32-bit links can name, each holding exactly what was asked
// for, reused when freed, shared safely with other threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "core/records.h"
#include "support/harness.h"
#include "text/line.h"
#include "text/linemem.h"

namespace {

// One live allocation with the size asked for and the byte written all through it. If another
// block overlaps it, that block's own fill shows up here as a mismatch.
struct Block {
    unsigned char* p;
    size_t n;
    unsigned char fill;
};

void fill(const Block& b) { std::memset(b.p, b.fill, b.n); }

bool intact(const Block& b) {
    for (size_t i = 0; i < b.n; ++i)
        if (b.p[i] != b.fill) return false;
    return true;
}

void expect_in_range(const void* p, size_t n) {
    EXPECT_TRUE(linemem_holds(p));
    // The last byte must lie in the range too. For n of 0 the offset stays 0, since n - 1 would
    // wrap round.
    EXPECT_TRUE(linemem_holds(static_cast<const char*>(p) + (n ? n - 1 : 0)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % LINE_ALIGN, 0u);
}

TEST(LineMemory, BlocksOfEverySizeHoldWhatWasAskedAndNeverOverlap) {
    // Tests compare with this starting figure, not with zero, because other memory may already be
    // in use.
    size_t base = linemem_in_use();
    std::mt19937 rng(3);
    std::vector<Block> live;
    // every small size near the class edges, then runs of pages
    std::vector<size_t> sizes;
    for (size_t n = 0; n <= 8300; n += (n < 300 ? 1 : 61)) sizes.push_back(n);
    // The stride of 61 goes from 8169 to 8230, so the sizes on either side of the run limit are
    // added by hand.
    for (size_t n : {size_t{8184}, size_t{8185}, size_t{65536}, size_t{1} << 20, (size_t{1} << 20) + 1})
        sizes.push_back(n);
    for (int round = 0; round < 3; ++round) {
        for (size_t n : sizes) {
            void* p = linemem_get(n);
            ASSERT_NE(p, nullptr) << n;
            expect_in_range(p, n);
            EXPECT_EQ(linemem_usable(p), n);
            // Eight bytes on top of the request count towards the limit: 8184 makes 8192 and stays
            // a block, 8185 makes 8193 and becomes a run.
            EXPECT_EQ(linemem_is_run(p), n + 8 > 8192);
            live.push_back({static_cast<unsigned char*>(p), n, static_cast<unsigned char>(rng())});
            fill(live.back());
        }
        // free a random half, so the next round reuses their room
        std::shuffle(live.begin(), live.end(), rng);
        for (size_t i = 0; i < live.size() / 2; ++i) {
            // The bytes are checked before the free, because they may not be read afterwards.
            ASSERT_TRUE(intact(live.back()));
            linemem_free(live.back().p);
            live.pop_back();
        }
    }
    for (const Block& b : live) {
        ASSERT_TRUE(intact(b)) << b.n;
        linemem_free(b.p);
    }
    EXPECT_EQ(linemem_in_use(), base);
}

TEST(LineMemory, AFreedBlockIsTheNextOfItsClass) {
    void* a = linemem_get(40);
    void* b = linemem_get(40);
    linemem_free(a);
    // b is still held, so the freed a is the block expected back.
    void* c = linemem_get(37);  // the same class
    EXPECT_EQ(c, a);
    linemem_free(b);
    linemem_free(c);
}

TEST(LineMemory, RunsGrowByMovingShrinkInPlaceAndJoinTheirNeighbours) {
    size_t base = linemem_in_use();
    const size_t n = 300 * 1024 + 5;
    auto* r = static_cast<unsigned char*>(linemem_get_run(n));
    ASSERT_NE(r, nullptr);
    // The pattern changes from byte to byte, so bytes moved to the wrong offset would show, which
    // one fill value would hide.
    for (size_t i = 0; i < n; ++i) r[i] = static_cast<unsigned char>(i * 7);
    // shrinking keeps the place and the bytes, and gives the tail back
    size_t before = linemem_in_use();
    auto* s = static_cast<unsigned char*>(linemem_resize_run(r, 5000));
    EXPECT_EQ(s, r);
    EXPECT_EQ(linemem_usable(s), 5000u);
    EXPECT_LT(linemem_in_use(), before);
    // growing keeps the bytes
    auto* g = static_cast<unsigned char*>(linemem_resize_run(s, 2 * n));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(linemem_usable(g), 2 * n);
    // Only the first 5000 bytes are compared, as the shrink gave up the rest.
    for (size_t i = 0; i < 5000; ++i) ASSERT_EQ(g[i], static_cast<unsigned char>(i * 7)) << i;
    linemem_free(g);
    // two neighbouring runs freed make room for one of both their sizes,
    // where the first began
    void* a = linemem_get_run(n);
    void* b = linemem_get_run(n);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // For n = 307205 this is 76 pages, or 311296 bytes. Asking for 2 * pages - 8 below then fills
    // exactly 152 pages.
    size_t pages = (n + 8 + 4095) / 4096 * 4096;
    // Where the second run lands depends on what was free, so the check on the address applies
    // only if the two really touch.
    bool adjacent = static_cast<char*>(b) == static_cast<char*>(a) + pages;
    linemem_free(a);
    linemem_free(b);
    void* both = linemem_get_run(2 * pages - 8);
    if (adjacent) {
        EXPECT_EQ(both, a);
    }
    linemem_free(both);
    EXPECT_EQ(linemem_in_use(), base);
}

TEST(LineMemory, RunsAreSharedSafelyAmongThreads) {
    size_t base = linemem_in_use();
    std::vector<std::thread> threads;
    // Each thread counts in its own element and the main thread checks the totals after the joins,
    // so no lock is needed.
    std::vector<int> bad(4, 0);
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([k, &bad] {
            std::mt19937 rng(static_cast<unsigned>(k));
            std::vector<Block> mine;
            for (int i = 0; i < 400; ++i) {
                // Sizes run from 9000 to 208999, all above the block limit.
                size_t n = 9000 + rng() % 200000;
                if (!mine.empty() && rng() % 3 == 0) {
                    Block b = mine.back();
                    // The run leaves the list before it is freed, so the final sweep can't free it
                    // again.
                    mine.pop_back();
                    bad[static_cast<size_t>(k)] += !intact(b);
                    linemem_free(b.p);
                    continue;
                }
                auto* p = static_cast<unsigned char*>(linemem_get_run(n));
                if (!p) continue;
                if (!mine.empty() && rng() % 4 == 0) {  // a run that grows keeps its bytes
                    Block b = mine.back();
                    auto* q = static_cast<unsigned char*>(linemem_resize_run(b.p, b.n * 2));
                    // On null the old run stays listed with its old size, and later checks still
                    // expect its bytes.
                    if (q != nullptr) {
                        mine.back().p = q;
                        // The check uses the old size, since only those bytes were carried over.
                        // Then the size doubles and the whole run is refilled, so later checks
                        // cover the new half as well.
                        bad[static_cast<size_t>(k)] += !intact(mine.back());
                        mine.back().n *= 2;
                        fill(mine.back());
                    }
                }
                mine.push_back({p, n, static_cast<unsigned char>(k * 50 + i)});
                fill(mine.back());
            }
            for (const Block& b : mine) {
                bad[static_cast<size_t>(k)] += !intact(b);
                linemem_free(b.p);
            }
        });
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(bad[static_cast<size_t>(k)], 0) << k;
    EXPECT_EQ(linemem_in_use(), base);
}

TEST(LineMemory, LinksNameLinesAnywhereInTheRange) {
    TestEditor t;
    TextLine* a = line_alloc(3);
    // Raw memory stands in for a line here: only its links are used, and it goes back through
    // linemem_free, not line_free.
    auto* far = static_cast<TextLine*>(linemem_get_run(size_t{3} << 20));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(a->succ(), a);  // a new line is a ring of its own
    a->set_succ(far);
    a->set_pred(nullptr);
    far->set_pred(a);
    EXPECT_EQ(a->succ(), far);
    EXPECT_EQ(a->pred(), nullptr);
    EXPECT_EQ(far->pred(), a);
    linemem_free(far);
    // The line is made a ring of its own again, so that line_free doesn't meet a link to the run
    // just freed.
    a->set_succ(a);
    a->set_pred(a);
    line_free(a);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(LineMemoryDeath, ABlockFreedTwiceIsCaught) {
    void* p = linemem_get(24);
    linemem_free(p);
    // The second free happens in a child process, so this process has freed the block only once.
    EXPECT_DEATH(linemem_free(p), "freed twice");
}
#endif

}  // namespace
