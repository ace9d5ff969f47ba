// Line numbers: the per-buffer cache of known numbers and the walks that
// find the others from the nearest known point.
#include "text/linenum.h"

#include <cstring>
#include <initializer_list>

#include "text/mem.h"

namespace {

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

// Index of the first checkpoint numbered n or more (the count when none is).
int32_t first_mark_from(const Buffer* bp, int32_t n) {
    int32_t lo = 0, hi = bp->lnum_mark_count;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (bp->lnum_marks[mid].num < n) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

}  // namespace

void lnum_forget(Buffer* bp) {
    for (int i = 0; i < NLNUM; ++i) bp->lnum_line[i] = nullptr;
    bp->lnum_mark_count = 0;
}

bool lnum_add_checkpoint(Buffer* bp, TextLine* lp, int32_t n) {
    if (bp->lnum_mark_count == bp->lnum_mark_cap) {
        int32_t ncap = bp->lnum_mark_cap ? bp->lnum_mark_cap * 2 : 256;
        auto* m = static_cast<LineCheckpoint*>(
            mem_plain_alloc(sizeof(LineCheckpoint) * static_cast<size_t>(ncap)));
        if (!m) {
            bp->lnum_mark_count = 0;
            return false;
        }
        if (bp->lnum_mark_count)
            std::memcpy(m, bp->lnum_marks, sizeof(LineCheckpoint) * static_cast<size_t>(bp->lnum_mark_count));
        mem_free(bp->lnum_marks);
        bp->lnum_marks = m;
        bp->lnum_mark_cap = ncap;
    }
    bp->lnum_marks[bp->lnum_mark_count++] = {lp, n};
    return true;
}

void lnum_free(Buffer* bp) {
    mem_free(bp->lnum_marks);
    bp->lnum_marks = nullptr;
    bp->lnum_mark_count = bp->lnum_mark_cap = 0;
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
    for (int32_t i = 0; i < bp->lnum_mark_count; ++i)
        if (bp->lnum_marks[i].line == from) bp->lnum_marks[i].line = to;
}

void lnum_shift(Buffer* bp, int32_t from, int32_t delta) {
    for (int i = 0; i < NLNUM; ++i)
        if (bp->lnum_line[i] && bp->lnum[i] >= from) bp->lnum[i] += delta;
    // the checkpoints are in order: those from `from` on are a tail
    for (int32_t i = first_mark_from(bp, from); i < bp->lnum_mark_count; ++i) bp->lnum_marks[i].num += delta;
}

void lnum_drop(Buffer* bp, const TextLine* lp) {
    for (int i = 0; i < NLNUM; ++i)
        if (bp->lnum_line[i] == lp) bp->lnum_line[i] = nullptr;
    int32_t k = 0;
    for (int32_t i = 0; i < bp->lnum_mark_count; ++i)
        if (bp->lnum_marks[i].line != lp) bp->lnum_marks[k++] = bp->lnum_marks[i];
    bp->lnum_mark_count = k;
}

TextLine* line_by_number(Buffer* bp, int32_t k) {
    TextLine* hp = bp->header;
    if (k < 1) k = 1;
    TextLine* lp = hp->succ;
    int32_t at = 1;
    int64_t best = int64_t{k} - 1;
    // the checkpoints on either side of k
    if (bp->lnum_mark_count > 0) {
        int32_t j = first_mark_from(bp, k);
        for (int32_t c : {j - 1, j}) {
            if (c < 0 || c >= bp->lnum_mark_count) continue;
            int64_t dist = int64_t{k} - bp->lnum_marks[c].num;
            if (dist < 0) dist = -dist;
            if (dist < best) {
                lp = bp->lnum_marks[c].line;
                at = bp->lnum_marks[c].num;
                best = dist;
            }
        }
    }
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
    while (at > k && lp != hp->succ) {
        lp = lp->pred;
        --at;
    }
    while (at < k && lp != hp) {
        lp = lp->succ;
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
    TextLine* s = hp->succ;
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
        s = s->succ;
        ++sn;
        for (int i = 0; i < nw; ++i) {
            Walker& k = w[i];
            if (!k.lp) continue;
            if (k.forward) {
                if (k.lp == hp) {
                    k.lp = nullptr;
                    continue;
                }
                k.lp = k.lp->succ;
                ++k.n;
            } else {
                if (k.lp == hp->succ) {
                    k.lp = nullptr;
                    continue;
                }
                k.lp = k.lp->pred;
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
