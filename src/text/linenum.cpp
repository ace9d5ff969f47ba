// Line numbers: the per-buffer cache of known numbers and the walks that
// find the others from the nearest known point.
#include "text/linenum.h"

#include <cstring>
#include <initializer_list>

#include "text/mem.h"

namespace {

// Lines a walk from a remembered line may take before the checkpoints are
// searched for a nearer start.
constexpr int64_t NEAR_ENOUGH = 32;

// Makes slot i the most recently used one.
void to_front(Buffer* bp, int i) {
    TextLine* lp = bp->lnum_line[i];
    int32_t n = bp->lnum[i];
    for (; i > 0; --i) {
        bp->lnum_line[i] = bp->lnum_line[i - 1];
        bp->lnum[i] = bp->lnum[i - 1];
    }
    bp->lnum_line[0] = lp;
    bp->lnum[0] = n;
}

// A walk from a known point, one line a step, in one direction.
struct Walker {
    TextLine* lp;  // null once it has reached its end of the ring
    int32_t n;
    bool forward;
};

// The number of checkpoint i (the stored one and what is pending for it).
int32_t mark_num(const Buffer* bp, int32_t i) {
    int64_t n = bp->lnum_marks[i].num;
    if (i >= bp->lnum_lazy_from) n += bp->lnum_lazy_delta;
    return static_cast<int32_t>(n);
}

// Index of the first checkpoint numbered n or more (the count when none is).
int32_t first_mark_from(const Buffer* bp, int32_t n) {
    int32_t lo = 0, hi = bp->lnum_mark_count;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (mark_num(bp, mid) < n) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// ---- the table from a line to its checkpoint ----

// A line's home slot: its page picks a place at random and its place in
// the page one of the sixteen slots from there, so that lines close in
// memory (an edit going down the lines of a file read) look at the same
// few slots, not at a slot anywhere in the table for each line.
uint32_t slot_of(const Buffer* bp, const TextLine* lp) {
    uintptr_t a = reinterpret_cast<uintptr_t>(lp);
    uint64_t h = static_cast<uint64_t>(a >> 12) * 0x9E3779B97F4A7C15ull;
    return (static_cast<uint32_t>(h >> 32) + static_cast<uint32_t>((a >> 8) & 15)) & bp->lnum_where_mask;
}

// The index of lp's checkpoint, -1 when it has none.
int32_t where_find(const Buffer* bp, const TextLine* lp) {
    if (!bp->lnum_where || !lp) return -1;
    for (uint32_t s = slot_of(bp, lp);; s = (s + 1) & bp->lnum_where_mask) {
        const LineCheckpoint& e = bp->lnum_where[s];
        if (!e.line) return -1;
        if (e.line == lp) return e.num;
    }
}

void where_put(Buffer* bp, TextLine* lp, int32_t index) {
    uint32_t s = slot_of(bp, lp);
    while (bp->lnum_where[s].line && bp->lnum_where[s].line != lp) s = (s + 1) & bp->lnum_where_mask;
    bp->lnum_where[s] = {lp, index};
}

void where_remove(Buffer* bp, const TextLine* lp) {
    uint32_t mask = bp->lnum_where_mask;
    uint32_t s = slot_of(bp, lp);
    while (bp->lnum_where[s].line != lp) {
        if (!bp->lnum_where[s].line) return;
        s = (s + 1) & mask;
    }
    // close the gap: entries after it that would no longer be found move in
    for (uint32_t j = (s + 1) & mask; bp->lnum_where[j].line; j = (j + 1) & mask) {
        uint32_t home = slot_of(bp, bp->lnum_where[j].line);
        // j's entry may fill s when its home is not in (s, j]
        bool stays = s < j ? (home > s && home <= j) : (home > s || home <= j);
        if (stays) continue;
        bp->lnum_where[s] = bp->lnum_where[j];
        s = j;
    }
    bp->lnum_where[s] = {nullptr, 0};
}

// A table for every live checkpoint, sized for cap of them; false when
// there is no memory for it.
bool where_rebuild(Buffer* bp, int32_t cap) {
    uint32_t size = 16;
    while (size < static_cast<uint32_t>(cap) * 2u) size *= 2;
    if (size - 1 != bp->lnum_where_mask || !bp->lnum_where) {
        auto* t = static_cast<LineCheckpoint*>(mem_plain_alloc(sizeof(LineCheckpoint) * size));
        if (!t) return false;
        mem_free(bp->lnum_where);
        bp->lnum_where = t;
        bp->lnum_where_mask = size - 1;
    }
    std::memset(bp->lnum_where, 0, sizeof(LineCheckpoint) * size);
    for (int32_t i = 0; i < bp->lnum_mark_count; ++i)
        if (bp->lnum_marks[i].line) where_put(bp, bp->lnum_marks[i].line, i);
    return true;
}

// Every pending shift into the stored numbers.
void settle(Buffer* bp) {
    // nothing pending: adding checkpoint after checkpoint while a file is
    // read must not walk all the earlier ones each time
    if (bp->lnum_lazy_delta == 0) {
        bp->lnum_lazy_from = 0;
        return;
    }
    for (int32_t i = bp->lnum_lazy_from; i < bp->lnum_mark_count; ++i)
        bp->lnum_marks[i].num = mark_num(bp, i);
    bp->lnum_lazy_from = 0;
    bp->lnum_lazy_delta = 0;
}

// Checkpoint i has lost its line.
void kill_mark(Buffer* bp, int32_t i) {
    bp->lnum_marks[i].line = nullptr;
    ++bp->lnum_dead;
}

// Without the dead checkpoints, once they are as many as the live ones.
void compact(Buffer* bp) {
    if (bp->lnum_dead * 2 < bp->lnum_mark_count + 16) return;
    settle(bp);
    int32_t k = 0;
    for (int32_t i = 0; i < bp->lnum_mark_count; ++i)
        if (bp->lnum_marks[i].line) bp->lnum_marks[k++] = bp->lnum_marks[i];
    bp->lnum_mark_count = k;
    bp->lnum_dead = 0;
    if (!where_rebuild(bp, bp->lnum_mark_cap)) lnum_forget(bp);  // not reached: the size is kept
}

}  // namespace

void lnum_forget(Buffer* bp) {
    for (int i = 0; i < NLNUM; ++i) bp->lnum_line[i] = nullptr;
    if (bp->lnum_mark_count && bp->lnum_where)
        std::memset(bp->lnum_where, 0, sizeof(LineCheckpoint) * (size_t{bp->lnum_where_mask} + 1));
    bp->lnum_mark_count = 0;
    bp->lnum_dead = 0;
    bp->lnum_lazy_from = 0;
    bp->lnum_lazy_delta = 0;
}

bool lnum_add_checkpoint(Buffer* bp, TextLine* lp, int32_t n) {
    settle(bp);
    if (bp->lnum_mark_count == bp->lnum_mark_cap) {
        int32_t ncap = bp->lnum_mark_cap ? bp->lnum_mark_cap * 2 : 256;
        auto* m = static_cast<LineCheckpoint*>(
            mem_plain_alloc(sizeof(LineCheckpoint) * static_cast<size_t>(ncap)));
        if (!m) {
            lnum_forget(bp);
            return false;
        }
        if (bp->lnum_mark_count)
            std::memcpy(m, bp->lnum_marks, sizeof(LineCheckpoint) * static_cast<size_t>(bp->lnum_mark_count));
        mem_free(bp->lnum_marks);
        bp->lnum_marks = m;
        bp->lnum_mark_cap = ncap;
        if (!where_rebuild(bp, ncap)) {
            lnum_forget(bp);
            return false;
        }
    }
    if (where_find(bp, lp) >= 0) return true;  // lp has one already
    bp->lnum_marks[bp->lnum_mark_count] = {lp, n};
    where_put(bp, lp, bp->lnum_mark_count++);
    return true;
}

void lnum_free(Buffer* bp) {
    mem_free(bp->lnum_marks);
    mem_free(bp->lnum_where);
    bp->lnum_marks = nullptr;
    bp->lnum_where = nullptr;
    bp->lnum_where_mask = 0;
    bp->lnum_mark_count = bp->lnum_mark_cap = bp->lnum_dead = 0;
    bp->lnum_lazy_from = 0;
    bp->lnum_lazy_delta = 0;
}

int32_t lnum_checkpoint_count(const Buffer* bp) { return bp->lnum_mark_count; }

bool lnum_checkpoint(const Buffer* bp, int32_t i, TextLine** lp, int32_t* n) {
    if (i < 0 || i >= bp->lnum_mark_count) return false;
    *lp = bp->lnum_marks[i].line;
    *n = mark_num(bp, i);
    return *lp != nullptr;
}

void lnum_note(Buffer* bp, TextLine* lp, int32_t n) {
    int i = 0;
    while (i < NLNUM - 1 && bp->lnum_line[i] && bp->lnum_line[i] != lp) ++i;
    bp->lnum_line[i] = lp;
    bp->lnum[i] = n;
    to_front(bp, i);
}

bool lnum_known(const Buffer* bp, const TextLine* lp, int32_t* n) {
    for (int i = 0; i < NLNUM; ++i)
        if (bp->lnum_line[i] == lp && lp) {
            *n = bp->lnum[i];
            return true;
        }
    if (lp == bp->header && bp->line_count >= 0) {
        *n = bp->line_count + 1;
        return true;
    }
    return false;
}

void lnum_rename(Buffer* bp, const TextLine* from, TextLine* to) {
    for (int i = 0; i < NLNUM; ++i)
        if (bp->lnum_line[i] == from) bp->lnum_line[i] = to;
    int32_t i = where_find(bp, from);
    if (i < 0) return;
    where_remove(bp, from);
    // the header is no checkpoint: its number changes with every line
    // added or taken at the end
    if (to == bp->header || where_find(bp, to) >= 0) {
        kill_mark(bp, i);  // or to has its own, of the same number
        compact(bp);
        return;
    }
    bp->lnum_marks[i].line = to;
    where_put(bp, to, i);
}

void lnum_shift(Buffer* bp, int32_t from, int32_t delta) {
    for (int i = 0; i < NLNUM; ++i)
        if (bp->lnum_line[i] && bp->lnum[i] >= from) bp->lnum[i] += delta;
    // the checkpoints are in order: those from `from` on are a tail, which
    // moves by what is pending for it; only the ones between this tail and
    // the last are settled, so that edits moving through the buffer settle
    // each checkpoint once a pass
    int32_t k = first_mark_from(bp, from);
    if (k >= bp->lnum_mark_count) return;
    if (bp->lnum_lazy_delta == 0) {
        bp->lnum_lazy_from = k;
    } else if (k > bp->lnum_lazy_from) {
        for (int32_t i = bp->lnum_lazy_from; i < k; ++i)
            bp->lnum_marks[i].num = static_cast<int32_t>(bp->lnum_marks[i].num + bp->lnum_lazy_delta);
        bp->lnum_lazy_from = k;
    } else {
        for (int32_t i = k; i < bp->lnum_lazy_from; ++i) bp->lnum_marks[i].num += delta;
    }
    bp->lnum_lazy_delta += delta;
}

void lnum_drop(Buffer* bp, const TextLine* lp) {
    for (int i = 0; i < NLNUM; ++i)
        if (bp->lnum_line[i] == lp) bp->lnum_line[i] = nullptr;
    int32_t i = where_find(bp, lp);
    if (i < 0) return;
    where_remove(bp, lp);
    kill_mark(bp, i);
    compact(bp);
}

TextLine* line_by_number(Buffer* bp, int32_t k) {
    TextLine* hp = bp->header;
    if (k < 1) k = 1;
    TextLine* lp = hp->succ();
    int32_t at = 1;
    int64_t best = int64_t{k} - 1;
    // a remembered line first: one close by (the usual case when edits go
    // along the buffer) spares the search of the checkpoints
    for (int i = 0; i < NLNUM; ++i) {
        if (!bp->lnum_line[i]) continue;
        int64_t dist = int64_t{k} - bp->lnum[i];
        if (dist < 0) dist = -dist;
        if (dist < best) {
            lp = bp->lnum_line[i];
            at = bp->lnum[i];
            best = dist;
        }
    }
    // the checkpoints on either side of k
    if (bp->lnum_mark_count > 0 && best > NEAR_ENOUGH) {
        int32_t j = first_mark_from(bp, k);
        // the nearest live one on either side
        int32_t below = j - 1, above = j;
        while (below >= 0 && !bp->lnum_marks[below].line) --below;
        while (above < bp->lnum_mark_count && !bp->lnum_marks[above].line) ++above;
        for (int32_t c : {below, above}) {
            if (c < 0 || c >= bp->lnum_mark_count) continue;
            int32_t cn = mark_num(bp, c);
            int64_t dist = int64_t{k} - cn;
            if (dist < 0) dist = -dist;
            if (dist < best) {
                lp = bp->lnum_marks[c].line;
                at = cn;
                best = dist;
            }
        }
    }
    // from the header backwards, when the count says how far that is
    if (bp->line_count >= 0) {
        int64_t hn = int64_t{bp->line_count} + 1;
        int64_t dist = hn - k;
        if (dist < 0) dist = 0;
        if (dist < best) {
            lp = hp;
            at = static_cast<int32_t>(hn);
        }
    }
    while (at > k && lp != hp->succ()) {
        lp = lp->pred();
        --at;
    }
    while (at < k && lp != hp) {
        lp = lp->succ();
        ++at;
    }
    if (lp == hp) bp->line_count = at - 1;
    lnum_note(bp, lp, at);
    return lp;
}

int32_t line_number(Buffer* bp, TextLine* lp) {
    for (int i = 0; i < NLNUM; ++i)
        if (bp->lnum_line[i] == lp && lp) {
            if (i > 0) to_front(bp, i);
            return bp->lnum[0];
        }
    TextLine* hp = bp->header;
    int32_t count = bp->line_count;
    if (lp == hp && count >= 0) return count + 1;
    // Walk forwards from the first line, both ways from every remembered
    // line and, when the count is known, backwards from the header, all at
    // once; whichever meets lp first has gone the shortest way.
    Walker w[2 * NLNUM + 1];
    int nw = 0;
    for (int i = 0; i < NLNUM; ++i)
        if (bp->lnum_line[i]) {
            w[nw++] = {bp->lnum_line[i], bp->lnum[i], true};
            w[nw++] = {bp->lnum_line[i], bp->lnum[i], false};
        }
    if (count >= 0) w[nw++] = {hp, count + 1, false};
    TextLine* s = hp->succ();
    int32_t sn = 1;
    int32_t found = 0;
    while (!found) {
        if (s == lp) {
            found = sn;
            break;
        }
        if (s == hp) {
            // the whole ring is counted; lp is the header or no line of bp,
            // which gets the header's number
            bp->line_count = sn - 1;
            if (lp != hp) return sn;
            found = sn;
            break;
        }
        s = s->succ();
        ++sn;
        for (int i = 0; i < nw; ++i) {
            Walker& k = w[i];
            if (!k.lp) continue;
            if (k.forward) {
                if (k.lp == hp) {
                    k.lp = nullptr;
                    continue;
                }
                k.lp = k.lp->succ();
                ++k.n;
            } else {
                if (k.lp == hp->succ()) {
                    k.lp = nullptr;
                    continue;
                }
                k.lp = k.lp->pred();
                --k.n;
            }
            if (k.lp == lp) {
                found = k.n;
                break;
            }
        }
    }
    if (lp == hp) bp->line_count = found - 1;
    lnum_note(bp, lp, found);
    return found;
}
