// Allocation wrappers. When the system allocator fails, history is given
// up until the request succeeds or no buffer may give up anything more:
// first the spare blocks kept for undo records (no history), then what
// redo could bring back (every buffer's), then the oldest undo
// records of the least recently selected buffer, one before each new
// attempt; each record is freed in O(1).
#include "text/mem.h"

#include <cstdlib>
#include <cstring>

#include "core/editor.h"
#include "text/linemem.h"
#include "text/linepool.h"
#include "text/undo.h"

namespace {

// The failure hook used by tests: each pending failure is spent by one
// attempt, so a test can fail exactly one attempt and see the retry succeed.
bool forced_failure() {
    if (!ed) return false;
    MemState& m = ed->mem;
    ++m.calls;
    if (m.calls == m.fail_at || (m.fail_from > 0 && m.calls >= m.fail_from)) return true;
    if (m.fail_count > 0) {
        --m.fail_count;
        return true;
    }
    return false;
}

void* sys_realloc(void* p, size_t size) {
    if (forced_failure()) return nullptr;
    return std::realloc(p, size ? size : 1);
}

// The buffer with the smallest positive last_used that still holds history.
// A candidate without history is retired (last_used 0) so it is not asked
// again until it is selected.
Buffer* history_donor() {
    for (;;) {
        Buffer* best = nullptr;
        for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next)
            if (bp->last_used > 0 && (!best || bp->last_used < best->last_used)) best = bp;
        if (!best) return nullptr;
        if (best->undo_list) return best;
        best->last_used = 0;
    }
}

bool give_up_history(size_t want) {
    if (!ed) return false;
    if (undo_free_spares()) return true;
    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next)
        if (bp->redo_list) return undo_shed(bp, want) > 0;
    Buffer* bp = history_donor();
    return bp && undo_shed(bp, want) > 0;
}

}  // namespace

bool mem_forced_failure() { return forced_failure(); }

void* mem_plain_alloc(size_t size) {
    if (forced_failure()) return nullptr;
    return std::malloc(size ? size : 1);
}

void* mem_get(size_t size) {
    for (;;) {
        if (void* p = mem_plain_alloc(size)) return p;
        if (!give_up_history(1)) return nullptr;
    }
}

void* mem_plain_line(size_t size) {
    if (forced_failure()) return nullptr;
    return linemem_get(size);
}

void* mem_get_line(size_t size) {
    for (;;) {
        if (void* p = mem_plain_line(size)) return p;
        if (!give_up_history(1)) return nullptr;
    }
}

void* mem_resize(void* p, size_t size) {
    if (p && linemem_holds(p)) {
        // A packed line cannot grow in its chunk, and a block of a size
        // class holds no more than its class: either moves when it grows
        // (and stays when it does not).
        if (!linepool_holds(p) && linemem_is_run(p)) {
            // a run grows by moving and gives back the pages it no longer needs
            for (;;) {
                if (!forced_failure())
                    if (void* q = linemem_resize_run(p, size)) return q;
                if (!give_up_history(1)) return nullptr;
            }
        }
        size_t old = linepool_holds(p) ? linepool_line_bytes(p) : linemem_usable(p);
        if (size <= old) return p;
        void* q = mem_get_line(size);
        if (!q) return nullptr;
        std::memcpy(q, p, old);
        mem_free(p);
        return q;
    }
    for (;;) {
        if (void* q = sys_realloc(p, size)) return q;
        if (!give_up_history(1)) return nullptr;
    }
}

void mem_free(void* p) {
    if (!p) return;
    if (linemem_holds(p)) {
        if (!linepool_release(p)) linemem_free(p);
        return;
    }
    std::free(p);
}
