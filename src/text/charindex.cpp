// The character index: a line every STEP lines with its place, so that a
// place is found by walking back at most STEP lines.
#include "text/charindex.h"

constexpr int64_t STEP = CHAR_INDEX_STEP;
// Changed lines kept for the next look-up; more, and the index is made anew.
constexpr size_t MAX_PENDING = 64;

static CharIndexState& state() { return ed->charindex; }

void char_index_drop() {
    CharIndexState& x = state();
    x.buffer = nullptr;
    x.building = false;
    x.lines.clear();
    x.lines_before.clear();
    x.chars_before.clear();
    x.slot.clear();
    x.pending.clear();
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

void char_index_join(const CharIndexMark* marks, size_t n, int64_t lines, int64_t chars) {
    CharIndexState& x = state();
    if (!x.building) return;
    for (size_t i = 0; i < n; ++i) {
        x.slot.emplace(marks[i].line, (uint32_t)x.lines.size());
        x.lines.push_back(marks[i].line);
        x.lines_before.push_back(x.total_lines + marks[i].lines_before);
        x.chars_before.push_back(x.total_chars + marks[i].chars_before);
    }
    x.total_lines += lines;
    x.total_chars += chars;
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

static void add_pending(const TextLine* lp, int64_t lines, int64_t chars) {
    CharIndexState& x = state();
    if (!x.pending.empty() && x.pending.back().line == lp && lines == 0) {
        x.pending.back().chars += chars;  // typing on one line
        return;
    }
    if (x.pending.size() >= MAX_PENDING) {
        char_index_note_change();
        return;
    }
    x.pending.push_back({lp, lines, chars});
}

// Block k of the index goes: its lines are now counted in the block before.
static void drop_block(uint32_t k) {
    CharIndexState& x = state();
    x.slot.erase(x.lines[k]);
    x.lines.erase(x.lines.begin() + k);
    x.lines_before.erase(x.lines_before.begin() + k);
    x.chars_before.erase(x.chars_before.begin() + k);
    for (auto& [line, slot] : x.slot)
        if (slot > k) --slot;
}

void char_index_line_resized(const TextLine* was, const TextLine* now, int64_t delta) {
    CharIndexState& x = state();
    if (!holds_for(ed->cur_buffer)) return;  // another buffer's line, or no index
    if (was != now) {
        auto it = x.slot.find(was);
        if (it != x.slot.end()) {
            uint32_t k = it->second;
            x.slot.erase(it);
            x.slot.emplace(now, k);
            x.lines[k] = now;
        }
        for (auto& c : x.pending)
            if (c.line == was) c.line = now;
    }
    add_pending(now, 0, delta);
}

void char_index_line_added(const TextLine* lp) {
    if (!holds_for(ed->cur_buffer)) {
        char_index_note_change();
        return;
    }
    // a new first line would come before every indexed line
    if (lp->pred() == ed->cur_buffer->header) {
        char_index_note_change();
        return;
    }
    add_pending(lp, 1, int64_t{lp->used_len} + 1);
}

void char_index_line_joined(const TextLine* gone, const TextLine* into) {
    CharIndexState& x = state();
    if (!holds_for(ed->cur_buffer)) {
        char_index_note_change();
        return;
    }
    auto it = x.slot.find(gone);
    if (it != x.slot.end()) drop_block(it->second);  // its block becomes part of the one before
    for (auto& c : x.pending)
        if (c.line == gone) c.line = into;
    add_pending(into, -1, -(int64_t{gone->used_len} + 1));
}

void char_index_empty_line_dropped(const TextLine* gone) {
    CharIndexState& x = state();
    const TextLine* hp = ed->cur_buffer->header;
    // the first line is always indexed: a new one means a new index
    if (!holds_for(ed->cur_buffer) || gone->pred() == hp) {
        char_index_note_change();
        return;
    }
    const TextLine* next = gone->succ();
    // what counted from gone on counts from heir on: the line whose block
    // ends where gone's did
    const TextLine* heir = gone->pred();
    auto it = x.slot.find(gone);
    if (it != x.slot.end()) {
        uint32_t k = it->second;
        if (next != hp && x.slot.find(next) == x.slot.end()) {
            // next starts gone's block now
            x.slot.erase(it);
            x.slot.emplace(next, k);
            x.lines[k] = next;
            heir = next;
        } else {
            drop_block(k);  // gone was its block's only line
        }
    }
    for (auto& c : x.pending)
        if (c.line == gone) c.line = heir;
    // one line and one line end fewer for the blocks after heir's
    add_pending(heir, -1, -1);
}

// The slot of the indexed line at or above lp (a line of the buffer; its
// first line always is indexed).
static uint32_t block_of(const TextLine* lp) {
    const CharIndexState& x = state();
    const TextLine* hp = x.buffer->header;
    for (const TextLine* p = lp; p != hp; p = p->pred()) {
        auto it = x.slot.find(p);
        if (it != x.slot.end()) return it->second;
    }
    return 0;
}

// A change counts for the indexed lines after the block holding its line.
static void apply_pending() {
    CharIndexState& x = state();
    for (const auto& c : x.pending) {
        for (size_t k = block_of(c.line) + 1; k < x.chars_before.size(); ++k) {
            x.lines_before[k] += c.lines;
            x.chars_before[k] += c.chars;
        }
        x.total_lines += c.lines;
        x.total_chars += c.chars;
    }
    x.pending.clear();
}

LinePlace line_place(const Buffer* bp, const TextLine* lp) {
    const TextLine* hp = bp->header;
    if (holds_for(bp)) {
        apply_pending();
        // the line count the primitives keep: a second opinion, should
        // lines have been replaced without telling the index
        if (bp->line_count >= 0 && bp->line_count != state().total_lines) char_index_note_change();
    }
    if (!holds_for(bp)) {
        char_index_start(bp);
        for (const TextLine* p = hp->succ(); p != hp; p = p->succ()) char_index_line(p);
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
        const TextLine* q = p->pred();
        if (q == hp) break;
        ++lines;
        chars += int64_t{q->used_len} + 1;
        p = q;
    }
    return r;  // not reached: lp is a line of bp
}
