// Line memory: one reserved range, size classes cut from slabs for small
// blocks, runs of pages for large ones. Every block is preceded by 8 bytes:
// twice the size asked for, plus one for a run. A block holds what was
// asked for, no more, whatever its rounding, so that a line's room is the
// same in every build.
#include "text/linemem.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Free room is poisoned, so that a stale pointer to a freed line is caught.
#define MEM_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define MEM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define MEM_POISON(p, n) ((void)(p), (void)(n))
#define MEM_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t PREFIX = 8;
constexpr size_t PAGE = 4096;
constexpr size_t SMALL_MAX = 8192;  // the largest class, prefix included
constexpr size_t SLAB = size_t{1} << 20;
constexpr size_t RANGE_MIN = size_t{64} << 20;
constexpr int NCLASS = 36;
constexpr uint64_t RUN_BIT = 1;
// The range is opened for use this much at a time.
constexpr uintptr_t OPEN_STEP = uintptr_t{64} << 20;

// Classes: 16 to 256 bytes by 16, then four to each doubling up to 8 KiB.
int class_of(size_t bytes) {
    if (bytes <= 256) return bytes <= 16 ? 0 : static_cast<int>((bytes + 15) / 16 - 1);
    size_t b = bytes - 1;
    int e = 63 - __builtin_clzll(b);
    return 16 + (e - 8) * 4 + static_cast<int>((b >> (e - 2)) & 3);
}
size_t class_bytes(int k) {
    if (k < 16) return static_cast<size_t>(k + 1) * 16;
    int j = k - 16;
    return static_cast<size_t>(5 + j % 4) << (8 + j / 4 - 2);
}

uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

size_t run_bytes(size_t size) { return (size + PREFIX + PAGE - 1) & ~(PAGE - 1); }

uint64_t prefix_of(const void* p) {
    uint64_t v;
    const char* at = static_cast<const char*>(p) - PREFIX;
    MEM_UNPOISON(const_cast<char*>(at), PREFIX);
    std::memcpy(&v, at, sizeof v);
    return v;
}
void set_prefix(char* block, uint64_t v) { std::memcpy(block, &v, sizeof v); }

std::once_flag reserved;

void reserve() {
    // under a limit of address space, at most half of it, so that the
    // rest of the program keeps room
    size_t first = LINE_RANGE_MAX;
    rlimit lim{};
    if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
        while (first > RANGE_MIN && first > lim.rlim_cur / 2) first /= 2;
    for (size_t size = first; size >= RANGE_MIN; size /= 2) {
        // no access until used: the reservation commits no memory
        void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) continue;
        line_range.size = size;
        line_range.base = static_cast<char*>(p);
        return;
    }
}

bool ready() {
    std::call_once(reserved, reserve);
    return line_range.base != nullptr;
}

// Runs of pages, shared by every thread.
struct Runs {
    std::mutex lock;
    uintptr_t top = 0;     // below it the range has been given out at least once
    uintptr_t usable = 0;  // below it the range may be read and written
    std::map<uintptr_t, size_t> by_addr;             // free runs
    std::set<std::pair<size_t, uintptr_t>> by_size;  // the same, by size
    size_t kept = 0;                                 // freed bytes still mapped
    std::atomic<size_t> in_use{0};

    void add_free(uintptr_t a, size_t n) {
        by_addr.emplace(a, n);
        by_size.emplace(n, a);
    }
    void drop_free(std::map<uintptr_t, size_t>::iterator it) {
        by_size.erase({it->second, it->first});
        by_addr.erase(it);
    }

    char* take(size_t n) {
        std::lock_guard<std::mutex> g(lock);
        if (top == 0) top = addr(line_range.base) + PAGE;  // offset 0 is no line
        auto it = by_size.lower_bound({n, 0});
        if (it != by_size.end()) {
            size_t have = it->first;
            uintptr_t a = it->second;
            drop_free(by_addr.find(a));
            if (have > n) {
                try {
                    add_free(a + n, have - n);
                } catch (const std::bad_alloc&) {
                    // the tail is lost to reuse, never to the text
                }
            }
            kept -= kept < n ? kept : n;
            in_use += n;
            return reinterpret_cast<char*>(a);
        }
        if (addr(line_range.base) + line_range.size - top < n) return nullptr;
        if (top + n > usable) {
            uintptr_t end = addr(line_range.base) + line_range.size;
            uintptr_t want = (top + n + OPEN_STEP - 1) & ~(OPEN_STEP - 1);
            if (want > end) want = end;
            if (usable == 0) usable = addr(line_range.base);
            if (mprotect(reinterpret_cast<void*>(usable), want - usable, PROT_READ | PROT_WRITE) != 0) return nullptr;
            usable = want;
        }
        uintptr_t a = top;
        top += n;
        in_use += n;
        return reinterpret_cast<char*>(a);
    }

    void give(uintptr_t a, size_t n) {
        std::lock_guard<std::mutex> g(lock);
        in_use -= n;
        uintptr_t lo = a;
        size_t len = n;
        auto next = by_addr.find(a + n);
        if (next != by_addr.end()) {
            len += next->second;
            drop_free(next);
        }
        auto prev = by_addr.lower_bound(a);
        if (prev != by_addr.begin()) {
            --prev;
            if (prev->first + prev->second == a) {
                lo = prev->first;
                len += prev->second;
                drop_free(prev);
            }
        }
        if (kept + n > LINEMEM_KEEP_MAPPED) (void)madvise(reinterpret_cast<void*>(a), n, MADV_FREE);
        else kept += n;
        try {
            add_free(lo, len);
        } catch (const std::bad_alloc&) {
            // as above: the room is not reused
        }
    }
};

Runs& runs() {
    static Runs* r = new Runs;  // lives to the end, for the lines that do
    return *r;
}

// Small blocks: main thread only.
struct Small {
    char* next = nullptr;
    char* end = nullptr;
    char* free_list[NCLASS] = {};
    size_t in_use = 0;
};
Small small;

void* get_run(size_t size) {
    if (size > LINE_RANGE_MAX || !ready()) return nullptr;
    size_t n = run_bytes(size);
    char* b = runs().take(n);
    if (!b) return nullptr;
    MEM_UNPOISON(b, n);
    set_prefix(b, (uint64_t{size} << 1) | RUN_BIT);
    return b + PREFIX;
}

}  // namespace

void* linemem_get(size_t size) {
    if (size + PREFIX > SMALL_MAX || size + PREFIX < size) return get_run(size);
    if (!ready()) return nullptr;
    int k = class_of(size + PREFIX);
    size_t n = class_bytes(k);
    char* b = small.free_list[k];
    if (b) {
        MEM_UNPOISON(b, n);
        std::memcpy(&small.free_list[k], b + PREFIX, sizeof b);
    } else {
        if (static_cast<size_t>(small.end - small.next) < n) {
            // the rest of the slab is left unused
            char* s = runs().take(SLAB);
            if (!s) return nullptr;
            MEM_POISON(s, SLAB);
            runs().in_use -= SLAB;  // a slab counts by the blocks cut from it
            small.next = s;
            small.end = s + SLAB;
        }
        b = small.next;
        small.next += n;
        MEM_UNPOISON(b, n);
    }
    small.in_use += n;
    set_prefix(b, uint64_t{size} << 1);
    return b + PREFIX;
}

void* linemem_get_run(size_t size) { return get_run(size); }

void* linemem_resize_run(void* p, size_t size) {
    if (!p) return get_run(size);
    if (size > LINE_RANGE_MAX) return nullptr;
    size_t asked = static_cast<size_t>(prefix_of(p) >> 1);
    size_t have = run_bytes(asked);
    size_t want = run_bytes(size);
    char* b = static_cast<char*>(p) - PREFIX;
    if (want <= have) {
        set_prefix(b, (uint64_t{size} << 1) | RUN_BIT);
        if (want < have) {
            MEM_POISON(b + want, have - want);
            runs().give(addr(b) + want, have - want);
        }
        return p;
    }
    void* q = get_run(size);
    if (!q) return nullptr;
    std::memcpy(q, p, asked);
    linemem_free(p);
    return q;
}

void linemem_free(void* p) {
    if (!p) return;
#if defined(__SANITIZE_ADDRESS__)
    if (__asan_address_is_poisoned(p)) {
        std::fprintf(stderr, "linemem: block %p freed twice\n", p);
        std::abort();
    }
#endif
    uint64_t v = prefix_of(p);
    char* b = static_cast<char*>(p) - PREFIX;
    size_t asked = static_cast<size_t>(v >> 1);
    if (v & RUN_BIT) {
        size_t n = run_bytes(asked);
        MEM_POISON(b, n);
        runs().give(addr(b), n);
        return;
    }
    int k = class_of(asked + PREFIX);
    size_t n = class_bytes(k);
    small.in_use -= n;
    std::memcpy(b + PREFIX, &small.free_list[k], sizeof b);
    small.free_list[k] = b;
    MEM_POISON(b, n);
}

bool linemem_is_run(const void* p) { return (prefix_of(p) & RUN_BIT) != 0; }

size_t linemem_usable(const void* p) { return static_cast<size_t>(prefix_of(p) >> 1); }

size_t linemem_in_use() { return small.in_use + runs().in_use.load(); }
