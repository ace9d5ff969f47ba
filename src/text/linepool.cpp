// Packed line storage: chunks carved into lines aligned to LINE_ALIGN, found again
// by address through a table sorted by chunk start.
#include "text/linepool.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <signal.h>
#include <sys/mman.h>

#include <thread>
#include <vector>

#include "core/editor.h"
#include "text/colcache.h"
#include "text/linemem.h"
#include "text/mem.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Unused and freed parts of a chunk are poisoned, so that a stale pointer
// to a packed line is caught as surely as one to a freed heap block.
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#define POOL_IS_POISONED(p) (__asan_address_is_poisoned(p) != 0)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#define POOL_IS_POISONED(p) ((void)(p), false)
#endif

namespace {

constexpr size_t ALIGN = LINE_ALIGN;
// (the head stays 8-byte aligned: it holds sizes)
constexpr size_t HEAD = (sizeof(PoolChunk) + 7) & ~size_t{7};
constexpr size_t CHUNK_MIN = size_t{16} << 10;
// (Huge pages were tried for the big chunks: on these virtual machines a
// fresh huge page is slow to come and its cost varies threefold from run to
// run, so the chunks stay at 1 MiB of plain pages, mapped in one go.)
constexpr size_t CHUNK_MAX = size_t{1} << 20;
// Chunks this big are filled at once: their pages are mapped in one go,
// which costs far less than taking each page's first-touch fault.
constexpr size_t PREFAULT_MIN = size_t{128} << 10;
// A line bigger than this share of its chunk gets its own block: packing
// it would waste too much of the chunk's tail.
constexpr size_t LARGE_SHARE = 8;

size_t round_up(size_t n) { return (n + ALIGN - 1) & ~(ALIGN - 1); }

uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Bytes a packed line occupies: its header, its text, the rounding. A line
// that has shrunk may own a little more; this is never more than it owns.
size_t line_bytes(const void* p) {
    return round_up(LINE_HEAD + static_cast<size_t>(static_cast<const TextLine*>(p)->used_len));
}

void prefault(void* p, size_t n) {
#if defined(MADV_POPULATE_WRITE)
    uintptr_t a = (addr(p) + 4095) & ~uintptr_t{4095};
    uintptr_t e = (addr(p) + n) & ~uintptr_t{4095};
    if (e > a) (void)madvise(reinterpret_cast<void*>(a), e - a, MADV_POPULATE_WRITE);  // a hint only
#else
    (void)p;
    (void)n;
#endif
}

PoolTable* table() { return ed ? &ed->mem.pool : nullptr; }

// Index of the last chunk starting at or below a, or -1.
int floor_index(const PoolTable& t, uintptr_t a) {
    int lo = 0, hi = t.count;  // answer in [lo - 1, hi)
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (addr(t.chunks[mid]) <= a) lo = mid + 1;
        else hi = mid;
    }
    return lo - 1;
}

// Index of the chunk holding p, or -1.
int find_chunk(PoolTable& t, const void* p) {
    if (t.count == 0) return -1;
    uintptr_t a = addr(p);
    if (t.last_hit < t.count) {
        const PoolChunk* c = t.chunks[t.last_hit];
        if (a >= addr(c) && a < addr(c) + c->size) return t.last_hit;
    }
    int i = floor_index(t, a);
    if (i < 0) return -1;
    const PoolChunk* c = t.chunks[i];
    if (a >= addr(c) + c->size) return -1;
    t.last_hit = i;
    return i;
}

bool add_chunk(PoolTable& t, PoolChunk* c) {
    if (t.count == t.cap) {
        int ncap = t.cap ? t.cap * 2 : 16;
        auto* n = static_cast<PoolChunk**>(std::realloc(t.chunks, sizeof(PoolChunk*) * static_cast<size_t>(ncap)));
        if (!n) return false;
        t.chunks = n;
        t.cap = ncap;
    }
    int at = floor_index(t, addr(c)) + 1;
    std::memmove(t.chunks + at + 1, t.chunks + at, sizeof(PoolChunk*) * static_cast<size_t>(t.count - at));
    t.chunks[at] = c;
    ++t.count;
    return true;
}

void drop_chunk(PoolTable& t, int i) {
    PoolChunk* c = t.chunks[i];
    std::memmove(t.chunks + i, t.chunks + i + 1, sizeof(PoolChunk*) * static_cast<size_t>(t.count - i - 1));
    --t.count;
    if (t.last_hit >= t.count) t.last_hit = 0;
    POOL_UNPOISON(c, c->size);
    linemem_free(c);
}

// A run is done with c: it is released at once when it holds no line.
void close_chunk(PoolTable& t, PoolChunk* c) {
    c->open = false;
    if (c->live == 0) {
        int i = find_chunk(t, c);
        if (i >= 0) drop_chunk(t, i);
    }
}

}  // namespace

PoolTable::~PoolTable() { std::free(chunks); }

// Starts pk's next chunk (the open one is closed); false when none can be had.
static bool start_chunk(PoolTable& t, LinePack* pk) {
    size_t csize = pk->next_size ? pk->next_size : CHUNK_MIN;
    void* blk = mem_get_line(csize);
    if (!blk) return false;
    auto* nc = static_cast<PoolChunk*>(blk);
    nc->size = csize;
    nc->live = 0;
    nc->open = true;
    if (!add_chunk(t, nc)) {
        linemem_free(blk);
        return false;
    }
    if (csize >= PREFAULT_MIN) prefault(nc, csize);
    POOL_POISON(reinterpret_cast<char*>(nc) + HEAD, csize - HEAD);
    if (pk->open) {
        POOL_POISON(pk->next, static_cast<size_t>(pk->limit - pk->next));  // it may have been reserved
        close_chunk(t, pk->open);
    }
    pk->open = nc;
    pk->next = reinterpret_cast<char*>(nc) + HEAD;
    pk->limit = reinterpret_cast<char*>(nc) + csize;
    pk->next_size = csize * 2 < CHUNK_MAX ? csize * 2 : CHUNK_MAX;
    return true;
}

// Whether a request of need bytes is packed in a chunk of pk's next size.
static bool packs(const LinePack* pk, size_t need) {
    size_t csize = pk->next_size ? pk->next_size : CHUNK_MIN;
    return need <= (csize - HEAD) / LARGE_SHARE;
}

void* linepool_get_more(LinePack* pk, size_t size) {
    PoolTable* t = table();
    size_t need = round_up(size ? size : 1);
    if (!t || need < size) return mem_get_line(size);
    if (static_cast<size_t>(pk->limit - pk->next) < need) {
        if (!packs(pk, need)) return mem_get_line(size);
        if (!start_chunk(*t, pk)) return mem_get_line(size);  // a small block may still be had
    }
    char* p = pk->next;
    POOL_UNPOISON(p, need);
    pk->next += need;
    ++pk->open->live;
    return p;
}

char* linepool_reserve(LinePack* pk, size_t min, size_t* room) {
    PoolTable* t = table();
    if (!t) return nullptr;
    if (static_cast<size_t>(pk->limit - pk->next) < min) {
        if (!packs(pk, min) || !start_chunk(*t, pk)) return nullptr;
        if (static_cast<size_t>(pk->limit - pk->next) < min) return nullptr;
    }
    POOL_UNPOISON(pk->next, static_cast<size_t>(pk->limit - pk->next));
    *room = static_cast<size_t>(pk->limit - pk->next);
    return pk->next;
}

void linepool_finish(LinePack* pk) {
    PoolTable* t = table();
    if (pk->open) POOL_POISON(pk->next, static_cast<size_t>(pk->limit - pk->next));
    if (t && pk->open) close_chunk(*t, pk->open);
    pk->open = nullptr;
    pk->next = pk->limit = nullptr;
    pk->next_size = 0;
}

bool linepool_holds(const void* p) {
    PoolTable* t = table();
    return p && t && find_chunk(*t, p) >= 0;
}

size_t linepool_line_bytes(const void* p) { return line_bytes(p); }

bool linepool_release(void* p) {
    PoolTable* t = table();
    if (!p || !t) return false;
    int i = find_chunk(*t, p);
    if (i < 0) return false;
    PoolChunk* c = t->chunks[i];
    if (POOL_IS_POISONED(p) || c->live == 0) {
        // freed twice: report it the way the heap checker would
        std::fprintf(stderr, "linepool: packed line %p freed twice\n", p);
        std::abort();
    }
    POOL_POISON(p, line_bytes(p));
    if (--c->live == 0 && !c->open) drop_chunk(*t, i);
    return true;
}

// Gives back n lines of chunk i at once.
static void release_run(PoolTable& t, int i, size_t n) {
    PoolChunk* c = t.chunks[i];
    if (n > c->live) {
        std::fprintf(stderr, "linepool: packed lines of chunk %p freed twice\n", static_cast<void*>(c));
        std::abort();
    }
    c->live -= n;
    if (c->live == 0 && !c->open) drop_chunk(t, i);
}

void linepool_free_chain(TextLine* first, const TextLine* stop) {
    PoolTable* t = table();
    int run_chunk = -1;  // the chunk of the run being counted
    uintptr_t lo = 0, hi = 0;
    size_t run = 0;
    for (TextLine* lp = first; lp && lp != stop;) {
        TextLine* next = lp->succ();
        colcache_forget(lp);
        uintptr_t a = addr(lp);
        if (a >= lo && a < hi) {
            ++run;
        } else {
            if (run_chunk >= 0) release_run(*t, run_chunk, run);
            run_chunk = t ? find_chunk(*t, lp) : -1;
            if (run_chunk >= 0) {
                lo = addr(t->chunks[run_chunk]);
                hi = lo + t->chunks[run_chunk]->size;
                run = 1;
            } else {
                lo = hi = 0;
                run = 0;
                linemem_free(lp);
            }
        }
        if (run_chunk >= 0 && a >= lo && a < hi) {
            if (POOL_IS_POISONED(lp)) {
                std::fprintf(stderr, "linepool: packed line %p freed twice\n", static_cast<void*>(lp));
                std::abort();
            }
            POOL_POISON(lp, line_bytes(lp));
        }
        lp = next;
    }
    if (run_chunk >= 0) release_run(*t, run_chunk, run);
}

int linepool_chunk_count() {
    PoolTable* t = table();
    return t ? t->count : 0;
}

PoolChunk* linepool_chunk_alone(size_t size) {
    if (size <= HEAD) return nullptr;
    auto* c = static_cast<PoolChunk*>(linemem_get_run(size));
    if (!c) return nullptr;
    c->size = size;
    c->live = 0;
    c->open = true;
    return c;
}

char* linepool_chunk_start(PoolChunk* c) { return reinterpret_cast<char*>(c) + HEAD; }

size_t linepool_round(size_t size) { return round_up(size); }

void linepool_chunk_seal(PoolChunk* c, char* next) {
    POOL_POISON(next, static_cast<size_t>(linepool_chunk_end(c) - next));
    (void)c;
}

bool linepool_adopt(PoolChunk* const* cs, size_t n) {
    PoolTable* t = table();
    if (!t) return false;
    size_t keep = 0;
    for (size_t i = 0; i < n; ++i) keep += cs[i]->live > 0;
    if (keep > static_cast<size_t>(INT32_MAX / 2) - static_cast<size_t>(t->count)) return false;
    int want = t->count + static_cast<int>(keep);
    if (want > t->cap) {
        int ncap = t->cap ? t->cap : 16;
        while (ncap < want) ncap *= 2;
        auto* m = static_cast<PoolChunk**>(std::realloc(t->chunks, sizeof(PoolChunk*) * static_cast<size_t>(ncap)));
        if (!m) return false;
        t->chunks = m;
        t->cap = ncap;
    }
    for (size_t i = 0; i < n; ++i) {
        PoolChunk* c = cs[i];
        c->open = false;
        if (c->live == 0) {
            POOL_UNPOISON(c, c->size);
            linemem_free(c);
        } else {
            t->chunks[t->count++] = c;
        }
    }
    std::sort(t->chunks, t->chunks + t->count, [](const PoolChunk* a, const PoolChunk* b) { return addr(a) < addr(b); });
    t->last_hit = 0;
    return true;
}

void linepool_chunk_discard(PoolChunk* c) {
    if (!c) return;
    POOL_UNPOISON(c, c->size);
    linemem_free(c);
}

// The whole pages of chunks [from, to) of the table go back.
static void return_pages(PoolChunk* const* chunks, int from, int to) {
    for (int i = from; i < to; ++i) {
        uintptr_t a = (addr(chunks[i]) + 4095) & ~uintptr_t{4095};
        uintptr_t e = (addr(chunks[i]) + chunks[i]->size) & ~uintptr_t{4095};
        if (e > a) (void)madvise(reinterpret_cast<void*>(a), e - a, MADV_DONTNEED);
    }
}

void linepool_return_pages(int threads, size_t min_bytes) {
    PoolTable* t = table();
    if (!t || t->count == 0 || threads < 2) return;
    size_t bytes = 0;
    for (int i = 0; i < t->count; ++i) bytes += t->chunks[i]->size;
    if (bytes < min_bytes) return;
    if (threads > t->count) threads = t->count;
    std::vector<std::thread> helpers;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    int from = 0;
    try {
        helpers.reserve(static_cast<size_t>(threads - 1));
        for (int k = 1; k < threads; ++k) {
            int to = static_cast<int>(static_cast<long long>(t->count) * k / threads);
            helpers.emplace_back(return_pages, t->chunks, from, to);
            from = to;
        }
    } catch (...) {
        // what no helper took, this thread does
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return_pages(t->chunks, from, t->count);
    for (std::thread& h : helpers) h.join();
}
