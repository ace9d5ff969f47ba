// The scanner: skip-table candidate search in both directions, the matcher
// with closures and groups, and the saving of the match.
//
// Text is read in place, line by line, each line end as one carriage
// return. Positions carry a character index counted from where the scan
// began, so that failed (element, position) pairs can be remembered: the
// result of the rest of a list at a position never depends on how the
// position was reached, and closures that backtrack over the same text
// again ask the record instead of matching again.
#include "search/scan.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "text/charclass.h"
#include "commands/motion.h"
#include "core/commands.h"
#include "core/editor.h"
#include "display/interrupt.h"
#include "display/keyread.h"
#include "core/report.h"
#include "search/pattern.h"
#include "search/uchar.h"
#include "terminal/terminal.h"
#include "text/mem.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace {

const unsigned char BREAK = '\r';
constexpr long POLL_STEPS = 1L << 16;   // matcher steps between looks at the keyboard

struct Cur {
    TextLine* lp;
    int32_t off;
    int64_t idx;
};

bool word_at(const TextLine* lp, int32_t off) {
    return word_char_at(lp->text(), lp->used_len, off);
}

struct Matcher {
    SearchState& s;
    const PatternElement* list;
    bool reverse;
    bool exact;
    TextLine* hp;
    const unsigned char* fold;
    bool u8;                 // UTF-8 text: the text is read a character at a time
    int lead_closure = -1;   // index of a leading star or plus closure
    long rev_steps = 0;      // characters read by reverse closure runs

    Matcher(const PatternElement* l, bool r)
        : s(ed->search), list(l), reverse(r), exact(ed->cur_buffer->modes & EXACT),
          hp(ed->cur_buffer->header), fold(ed->search.fold), u8(utf8_on()) {}

    bool poll() { return work(1); }

    // Counts n steps of matching; every POLL_STEPS of them the keyboard is
    // looked at for the abort key.
    bool work(int64_t n) {
        long before = s.poll_count;
        s.poll_count += (long)n;
        if (before / POLL_STEPS != s.poll_count / POLL_STEPS &&
            search_clock_ns() - s.clock_start_ns >= int64_t{s.abort_grace_ms} * 1000000 && abort_key_waiting())
            s.aborted = true;
        return s.aborted;
    }

    // ---- reading the text ----

    bool read_fwd(Cur& c, int& ch) const {
        if (c.lp == hp) return false;
        if (c.off < c.lp->used_len) {
            const unsigned char* t = c.lp->text();
            ch = t[c.off];
            if (u8 && ch >= 0x80) {
                int n = uchar_at(t, c.lp->used_len, c.off, &ch);
                c.off += n;
                c.idx += n;
                return true;
            }
            ++c.off;
        } else {
            ch = BREAK;
            c.lp = c.lp->succ();
            c.off = 0;
        }
        ++c.idx;
        return true;
    }

    bool read_rev(Cur& c, int& ch) const {
        if (c.off > 0) {
            const unsigned char* t = c.lp->text();
            ch = t[c.off - 1];
            if (u8 && ch >= 0x80) {
                int n = uchar_before(t, c.lp->used_len, c.off, &ch);
                if (n == 0) {
                    n = 1;
                    ch = STRAY_CHAR + t[c.off - 1];
                }
                c.off -= n;
                c.idx -= n;
                return true;
            }
            --c.off;
        } else {
            if (c.lp->pred() == hp) return false;
            ch = BREAK;
            c.lp = c.lp->pred();
            c.off = c.lp->used_len;
        }
        --c.idx;
        return true;
    }

    bool read(Cur& c, int& ch) const { return reverse ? read_rev(c, ch) : read_fwd(c, ch); }

    bool move_fwd(Cur& c, int64_t d) const {
        c.idx += d;
        for (;;) {
            if (c.lp == hp) return d == 0;
            int64_t avail = c.lp->used_len - c.off;
            if (d <= avail) {
                c.off += (int32_t)d;
                return true;
            }
            d -= avail + 1;
            c.lp = c.lp->succ();
            c.off = 0;
        }
    }

    bool move_rev(Cur& c, int64_t d) const {
        c.idx -= d;
        for (;;) {
            if (d <= c.off) {
                c.off -= (int32_t)d;
                return true;
            }
            d -= int64_t{c.off} + 1;
            if (c.lp->pred() == hp) return false;
            c.lp = c.lp->pred();
            c.off = c.lp->used_len;
        }
    }

    // Moves d bytes against the scan direction.
    bool move_back(Cur& c, int64_t d) const { return reverse ? move_fwd(c, d) : move_rev(c, d); }

    // Moves one character against the scan direction; the bytes moved, 0
    // at the edge.
    int64_t step_back(Cur& c) const {
        if (!u8) return move_back(c, 1) ? 1 : 0;
        int64_t before = c.idx;
        int ch;
        if (!(reverse ? read_fwd(c, ch) : read_rev(c, ch))) return 0;
        return reverse ? c.idx - before : before - c.idx;
    }

    // Bytes of the character after c in buffer order (a line end is one).
    int char_bytes(const Cur& c) const {
        if (!u8 || c.lp == hp || c.off >= c.lp->used_len) return 1;
        return char_len(c.lp->text(), c.lp->used_len, c.off);
    }

    // The characters compare equal, folded unless EXACT.
    bool same_char(int a, int b) const {
        if (a < 0x100 && b < 0x100 && !u8) return fold[a] == fold[b];
        if (a == b) return true;
        if (exact) return false;
        if (a < 0x80 && b < 0x80) return fold[a] == fold[b];
        return uchar_fold(a) == uchar_fold(b);
    }
    // ---- element tests ----

    static bool in_ranges(const PatternElement& e, int ch) {
        for (int k = 0; k < e.nranges; ++k)
            if ((uint32_t)ch >= e.ranges[2 * k] && (uint32_t)ch <= e.ranges[2 * k + 1]) return true;
        return false;
    }

    // A class of UTF-8 text holds ASCII and bytes of no character in its
    // map, other code points in its ranges.
    bool in_uclass(const PatternElement& e, int ch) const {
        auto bit = [&e](int b) { return (e.bitmap[b >> 3] >> (b & 7)) & 1; };
        if (ch < 0x80) return bit(ch) || (!exact && char_is_letter((unsigned char)ch) && bit(flip_case((unsigned char)ch)));
        if (ch >= STRAY_CHAR) return bit(ch - STRAY_CHAR);
        if (in_ranges(e, ch)) return true;
        if (exact || e.nranges == 0) return false;
        int v[8];
        int n = uchar_variants(ch, v);
        for (int k = 1; k < n; ++k)
            if (in_ranges(e, v[k])) return true;
        return false;
    }

    bool in_class(const PatternElement& e, int ch) const {
        if (u8) return in_uclass(e, ch);
        const unsigned char* map = e.bitmap;
        auto bit = [map](int b) { return (map[b >> 3] >> (b & 7)) & 1; };
        if (bit(ch)) return true;
        return !exact && char_is_letter((unsigned char)ch) && bit(flip_case((unsigned char)ch));
    }

    bool test(const PatternElement& e, int ch) const {
        switch (e.kind & 0xFF) {
        case PE_CHAR: return u8 ? same_char(ch, e.value) : fold[ch] == fold[(unsigned char)e.value];
        case PE_ANY: return ch != BREAK;
        case PE_CLASS: return in_class(e, ch);
        case PE_NOT_CLASS: return !in_class(e, ch);
        default:
            msg_write("%%mceq: what is %d?", (int)(e.kind & 0xFF));
            return false;
        }
    }

    // ---- remembered failures ----

    // The interval touched last for element i is tried first: backtracking
    // steps along one position at a time.
    bool failed_at(int i, int64_t x, std::pair<int64_t, int64_t>* span) {
        const FailIntervals& v = s.failed[i];
        size_t& h = s.fail_hint[i];
        if (h < v.size() && x >= v[h].first && x <= v[h].second) {
            *span = v[h];
            return true;
        }
        auto it = std::upper_bound(v.begin(), v.end(), std::make_pair(x, INT64_MAX));
        if (it == v.begin()) return false;
        --it;
        if (x > it->second) return false;
        h = (size_t)(it - v.begin());
        *span = *it;
        return true;
    }

    // Element i fails at c; in UTF-8 text the bytes inside the character
    // after c go with it (no attempt starts there), so that the failures at
    // neighbouring characters make one interval.
    void note_failure(int i, const Cur& c) {
        int64_t x = c.idx, y = x + char_bytes(c) - 1;
        FailIntervals& v = s.failed[i];
        size_t& h = s.fail_hint[i];
        if (h < v.size()) {
            auto& iv = v[h];
            bool clear_below = h == 0 || v[h - 1].second + 1 < x;
            bool clear_above = h + 1 >= v.size() || v[h + 1].first - 1 > y;
            if (y == iv.first - 1 && clear_below) {
                iv.first = x;
                return;
            }
            if (x == iv.second + 1 && clear_above) {
                iv.second = y;
                return;
            }
        }
        note_failures(i, x, y);
    }

    // Every position from a to b fails for element i.
    void note_failures(int i, int64_t a, int64_t b) {
        FailIntervals& v = s.failed[i];
        auto it = std::lower_bound(v.begin(), v.end(), a - 1,
                                   [](const std::pair<int64_t, int64_t>& iv, int64_t val) { return iv.second < val; });
        auto jt = it;
        int64_t lo = a, hi = b;
        while (jt != v.end() && jt->first <= b + 1) {
            lo = std::min(lo, jt->first);
            hi = std::max(hi, jt->second);
            ++jt;
        }
        if (it == jt) {
            it = v.insert(it, {lo, hi});
        } else {
            *it = {lo, hi};
            it = v.erase(it + 1, jt) - 1;
        }
        s.fail_hint[i] = (size_t)(it - v.begin());
    }

    // The lowest j a forward backtrack may step to on p's line without
    // entering a span known to fail for element i.
    int64_t step_floor(int i, const Cur& p, const Cur& start, int64_t j, int64_t m) const {
        int64_t floor_j = std::max<int64_t>(m, j - p.off);
        const FailIntervals& v = s.failed[i];
        auto it = std::upper_bound(v.begin(), v.end(), std::make_pair(p.idx, INT64_MAX));
        if (it != v.begin()) floor_j = std::max<int64_t>(floor_j, (it - 1)->second + 1 - start.idx);
        return floor_j;
    }

    // ---- matching ----

    // The rest of the list from element i at pos; pos moves to the end on
    // success.
    bool rest(int i, Cur& pos) {
        if (poll()) return false;
        std::pair<int64_t, int64_t> span;
        if (s.memo_on && failed_at(i, pos.idx, &span)) return false;
        Cur c = pos;
        int64_t len = s.match_len;
        if (here(i, c)) {
            pos = c;
            return true;
        }
        s.match_len = len;
        if (s.memo_on && !s.aborted) note_failure(i, pos);
        return false;
    }

    // The answers of element i's test for the characters below 256, made
    // once per scan.
    const unsigned char* answers(int i) {
        unsigned char* t = &s.pass[(size_t)i * 256];
        if (!s.pass_ready[i]) {
            for (int c = 0; c < 256; ++c) t[c] = test(list[i], c);
            s.pass_ready[i] = 1;
        }
        return t;
    }

    // Element i's test of any character, P its answers.
    bool passes(int i, const unsigned char* P, int ch) const { return ch < 256 ? P[ch] : test(list[i], ch); }

    // The character at p in the scan direction; false when there is none.
    bool peek(const Cur& p, int* ch) const {
        Cur c = p;
        return read(c, *ch);
    }

    // The run of characters passing element i's test from pos, as far as it
    // goes; *end is where it stops. Runs read before are reused.
    int64_t closure_run(int i, const Cur& pos, Cur* end) {
        ClosureRun& r = s.runs[i];
        int64_t lo = std::min(r.lo, r.hi), hi = std::max(r.lo, r.hi);
        if (r.valid && pos.idx >= lo && pos.idx <= hi) {
            *end = {r.line, r.off, r.hi};
            return reverse ? pos.idx - r.hi : r.hi - pos.idx;
        }
        const unsigned char* P = answers(i);
        Cur t = pos;
        long lines = 0;
        if (!reverse) {
            for (;;) {
                if (t.lp == hp) break;
                const unsigned char* tx = t.lp->text();
                const int32_t used = t.lp->used_len;
                // a run read before begins ahead on this line: read up to it
                bool to_known = r.valid && r.start_line == t.lp && r.start_off >= t.off;
                const int32_t lim = to_known ? r.start_off : used;
                // in pieces, so that a long line still lets the keyboard in
                const int32_t piece = lim - t.off > (1 << 16) ? t.off + (1 << 16) : lim;
                int32_t o = t.off;
                if (!u8) {
                    while (o < piece && P[tx[o]]) ++o;
                } else {
                    while (o < piece) {
                        if (tx[o] < 0x80) {
                            if (!P[tx[o]]) break;
                            ++o;
                            continue;
                        }
                        int ch, n = uchar_at(tx, used, o, &ch);
                        if (!passes(i, P, ch)) break;
                        o += n;
                    }
                }
                t.idx += o - t.off;
                if (work(o - t.off)) {
                    t.off = o;
                    break;
                }
                t.off = o;
                if (o >= piece && piece < lim) continue;
                if (to_known && o == lim) {
                    t = {r.line, r.off, r.hi};
                    break;
                }
                if (o < used || !P[BREAK]) break;
                t.lp = t.lp->succ();
                t.off = 0;
                ++t.idx;
                if ((++lines & 0xFFF) == 0 && work(0x1000)) break;
            }
        } else {
            for (;;) {
                if (r.valid && t.idx == r.lo && t.idx != pos.idx) {
                    t = {r.line, r.off, r.hi};
                    break;
                }
                Cur save = t;
                int ch;
                if (!read_rev(t, ch) || !passes(i, P, ch)) {
                    t = save;
                    break;
                }
                if ((++rev_steps & 0xFFF) == 0 && work(0x1000)) break;
            }
        }
        r = {true, pos.idx, t.idx, t.lp, t.off, pos.lp, pos.off};
        *end = t;
        return reverse ? pos.idx - t.idx : t.idx - pos.idx;
    }

    bool closure(int i, Cur& pos) {
        const PatternElement& e = list[i];
        int64_t m = (e.kind & CL_PLUS) ? 1 : 0;
        Cur p;
        int64_t k;
        if (e.kind & CL_QUESTION) {
            p = pos;
            int ch;
            k = read(p, ch) && passes(i, answers(i), ch) ? (reverse ? pos.idx - p.idx : p.idx - pos.idx) : 0;
            if (!k) p = pos;
        } else {
            k = closure_run(i, pos, &p);
            if (i == lead_closure) s.lead_run_known = true;
        }
        if (s.aborted) return false;
        // a plain one-character element next: its test is asked first, at
        // no cost, before the rest of the list is tried
        const PatternElement& next = list[i + 1];
        int nk = next.kind & 0xFF;
        const unsigned char* next_answers =
            !(next.kind & CL_ANY) && (nk == PE_CHAR || nk == PE_ANY || nk == PE_CLASS || nk == PE_NOT_CLASS)
                ? answers(i + 1)
                : nullptr;
        int64_t len = s.match_len;
        int64_t dir = reverse ? -1 : 1;
        for (int64_t j = k; j >= m;) {
            std::pair<int64_t, int64_t> span;
            if (failed_at(i + 1, p.idx, &span)) {
                // every position of the span is known to fail: jump over it
                if (u8 && !reverse) {
                    // to its first position, then one character before it
                    int64_t nj = span.first - pos.idx;
                    if (nj - 1 < m || !move_back(p, j - nj)) break;
                    int64_t sb = step_back(p);
                    if (!sb || nj - sb < m) break;
                    j = nj - sb;
                    continue;
                }
                int64_t next_idx = reverse ? span.second + 1 : span.first - 1;
                int64_t nj = (next_idx - pos.idx) * dir;
                if (nj < m) break;
                if (!move_back(p, j - nj)) break;
                j = nj;
                continue;
            }
            int ch;
            if (next_answers && !reverse && p.lp != hp) {
                // step back along the line while the next element's test
                // fails, and note all those positions at once
                const unsigned char* tx = p.lp->text();
                const int32_t used = p.lp->used_len;
                int64_t floor_j = step_floor(i + 1, p, pos, j, m);
                int64_t jj = j;
                int32_t o = p.off;
                int64_t low = j + 1;   // the lowest position that failed
                if (!u8) {
                    while (jj >= floor_j && !next_answers[o < used ? tx[o] : BREAK]) {
                        --jj;
                        --o;
                    }
                    low = jj + 1;
                } else {
                    while (jj >= floor_j) {
                        int ch = BREAK;
                        if (o < used) uchar_at(tx, used, o, &ch);
                        if (passes(i + 1, next_answers, ch)) break;
                        low = jj;
                        int32_t o2 = o == 0 ? -1 : char_start_before(tx, used, o);
                        jj -= o - o2;
                        o = o2;
                    }
                }
                if (jj < j) {
                    note_failures(i + 1, pos.idx + low, pos.idx + j + char_bytes(p) - 1);
                    if (work(j - jj)) break;
                    if (jj < m || !move_back(p, j - jj)) break;
                    j = jj;
                    continue;
                }
            } else if (next_answers && (!peek(p, &ch) || !passes(i + 1, next_answers, ch))) {
                note_failure(i + 1, p);
                if (j <= m) break;
                int64_t sb = step_back(p);
                if (!sb || j - sb < m) break;
                j -= sb;
                continue;
            }
            s.match_len = len + j;
            Cur c = p;
            if (rest(i + 1, c)) {
                pos = c;
                return true;
            }
            if (s.aborted) break;
            if (j <= m) break;
            int64_t sb = step_back(p);
            if (!sb || j - sb < m) break;
            j -= sb;
        }
        s.match_len = len;
        return false;
    }

    bool here(int i, Cur& pos) {
        for (;; ++i) {
            const PatternElement& e = list[i];
            int kind = e.kind & 0xFF;
            if (kind == PE_END) return true;
            if (e.kind & CL_ANY) return closure(i, pos);
            switch (kind) {
            case PE_GROUP_OPEN: {
                GroupRecord& g = s.groups[e.value];
                g.line = pos.lp;
                g.off = pos.off;
                g.start = s.match_len;
                break;
            }
            case PE_GROUP_CLOSE:
                s.groups[e.value].end = s.match_len;
                break;
            case PE_LINE_START:
                if (pos.lp == hp || pos.off != 0) return false;
                break;
            case PE_LINE_END:
                if (pos.lp == hp || pos.off != pos.lp->used_len) return false;
                break;
            case PE_WORD_START:
                if (pos.lp == hp || !word_at(pos.lp, pos.off)) return false;
                if (pos.off > 0 && word_at(pos.lp, pos.off - 1)) return false;
                break;
            case PE_WORD_END:
                if (pos.lp == hp || word_at(pos.lp, pos.off) || pos.off == 0) return false;
                if (!word_at(pos.lp, pos.off - 1)) return false;
                break;
            case PE_STRING:
                if (u8) {
                    int64_t before = pos.idx;
                    if (!string_here(e.str, e.len, pos)) return false;
                    s.match_len += reverse ? before - pos.idx : pos.idx - before;
                    break;
                }
                for (int k = 0; k < e.len; ++k) {
                    int ch;
                    if (!read(pos, ch) || fold[ch] != fold[e.str[k]]) return false;
                }
                s.match_len += e.len;
                break;
            case PE_SCAN:
                msg_write("%%mceq: what is %d?", kind);
                return false;
            default: {
                int ch;
                int64_t before = pos.idx;
                if (!read(pos, ch) || !test(e, ch)) return false;
                s.match_len += reverse ? before - pos.idx : pos.idx - before;
                break;
            }
            }
        }
    }

    // The characters of the literal str (len bytes in text order) read from
    // pos in the scan direction; pos moves past them when they match.
    bool string_here(const unsigned char* str, int len, Cur& pos) const {
        int k = reverse ? len : 0;
        while (reverse ? k > 0 : k < len) {
            int pc, ch;
            int n = reverse ? uchar_before(str, len, k, &pc) : uchar_at(str, len, k, &pc);
            if (n == 0) {
                n = 1;
                pc = STRAY_CHAR + str[k - 1];
            }
            if (!read(pos, ch) || !same_char(ch, pc)) return false;
            k += reverse ? -n : n;
        }
        return true;
    }

    // The whole literal of a table compared a character at a time from c,
    // which must be at a character's start; *end where it ends.
    bool literal_at(const SkipTable* T, Cur c, Cur* end) const {
        if (c.lp != hp && inside_uchar(c.lp->text(), c.lp->used_len, c.off)) return false;
        if (!string_here(T->lit, T->lit_len, c)) return false;
        *end = c;
        return true;
    }

    // A key found at c (its first character in scan order): c moves back
    // over the characters ahead of the key to the literal's start, which
    // must not lie before pos, the scan's start, and the whole literal is
    // checked from there; *end where it ends.
    bool literal_from_key(const SkipTable* T, const Cur& pos, Cur& c, Cur* end) const {
        for (int k = 0; k < T->key_before; ++k)
            if (!step_back(c)) return false;
        if (reverse ? c.idx > pos.idx : c.idx < pos.idx) return false;
        return literal_at(T, c, end);
    }

    // Without a key: the literal tried at every character from pos.
    bool find_slow(const SkipTable* T, Cur pos, Cur* first, Cur* after) {
        for (;;) {
            if (!reverse && pos.lp == hp) return false;
            if (literal_at(T, pos, after)) {
                *first = pos;
                return true;
            }
            if (work(T->lit_len)) return false;
            int ch;
            if (!read(pos, ch)) return false;
        }
    }

    // ---- skip-table candidates ----

    bool verify_fwd(const SkipTable* T, Cur f) const {
        for (int k = 0; k <= T->last_index; ++k) {
            int ch;
            if (!read_fwd(f, ch) || ch >= 256 || fold[ch] != fold[T->text[k]]) return false;
        }
        return true;
    }

    // The next verified candidate at or after pos: *first its first
    // character, *after the position past it.
    bool find_fwd(const SkipTable* T, Cur pos, Cur* first, Cur* after) {
        const int32_t last = T->last_index;
        const int32_t* skip = T->skip;
        const bool has_break = std::memchr(T->text, BREAK, (size_t)last + 1) != nullptr;
        Cur q = pos;
        if (!move_fwd(q, last)) return false;
        TextLine* lp = q.lp;
        int64_t base = q.idx - q.off;   // index of the line's offset 0
        int64_t off = q.off;
        long lines = 0;
        for (;;) {
            if (lp == hp) return false;
            const unsigned char* t = lp->text();
            const int64_t used = lp->used_len;
            for (;;) {
                // a long line goes in pieces, with a look at the keyboard between
                const int64_t stop = used - off > (1 << 20) ? off + (1 << 20) : used;
                while (off < stop) {
                    int32_t sk = skip[t[off]];
                    if (!sk) break;
                    off += sk;
                }
                if (off < stop || off >= used) break;
                if (work(1 << 20)) return false;
            }
            if (off > used) {
                // past this line's end: on to the line holding the position
                off -= used + 1;
                base += used + 1;
                lp = lp->succ();
                if ((++lines & 0xFFF) == 0 && work(0x10000)) return false;
                continue;
            }
            if (off == used && skip[BREAK] != 0) {
                off += skip[BREAK];
                continue;
            }
            // a candidate's last character at off
            bool ok;
            Cur f = {lp, (int32_t)off, base + off};
            if (!has_break && (off < last || off == used)) {
                ok = false;   // it would hold a line end the string lacks
            } else if (T->by_char) {
                Cur end;
                ok = move_rev(f, last) && literal_from_key(T, pos, f, &end);
                if (ok) {
                    *first = f;
                    *after = end;
                    return true;
                }
            } else if (off >= last && off < used) {
                ok = true;
                const unsigned char* a = t + off - last;
                for (int k = 0; k <= last && ok; ++k) ok = fold[a[k]] == fold[T->text[k]];
                f.off -= last;
                f.idx -= last;
            } else {
                ok = move_rev(f, last) && verify_fwd(T, f);
            }
            if (ok) {
                *first = f;
                Cur a = {lp, (int32_t)off, base + off};
                int ch;
                read_fwd(a, ch);
                *after = a;
                return true;
            }
            off += T->jump - last;
        }
    }

    bool find_rev(const SkipTable* T, Cur pos, Cur* first, Cur* after) {
        const int32_t len = T->last_index + 1;
        Cur q = pos;
        if (!move_rev(q, len)) return false;
        long steps = 0;
        for (;;) {
            if (q.lp == hp) return false;
            int ch = q.off < q.lp->used_len ? q.lp->text()[q.off] : BREAK;
            int32_t sk = T->skip[ch];
            if (sk) {
                if (!move_rev(q, sk)) return false;
                if ((++steps & 0xFFFF) == 0 && work(0x10000)) return false;
                continue;
            }
            Cur end = q;
            bool ok = move_fwd(end, len);
            Cur b = end;
            Cur lit_end = end;   // where the literal ends in text order, when it matches
            if (T->by_char) {
                ok = ok && literal_from_key(T, pos, lit_end, &b);
            } else {
                for (int k = 0; k < len && ok; ++k) ok = read_rev(b, ch) && ch < 256 && fold[ch] == fold[T->text[k]];
            }
            if (ok) {
                *first = lit_end;
                *after = b;
                return true;
            }
            q = end;
            if (!move_rev(q, int64_t{T->jump} + 1)) return false;
        }
    }
};

bool at_scan_end(const Matcher& m, const Cur& c) {
    if (!m.reverse && c.lp == m.hp) return true;
    return at_buffer_edge(c.lp, c.off, m.reverse);
}

// Copies len characters from (lp, off) into out, line ends as breaks.
void copy_text(TextLine* hp, TextLine* lp, int32_t off, int64_t len, char* out) {
    int64_t n = 0;
    while (n < len && lp != hp) {
        int64_t avail = lp->used_len - off;
        int64_t take = std::min(avail, len - n);
        if (take > 0) std::memcpy(out + n, lp->text() + off, (size_t)take);
        n += take;
        if (n < len) {
            out[n++] = (char)BREAK;
            lp = lp->succ();
            off = 0;
        }
    }
    out[n] = 0;
}

bool save_text(char** slot, TextLine* lp, int32_t off, int64_t len) {
    if (len < 0) len = 0;
    auto* p = static_cast<char*>(mem_resize(*slot, (size_t)len + 1));
    if (!p) return false;
    *slot = p;
    copy_text(ed->cur_buffer->header, lp, off, len, p);
    return true;
}

int save_match(bool with_groups) {
    SearchState& s = ed->search;
    if (!save_text(&s.match_text, s.match_line, s.match_off, s.match_len)) {
        msg_write("%%Out of memory");
        return ABORTED;
    }
    s.group_text[0] = s.match_text;
    int n = with_groups ? s.group_count : 0;
    for (int i = 1; i <= n; ++i) {
        const GroupRecord& g = s.groups[i];
        int64_t len = g.end > g.start ? g.end - g.start : g.start - g.end;
        if (!save_text(&s.group_text[i], g.line, g.off, len)) {
            s.saved_groups = 0;
            msg_write("%%Out of memory");
            return ABORTED;
        }
    }
    s.saved_groups = n;
    return TRUE;
}

int list_length(const PatternElement* list) {
    int n = 0;
    while (n < NPAT && list[n].kind != PE_END) ++n;
    return n;
}

// The case folding table for the current buffer's mode.
void set_case_fold() {
    SearchState& s = ed->search;
    // the case maps differ between UTF-8 text and bytes
    int exact = ((ed->cur_buffer->modes & EXACT) ? 1 : 0) | (utf8_on() ? 2 : 0);
    if (s.fold_exact != exact) {
        for (int c = 0; c < 256; ++c) s.fold[c] = (exact & 1) ? (unsigned char)c : to_upper((unsigned char)c);
        s.fold_exact = exact;
    }
}

// Turns the memo of failed attempts on for a list with a closure, empty
// and sized for its n elements.
void prepare_memo(const PatternElement* list, int n) {
    SearchState& s = ed->search;
    s.memo_on = false;
    for (int i = 0; i < n; ++i)
        if (list[i].kind & CL_ANY) s.memo_on = true;
    if (s.memo_on) {
        s.failed.assign((size_t)n + 1, FailIntervals{});
        s.fail_hint.assign((size_t)n + 1, 0);
        s.runs.assign((size_t)n + 1, ClosureRun{});
        s.pass_ready.assign((size_t)n + 1, 0);
        s.pass.resize(((size_t)n + 1) * 256);
    }
}

// The index of a star or plus closure that leads the list (after groups
// and anchors only), or -1. A failed attempt whose leading closure read up
// to E rules out every start up to E: those try only a part of the same
// ends.
int leading_closure(const PatternElement* list, int n) {
    int i = 0;
    while (i < n) {
        int k = list[i].kind & 0xFF;
        if (list[i].kind & CL_ANY) break;
        if (k != PE_GROUP_OPEN && k != PE_GROUP_CLOSE && k != PE_LINE_START && k != PE_LINE_END &&
            k != PE_WORD_START && k != PE_WORD_END)
            break;
        ++i;
    }
    return i < n && (list[i].kind & (CL_STAR | CL_PLUS)) ? i : -1;
}

// Moves the dot and the marks to a match found from start to end in the
// scan's direction, and keeps its text.
int take_match(const PatternElement* list, bool reverse, bool at_end, Cur start, Cur end) {
    SearchState& s = ed->search;
    Window* wp = ed->cur_window;
    Cur b = reverse ? end : start;   // start of the match in buffer order
    Cur e = reverse ? start : end;
    wp->mark_line[10] = start.lp;
    wp->mark_off[10] = start.off;
    wp->mark_line[11] = end.lp;
    wp->mark_off[11] = end.off;
    wp->win_flags |= W_MOVED;
    wp->dot_line = at_end ? e.lp : b.lp;
    wp->dot_off = at_end ? e.off : b.off;
    s.match_line = b.lp;
    s.match_off = b.off;
    return save_match(is_compiled_list(list));
}

}  // namespace

const PatternElement* search_list(bool reverse) {
    SearchState& s = ed->search;
    if ((ed->cur_buffer->modes & MAGIC) && s.pattern_is_magic && s.forward_list[0].kind != PE_END)
        return reverse ? s.reverse_list : s.forward_list;
    return reverse ? s.plain_reverse : s.plain_forward;
}

bool is_compiled_list(const PatternElement* list) {
    return list == ed->search.forward_list || list == ed->search.reverse_list;
}

bool list_looks_only_ahead(const PatternElement* list) {
    for (int i = 0; i < NPAT && list[i].kind != PE_END; ++i) {
        int k = list[i].kind & 0xFF;
        if (k == PE_LINE_START || k == PE_WORD_START || k == PE_WORD_END) return false;
    }
    return true;
}

bool literal_matches_at(TextLine* lp, int32_t off, const char* lit, TextLine** end_lp, int32_t* end_off) {
    set_case_fold();
    Matcher m(ed->search.plain_forward, false);
    Cur c = {lp, off, 0};
    if (lp != m.hp && inside_uchar(lp->text(), lp->used_len, off)) return false;
    if (!m.string_here(reinterpret_cast<const unsigned char*>(lit), (int)std::strlen(lit), c)) return false;
    *end_lp = c.lp;
    *end_off = c.off;
    return true;
}

int64_t search_clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int scan(const PatternElement* list, bool reverse, bool at_end, int count) {
    SearchState& s = ed->search;
    if (!s.clock_held) s.clock_start_ns = search_clock_ns();
    Window* wp = ed->cur_window;
    Matcher m(list, reverse);

    set_case_fold();
    int n = list_length(list);
    prepare_memo(list, n);
    s.aborted = false;
    s.lead_run_known = false;

    const SkipTable* T = nullptr;
    int first = 0;
    if (list[0].kind == PE_SCAN) {
        SkipTable* t = list[0].table ? list[0].table : reverse ? &s.reverse_table : &s.forward_table;
        // a table made for the other kind of text is made again
        if (t->utf8 != utf8_on()) fill_literal_table(t, t->lit, t->lit_len, t->reverse);
        T = t;
        if (T->last_index < 0) return FALSE;   // the empty string matches nowhere
        first = 1;
    } else {
        m.lead_closure = leading_closure(list, n);
    }

    Cur pos = {wp->dot_line, wp->dot_off, 0};
    if (m.u8 && pos.lp != m.hp && inside_uchar(pos.lp->text(), pos.lp->used_len, pos.off)) {
        // a dot inside a character: the scan starts at its edge ahead
        int32_t o = pos.off;
        const unsigned char* t = pos.lp->text();
        if (reverse) {
            while (o > 0 && inside_uchar(t, pos.lp->used_len, o)) --o;
        } else {
            while (o < pos.lp->used_len && inside_uchar(t, pos.lp->used_len, o)) ++o;
        }
        pos.off = o;
    }
    if (count < 1) count = 1;
    for (;;) {
        if (at_scan_end(m, pos)) return FALSE;
        Cur start = pos;
        s.match_len = 0;
        if (T) {
            Cur after;
            bool got = T->slow ? m.find_slow(T, pos, &start, &after)
                       : reverse ? m.find_rev(T, pos, &start, &after)
                                 : m.find_fwd(T, pos, &start, &after);
            if (!got) break;
            // no match begins where a scan could not begin (the line end
            // of the last line)
            if (!reverse && at_scan_end(m, start)) return FALSE;
            s.match_len = reverse ? start.idx - after.idx : after.idx - start.idx;
            pos = after;
        }
        s.lead_run_known = false;
        Cur p = pos;
        if (!m.rest(first, p)) {
            if (s.aborted) break;
            Cur next = start;
            if (s.lead_run_known) {
                const ClosureRun& r = s.runs[m.lead_closure];
                next = {r.line, r.off, r.hi};
            }
            int ch;
            if (!m.read(next, ch)) return FALSE;
            pos = next;
            continue;
        }
        // found; the dot and the marks move only with the count-th match,
        // so a search that runs out of matches leaves them where they were
        if (--count > 0) {
            pos = p;
            int ch;
            if (!m.read(pos, ch)) return FALSE;
            continue;
        }
        return take_match(list, reverse, at_end, start, p);
    }
    if (s.aborted) {
        abort_command(FALSE, 0);
        return ABORTED;
    }
    return FALSE;
}
