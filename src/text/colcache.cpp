// The column cache: remembered places of long lines and the walks between
// them.
#include "text/colcache.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/editor.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace {

// A change at offset off may change how the character before a place p
// decodes when that character's bytes could reach off: a UTF-8 sequence
// is looked at up to 3 bytes past its lead byte, and a cluster ends at p
// by what the code point at p is (its bytes up to 3 past p), so places
// within this distance before a change go with it. (Every place is where a
// cluster ends: the walks step whole clusters, each found afresh.)
constexpr int32_t REACH = 4;

struct Rules {
    int tab;
    bool high;
    bool utf8;
    ColumnRule rule;
};

Rules current_rules(ColumnRule rule) { return Rules{ed->set.hardtab, ed->set.disphigh != 0, utf8_on(), rule}; }

inline int64_t display_byte(const Rules& r, int64_t col, unsigned char b) {
    int64_t next;
    if (b == '\t' && r.tab > 0) {
        next = col + r.tab - col % r.tab;
    } else {
        int w = 0;
        if (r.high && b > 0x7F) {
            w = 2;  // the "^!" in front of the low seven bits
            b = (unsigned char)(b - 0x80);
        } else if (b >= 0x80 && (r.utf8 || b <= 0x9F)) {
            // a byte of no character, and a C1 control byte: "<ff>", "<9b>"
            w = 3;
        }
        next = col + w + ((b < 0x20 || b == 0x7F) ? 2 : 1);
    }
    if (r.rule == COL_DISPLAY && next > COLUMN_CAP) next = col < COLUMN_CAP ? COLUMN_CAP : col;
    return next;
}

inline int64_t plain_byte(const Rules& r, int64_t col, unsigned char b) {
    if (b == '\t' && r.tab > 0) return col + r.tab - col % r.tab;
    return col + ((b < 0x20 || b >= 0x7F) ? 2 : 1);
}

// In UTF-8 text a printable ASCII byte begins a longer cluster only when a
// byte from 0x80 on follows it (a combining mark, a variation selector).
inline bool may_join(const unsigned char* t, int len, int i) { return i + 1 < len && t[i + 1] >= 0x80; }

inline int64_t step(const Rules& r, int64_t col, const unsigned char* t, int len, int* i) {
    unsigned char b = t[*i];
    if (r.utf8 && (b >= 0x80 || (b >= 0x20 && b < 0x7F && may_join(t, len, *i)))) {
        uint32_t cp;
        int n = b >= 0x80 ? utf8_decode(t + *i, len - *i, &cp) : 1;
        if (n == 0) {
            // an invalid byte counts as the redisplay shows it, whatever the rule
            ++*i;
            return display_byte(Rules{r.tab, r.high, r.utf8, r.rule == COL_PLAIN ? COL_DOT : r.rule}, col, b);
        }
        int k = cluster_len(t, len, *i);
        int cells;
        if (k == n && b >= 0x80 && cp_is_active(cp)) {
            char ph[12];
            cells = cp_placeholder(cp, ph);
        } else {
            cells = cluster_cells(t + *i, k);
        }
        *i += k;
        if (r.rule == COL_DISPLAY && col >= COLUMN_CAP) return col;
        return col + cells;
    }
    ++*i;
    return r.rule == COL_PLAIN ? plain_byte(r, col, b) : display_byte(r, col, b);
}

// Walks lp from place p while the offset is below off and the column below
// col; with e, every STEP bytes a place is remembered. p ends where the
// walk stopped.
void walk(const Rules& r, const TextLine* lp, ColumnPoint& p, int32_t off, int64_t col, ColumnLine* e) {
    const unsigned char* t = lp->text();
    const int len = lp->used_len;
    if (off > len) off = len;
    int i = p.off;
    int64_t c = p.col;
    int32_t next_mark = e ? e->points.back().off + COLUMN_STEP : INT32_MAX;
    const bool capped = r.rule == COL_DISPLAY;
    while (i < off && c < col) {
        if (i >= next_mark) {
            e->points.push_back(ColumnPoint{i, c});
            next_mark = i + COLUMN_STEP;
        }
        // a run of printable ASCII bytes, one column each
        int stop = off < next_mark ? off : next_mark;
#if defined(__SSE2__)
        if (!capped || c + (stop - i) < COLUMN_CAP) {
            const __m128i below = _mm_set1_epi8(0x20 - 1), above = _mm_set1_epi8(0x7F);
            while (stop - i >= 16 && col - c > 16) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
                // signed compares: bytes from 0x80 on are below 0x20
                __m128i ok = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
                if (_mm_movemask_epi8(ok) != 0xFFFF) break;
                if (r.utf8 && may_join(t, len, i + 15)) break;
                i += 16;
                c += 16;
            }
        }
#endif
        while (i < stop && t[i] >= 0x20 && t[i] < 0x7F && c < col && !(r.utf8 && may_join(t, len, i))) {
            c = capped && c >= COLUMN_CAP ? c : c + 1;
            ++i;
        }
        if (i < stop && c < col) c = step(r, c, t, len, &i);
    }
    p = ColumnPoint{i, c};
}

ColumnCacheState& cache() { return ed->colcache; }

void free_slot(ColumnLine& s) {
    if (!s.line) return;
    s.line = nullptr;
    std::vector<ColumnPoint>().swap(s.points);
    --cache().in_use;
}

// The entry of lp under rule, made when lp is long enough; null otherwise.
ColumnLine* entry(const TextLine* lp, ColumnRule rule) {
    ColumnCacheState& C = cache();
    const bool utf8 = utf8_on();
    if (C.hardtab != ed->set.hardtab || C.disphigh != ed->set.disphigh || C.utf8 != utf8 ||
        C.zwjjoin != ed->set.zwjjoin) {
        colcache_clear();
        C.hardtab = ed->set.hardtab;
        C.disphigh = ed->set.disphigh;
        C.zwjjoin = ed->set.zwjjoin;
        C.utf8 = utf8;
    }
    ++C.clock;
    ColumnLine* victim = nullptr;
    for (ColumnLine& s : C.slots) {
        if (s.line == lp && s.rule == rule) {
            s.used = C.clock;
            return &s;
        }
        if (!victim || (victim->line && (!s.line || s.used < victim->used))) victim = &s;
    }
    if (lp->used_len < COLUMN_STEP) return nullptr;
    free_slot(*victim);
    victim->line = lp;
    victim->rule = rule;
    victim->used = C.clock;
    victim->points.assign(1, ColumnPoint{0, 0});
    victim->recent = ColumnPoint{0, 0};
    ++C.in_use;
    return victim;
}

// The last remembered place of e at or before offset off.
ColumnPoint place_before_offset(const ColumnLine& e, int32_t off) {
    auto it = std::upper_bound(e.points.begin(), e.points.end(), off,
                               [](int32_t o, const ColumnPoint& p) { return o < p.off; });
    ColumnPoint p = *(it - 1);
    if (e.recent.off <= off && e.recent.off > p.off) p = e.recent;
    return p;
}

// The last remembered place of e whose column is below col.
ColumnPoint place_below_column(const ColumnLine& e, int64_t col) {
    auto it = std::lower_bound(e.points.begin(), e.points.end(), col,
                               [](const ColumnPoint& p, int64_t c) { return p.col < c; });
    ColumnPoint p = it == e.points.begin() ? e.points.front() : *(it - 1);
    if (e.recent.col < col && e.recent.off > p.off) p = e.recent;
    return p;
}

}  // namespace

int64_t column_step(int64_t col, const unsigned char* t, int len, int* i, ColumnRule rule) {
    return step(current_rules(rule), col, t, len, i);
}

int64_t line_column_walk(const TextLine* lp, int off, ColumnRule rule) {
    if (!lp) return 0;
    ColumnPoint p{0, 0};
    walk(current_rules(rule), lp, p, off, INT64_MAX, nullptr);
    return p.col;
}

int64_t line_column(const TextLine* lp, int off, ColumnRule rule) {
    if (!lp) return 0;
    if (off > lp->used_len) off = lp->used_len;
    if (off <= 0) return 0;
    ColumnLine* e = lp->used_len >= COLUMN_STEP ? entry(lp, rule) : nullptr;
    if (!e) return line_column_walk(lp, off, rule);
    const Rules r = current_rules(rule);
    ColumnPoint p = place_before_offset(*e, off);
    // past the last remembered place the walk leaves places behind it
    bool extend = p.off >= e->points.back().off;
    walk(r, lp, p, off, INT64_MAX, extend ? e : nullptr);
    e->recent = p;
    return p.col;
}

ColumnPoint column_point_below(const TextLine* lp, int64_t col, ColumnRule rule) {
    if (!lp || col <= 0 || lp->used_len < COLUMN_STEP) return ColumnPoint{0, 0};
    ColumnLine* e = entry(lp, rule);
    if (!e) return ColumnPoint{0, 0};
    ColumnPoint last = e->points.back();
    ColumnPoint far = e->recent.off > last.off ? e->recent : last;
    if (far.col < col && far.off < lp->used_len) {
        // not walked that far yet: walk on, leaving places behind
        ColumnPoint p = last;
        walk(current_rules(rule), lp, p, lp->used_len, col, e);
        if (p.off > e->recent.off) e->recent = p;
    }
    return place_below_column(*e, col);
}

void colcache_prime(const TextLine* lp, ColumnRule rule) {
    ColumnLine* e = lp ? entry(lp, rule) : nullptr;
    if (!e) return;
    ColumnPoint p = e->points.back();
    walk(current_rules(rule), lp, p, lp->used_len, INT64_MAX, e);
    e->recent = p;
}

void colcache_edit(const TextLine* was, const TextLine* now, int32_t off) {
    if (!ed || cache().in_use == 0) return;
    ColumnCacheState& C = cache();
    if (now != was) colcache_forget(now);
    int32_t keep = off - REACH;   // the last offset whose place holds
    for (ColumnLine& s : C.slots) {
        if (s.line != was) continue;
        if (now->used_len < COLUMN_STEP) {
            // short lines are walked: only long ones are remembered
            free_slot(s);
            continue;
        }
        s.line = now;
        auto it = std::upper_bound(s.points.begin() + 1, s.points.end(), keep,
                                   [](int32_t o, const ColumnPoint& p) { return o < p.off; });
        s.points.erase(it, s.points.end());
        if (s.recent.off > keep) s.recent = ColumnPoint{0, 0};
    }
}

void colcache_forget(const TextLine* lp) {
    // every remembered line is a long one: a short one needs no search
    if (!ed || cache().in_use == 0 || lp->used_len < COLUMN_STEP) return;
    ColumnCacheState& C = cache();
    for (ColumnLine& s : C.slots)
        if (s.line == lp) free_slot(s);
}

void colcache_clear() {
    for (ColumnLine& s : cache().slots) free_slot(s);
    cache().in_use = 0;
}
