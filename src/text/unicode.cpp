// The Unicode character database through utf8proc.
#include "text/unicode.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <utf8proc.h>

#include "core/editor.h"
#include "text/utf8.h"

namespace {

const utf8proc_property_t* prop(uint32_t cp) { return utf8proc_get_property((utf8proc_int32_t)cp); }

// The code point at off: its byte count, 1 for an ASCII byte, 0 for a byte
// of no valid sequence.
inline int decode_at(const unsigned char* t, int len, int off, uint32_t* cp) {
    if (t[off] < 0x80) {
        *cp = t[off];
        return 1;
    }
    return utf8_decode(t + off, len - off, cp);
}

// A code point that never joins a cluster nor takes one: controls and the
// active code points.
inline bool stands_alone(uint32_t cp) { return cp < 0x20 || cp == 0x7F || cp_is_active(cp); }

// The break between b and c holds whatever comes before b: the rules that
// look further back (emoji sequences, flags) are not involved.
bool certain_break(uint32_t b, uint32_t c) {
    if (stands_alone(b) || stands_alone(c)) return true;
    switch (prop(c)->boundclass) {
    case UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR:
    case UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC:
    case UTF8PROC_BOUNDCLASS_E_BASE:
    case UTF8PROC_BOUNDCLASS_E_BASE_GAZ:
    case UTF8PROC_BOUNDCLASS_GLUE_AFTER_ZWJ:
    case UTF8PROC_BOUNDCLASS_E_MODIFIER:
    case UTF8PROC_BOUNDCLASS_E_ZWG:
        return false;
    default:
        return utf8proc_grapheme_break((utf8proc_int32_t)b, (utf8proc_int32_t)c);
    }
}

bool is_pictographic(uint32_t cp) {
    switch (prop(cp)->boundclass) {
    case UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC:
    case UTF8PROC_BOUNDCLASS_E_BASE:
    case UTF8PROC_BOUNDCLASS_E_BASE_GAZ:
    case UTF8PROC_BOUNDCLASS_GLUE_AFTER_ZWJ:
    case UTF8PROC_BOUNDCLASS_E_ZWG:
        return true;
    default:
        return false;
    }
}

}  // namespace

const char* unicode_version() { return utf8proc_unicode_version(); }

int cp_width(uint32_t cp) {
    int w = utf8proc_charwidth((utf8proc_int32_t)cp);
    return w < 0 ? 0 : (w > 2 ? 2 : w);
}

bool cp_is_active(uint32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
    if (cp < 0xA0) return false;
    // the bidirectional controls: embeddings, overrides, isolates, marks
    if (cp == 0x061C || cp == 0x200E || cp == 0x200F) return true;
    if (cp >= 0x202A && cp <= 0x202E) return true;
    if (cp >= 0x2066 && cp <= 0x2069) return true;
    if (cp > 0x10FFFF) return true;
    switch (prop(cp)->category) {
    case UTF8PROC_CATEGORY_CN:   // unassigned, and the noncharacters
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
        return true;
    default:
        return false;
    }
}

int cp_placeholder(uint32_t cp, char* out) { return std::snprintf(out, 12, "<U+%04X>", (unsigned)(cp & 0x1FFFFF)); }

int byte_placeholder(unsigned char b, char* out) { return std::snprintf(out, 5, "<%02x>", b); }

int cluster_len(const unsigned char* t, int len, int off) {
    if (off >= len) return 0;
    // printable ASCII followed by ASCII: the common case at once
    if (t[off] >= 0x20 && t[off] < 0x7F && (off + 1 >= len || t[off + 1] < 0x80)) return 1;
    if (!utf8_on()) return 1;
    uint32_t prev;
    int n = decode_at(t, len, off, &prev);
    if (n == 0) return 1;
    if (stands_alone(prev)) return n;
    utf8proc_int32_t state = 0;
    int i = off + n;
    for (int count = 1; i < len && count < CLUSTER_MAX_CPS; ++count) {
        uint32_t c;
        int m = decode_at(t, len, i, &c);
        if (m == 0 || stands_alone(c)) break;
        if (utf8proc_grapheme_break_stateful((utf8proc_int32_t)prev, (utf8proc_int32_t)c, &state)) break;
        prev = c;
        i += m;
    }
    return i - off;
}

int cluster_start_before(const unsigned char* t, int len, int off) {
    if (off <= 0) return 0;
    if (off > len) off = len;
    if (!utf8_on()) return off - 1;
    // an ASCII byte after another (or first) is a cluster of its own
    if (t[off - 1] < 0x80 && (off == 1 || t[off - 2] < 0x80)) return off - 1;
    // back to a place where a cluster surely starts, then forward over
    // clusters to the one that holds the byte before off
    int anchor = off - 1;
    for (int k = 1; k <= 3 && anchor - k >= 0; ++k) {
        // the lead byte of a sequence that holds the byte before off
        if ((t[off - 1 - k + 1] & 0xC0) != 0x80) break;
        uint32_t cp;
        int n = utf8_decode(t + off - 1 - k, len - (off - 1 - k), &cp);
        if (n > k) {
            anchor = off - 1 - k;
            break;
        }
    }
    for (int steps = 0; anchor > 0 && steps < 4 * CLUSTER_MAX_CPS; ++steps) {
        int before = char_start_before(t, len, anchor);
        uint32_t b, c;
        int nb = decode_at(t, len, before, &b);
        int nc = decode_at(t, len, anchor, &c);
        if (nb == 0 || nc == 0 || before + nb != anchor || certain_break(b, c)) break;
        anchor = before;
    }
    int s = anchor;
    for (;;) {
        int n = cluster_len(t, len, s);
        if (n <= 0 || s + n >= off) return s;
        s += n;
    }
}

int cluster_cells(const unsigned char* s, int n) {
    uint32_t base;
    int k = decode_at(s, n, 0, &base);
    if (k == 0) return 1;
    int w = cp_width(base);
    if (k < n) {
        int bc = prop(base)->boundclass;
        if (bc == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR) {
            w = 2;   // a flag
        } else {
            // emoji joined by ZWJ: one wide glyph, or each part drawn
            int parts = w;
            bool joined = false;
            for (int i = k; i < n;) {
                uint32_t c;
                int m = decode_at(s, n, i, &c);
                if (m == 0) break;
                i += m;
                if (c != 0x200D || i >= n) continue;
                uint32_t next;
                int mn = decode_at(s, n, i, &next);
                if (mn == 0 || !is_pictographic(next)) continue;
                joined = true;
                parts += cp_width(next);
                i += mn;
            }
            if (joined) w = ed->set.zwjjoin ? (w > 2 ? w : 2) : parts;
        }
    }
    return w < 1 ? 1 : w;
}

bool cp_is_letter(uint32_t cp) {
    int c = prop(cp)->category;
    return (c >= UTF8PROC_CATEGORY_LU && c <= UTF8PROC_CATEGORY_ME);
}

bool cp_is_digit(uint32_t cp) { return prop(cp)->category == UTF8PROC_CATEGORY_ND; }

uint32_t cp_to_upper(uint32_t cp) { return (uint32_t)utf8proc_toupper((utf8proc_int32_t)cp); }
uint32_t cp_to_lower(uint32_t cp) { return (uint32_t)utf8proc_tolower((utf8proc_int32_t)cp); }
uint32_t cp_to_title(uint32_t cp) { return (uint32_t)utf8proc_totitle((utf8proc_int32_t)cp); }
bool cp_has_upper(uint32_t cp) { return cp_to_upper(cp) != cp; }
bool cp_has_lower(uint32_t cp) { return cp_to_lower(cp) != cp; }

uint32_t cp_fold(uint32_t cp) {
    if (cp > 0x10FFFF) return cp;
    utf8proc_int32_t out[4];
    utf8proc_int32_t last = 0;
    utf8proc_ssize_t n = utf8proc_decompose_char((utf8proc_int32_t)cp, out, 4, UTF8PROC_CASEFOLD, &last);
    if (n == 1) return (uint32_t)out[0];
    return cp_to_lower(cp);
}

namespace {

// Every code point that folds to another, as (folding, code point) pairs in
// order: made once, from the planes that hold letters with case.
struct FoldPair {
    uint32_t fold, cp;
};

const std::vector<FoldPair>& fold_pairs() {
    static const std::vector<FoldPair> pairs = [] {
        std::vector<FoldPair> v;
        for (uint32_t cp = 0; cp < 0x20000; ++cp) {
            uint32_t f = cp_fold(cp);
            if (f != cp) v.push_back({f, cp});
        }
        std::sort(v.begin(), v.end(), [](const FoldPair& a, const FoldPair& b) {
            return a.fold != b.fold ? a.fold < b.fold : a.cp < b.cp;
        });
        return v;
    }();
    return pairs;
}

}  // namespace

int cp_fold_variants(uint32_t cp, uint32_t* out, int max) {
    uint32_t f = cp_fold(cp);
    uint32_t all[CP_FOLD_VARIANTS_MAX + 1];
    int n = 0;
    all[n++] = f;
    const std::vector<FoldPair>& v = fold_pairs();
    auto it = std::lower_bound(v.begin(), v.end(), f, [](const FoldPair& p, uint32_t x) { return p.fold < x; });
    for (; it != v.end() && it->fold == f && n < CP_FOLD_VARIANTS_MAX; ++it) all[n++] = it->cp;
    std::sort(all, all + n);
    int k = 0;
    for (int i = 0; i < n && k < max; ++i) out[k++] = all[i];
    return k;
}
