// The character index: a line every STEP lines with its place, so that a
// place is found by walking back at most STEP lines.
#include "text/charindex.h"

constexpr int64_t STEP = 1024;

static CharIndexState& state() { return ed->charindex; }

void char_index_drop() {
    CharIndexState& x = state();
    x.buffer = nullptr;
    x.building = false;
    x.lines.clear();
    x.lines_before.clear();
    x.chars_before.clear();
    x.slot.clear();
    x.total_lines = x.total_chars = 0;
}

void char_index_start(const Buffer* bp) {
    char_index_drop();
    state().buffer = bp;
    state().building = true;
}

void char_index_line(const TextLine* lp) {
    CharIndexState& x = state();
    if (!x.building) return;
    if (x.total_lines % STEP == 0) {
        x.slot.emplace(lp, (uint32_t)x.lines.size());
        x.lines.push_back(lp);
        x.lines_before.push_back(x.total_lines);
        x.chars_before.push_back(x.total_chars);
    }
    ++x.total_lines;
    x.total_chars += int64_t{lp->used_len} + 1;
}

void char_index_finish() {
    CharIndexState& x = state();
    if (!x.building) return;
    x.building = false;
    x.built_at = x.generation;
}

static bool holds_for(const Buffer* bp) {
    const CharIndexState& x = state();
    return x.buffer == bp && !x.building && x.built_at == x.generation;
}

LinePlace line_place(const Buffer* bp, const TextLine* lp) {
    const TextLine* hp = bp->header;
    if (!holds_for(bp)) {
        char_index_start(bp);
        for (const TextLine* p = hp->succ; p != hp; p = p->succ) char_index_line(p);
        char_index_finish();
    }
    const CharIndexState& x = state();
    LinePlace r{x.total_lines, x.total_chars, x.total_lines, x.total_chars};
    if (lp == hp) return r;
    // back to the nearest indexed line; the first line always is one
    int64_t lines = 0, chars = 0;
    for (const TextLine* p = lp; p != hp;) {
        auto it = x.slot.find(p);
        if (it != x.slot.end()) {
            r.line = x.lines_before[it->second] + lines;
            r.chars_before = x.chars_before[it->second] + chars;
            return r;
        }
        const TextLine* q = p->pred;
        if (q == hp) break;
        ++lines;
        chars += int64_t{q->used_len} + 1;
        p = q;
    }
    return r;  // not reached: lp is a line of bp
}
