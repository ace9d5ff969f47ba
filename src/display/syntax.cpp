// Colouring: the languages and their rules, the colouring of one line from
// the state at its start, and the states each buffer remembers.
#include "display/syntax.h"

#include <fnmatch.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/editor.h"
#include "display/interrupt.h"
#include "display/redisplay.h"
#include "display/synpattern.h"
#include "terminal/terminal.h"
#include "text/linenum.h"

struct Region {
    int cls = SC_NONE;
    SynPattern start;
    std::string end_src;
    SynPattern end;     // with \1 taking nothing; the word's own ends below
    int escape = -1;
    bool end_at_eol = false;   // the end is "$" alone
};

struct Rule {
    int cls = SC_NONE;
    int region = -1;   // the region it starts, or -1 for a pattern
    SynPattern pat;
};

struct KeywordSlot {
    uint32_t hash = 0;
    int32_t off = -1;   // in the pool; -1 for an empty slot
    int16_t len = 0;
    int16_t cls = SC_NONE;
};

struct Language {
    std::string name;
    std::vector<std::string> files;
    std::vector<SynPattern> first_lines;
    std::vector<std::pair<std::string, int>> words;   // as given
    std::vector<Rule> rules;
    std::vector<Region> regions;
    int32_t modes = 0;
    // made when a buffer first chooses the language
    bool prepared = false;
    std::vector<KeywordSlot> kw;
    std::string kw_pool;
    // What the rules ask of each byte, in one place (a line's bytes touch
    // few cache lines): bits, BYTE_WORD for a word byte and bit k for the
    // keywords of k bytes that begin with it (bit 31: of 31 and more), so
    // that most words are found no keyword without the table; and the rules
    // that may start with it at a line's start (at[0]) and past it (at[1]),
    // as the index of their set in rule_masks (0: none).
    struct ByteInfo {
        uint32_t bits;
        uint16_t at[2];
    };
    ByteInfo bytes[256] = {};
    // the sets of rules starting with a byte, a bit a rule; with more than
    // 64 rules, all bits for a byte any of them may start with
    uint64_t rule_masks[2 * 256 + 1] = {};
    bool many_rules = false;
    bool word_regions = false;   // a region's end takes the word its start took
    bool region_byte[256] = {};                  // bytes a region may start with
    // the words regions took at their starts, and the ends made with them
    std::vector<std::string> taken;
    std::unordered_map<std::string, uint32_t> taken_ids;
    std::unordered_map<uint64_t, SynPattern> word_ends;
};

namespace {

struct StateMark {
    const TextLine* line;
    uint32_t state;
};

struct BufferSyntax {
    Language* lang = nullptr;
    std::map<int32_t, StateMark> marks;   // by line number
    int32_t forget_from = INT32_MAX;      // marks from this line on are stale
    // the line asked for last, a mark off the steps (line null: none)
    StateMark last{nullptr, 0};
    int32_t last_n = 0;

    void forget() {
        marks.clear();
        forget_from = INT32_MAX;
        last.line = nullptr;
    }
    // Forgets the marks from line n on.
    void forget_from_line(int32_t n) {
        marks.erase(marks.lower_bound(n), marks.end());
        if (last.line && last_n >= n) last.line = nullptr;
    }
};

}  // namespace

namespace {

// A place of a line the rules were tried from (outside every region): the
// budget then, and the last byte what was done before it looked at
// (READ_END: it looked at the line's end).
struct LineTop {
    int32_t pos;
    int32_t budget;   // a line's budget fits: 256 x (SYNTAX_LIMIT + 64) at most
    int32_t reach;
};
constexpr int READ_END = INT_MAX;

// The colouring of one line, kept so that the line coloured again after an
// edit runs the rules only about the change.
struct LineMemo {
    bool valid = false;
    const Language* lang = nullptr;
    uint64_t gen = 0;
    uint32_t start = 0, end = 0;   // the states before and after it
    std::string text;
    std::vector<uint16_t> attr;
    std::vector<LineTop> tops;
    long budget_end = 0;
};

}  // namespace

struct SyntaxRegistry {
    std::vector<std::unique_ptr<Language>> langs;
    Language* defining = nullptr;
    int colour[SC_COUNT];
    bool on = false;
    std::unordered_map<const Buffer*, BufferSyntax> bufs;
    // the entry found last (a node of bufs: it stays put as others come)
    const Buffer* last_bp = nullptr;
    BufferSyntax* last_entry = nullptr;
    // bp's entry, made when it has none
    BufferSyntax& entry(const Buffer* bp) {
        if (bp != last_bp || !last_entry) {
            last_entry = &bufs[bp];
            last_bp = bp;
        }
        return *last_entry;
    }
    void erase(const Buffer* bp) {
        bufs.erase(bp);
        if (bp == last_bp) last_entry = nullptr;
    }
    // bumped as rules or colours change: a kept colouring made before is
    // of no use
    uint64_t gen = 1;
    LineMemo memo;
    std::vector<LineTop> next_tops;   // the places of the colouring being made
};

namespace {

const char* const class_names[SC_COUNT] = {
    "none",   "comment",  "string",   "keyword", "type",    "number",  "preprocessor", "function",
    "error",  "constant", "variable", "special", "heading", "emphasis", "added",       "removed",
};

// The colours a class starts with (palette numbers; -1: the text's own).
const int default_colours[SC_COUNT] = {
    -1, 6 /*cyan*/, 2 /*green*/, 3 /*yellow*/, 10 /*lgreen*/, 5 /*magenta*/, 13 /*lmagenta*/, 12 /*lblue*/,
    9 /*lred*/, 5 /*magenta*/, 14 /*lcyan*/, 11 /*lyellow*/, 11 /*lyellow*/, 14 /*lcyan*/, 2 /*green*/, 1 /*red*/,
};

SyntaxRegistry& reg() {
    if (!ed->disp.syntax) {
        auto* r = new SyntaxRegistry;
        for (int i = 0; i < SC_COUNT; ++i) r->colour[i] = default_colours[i];
        r->on = ed->term && ed->term->has_colours();
        ed->disp.syntax = r;
    }
    return *ed->disp.syntax;
}

constexpr uint32_t BYTE_WORD = 1;
// A keyword's length as a bit of Language::ByteInfo::bits.
uint32_t length_bit(int n) { return uint32_t(1) << (n < 31 ? n : 31); }

uint32_t word_hash(const unsigned char* s, int n) {
    uint32_t h = 2166136261u;
    for (int i = 0; i < n; ++i) h = (h ^ s[i]) * 16777619u;
    return h;
}

void prepare(Language* L) {
    if (L->prepared) return;
    L->prepared = true;
    size_t size = 16;
    while (size < L->words.size() * 2) size *= 2;
    L->kw.assign(size, KeywordSlot{});
    L->kw_pool.clear();
    for (unsigned c = 0; c < 256; ++c) L->bytes[c] = {syn_word_byte((unsigned char)c) ? BYTE_WORD : 0, {0, 0}};
    for (const auto& [w, cls] : L->words) {
        auto* s = reinterpret_cast<const unsigned char*>(w.data());
        L->bytes[s[0]].bits |= length_bit((int)w.size());
        uint32_t h = word_hash(s, (int)w.size());
        size_t k = h & (size - 1);
        for (;; k = (k + 1) & (size - 1)) {
            KeywordSlot& e = L->kw[k];
            if (e.off < 0) {
                e = {h, (int32_t)L->kw_pool.size(), (int16_t)w.size(), (int16_t)cls};
                L->kw_pool += w;
                break;
            }
            // a word given twice keeps its last class
            if (e.hash == h && e.len == (int16_t)w.size() && !std::memcmp(L->kw_pool.data() + e.off, w.data(), w.size())) {
                e.cls = (int16_t)cls;
                break;
            }
        }
    }
    uint64_t rule_at[2][256] = {};
    for (bool& b : L->region_byte) b = false;
    L->many_rules = L->rules.size() > 64;
    L->word_regions = false;
    for (const Region& g : L->regions)
        if (g.end.has_word_ref) L->word_regions = true;
    for (size_t k = 0; k < L->rules.size(); ++k) {
        const Rule& r = L->rules[k];
        uint64_t bit = L->many_rules ? ~uint64_t(0) : uint64_t(1) << k;
        for (unsigned c = 0; c < 256; ++c) {
            if (r.pat.can_start_at((unsigned char)c, 0)) rule_at[0][c] |= bit;
            if (r.pat.can_start_at((unsigned char)c, 1)) rule_at[1][c] |= bit;
            if (r.region >= 0 && r.pat.can_start((unsigned char)c)) L->region_byte[c] = true;
        }
    }
    // each set of rules once (at most one a byte and place: the array holds them)
    int sets = 1;
    for (int a = 0; a < 2; ++a)
        for (unsigned c = 0; c < 256; ++c) {
            uint64_t m = rule_at[a][c];
            int k = 0;
            if (m) {
                k = 1;
                while (k < sets && L->rule_masks[k] != m) ++k;
                if (k == sets) L->rule_masks[sets++] = m;
            }
            L->bytes[c].at[a] = (uint16_t)k;
        }
}

int keyword_class(const Language* L, const unsigned char* s, int n) {
    if (n > 255 || !(L->bytes[s[0]].bits & length_bit(n))) return SC_NONE;
    uint32_t h = word_hash(s, n);
    size_t mask = L->kw.size() - 1;
    for (size_t k = h & mask;; k = (k + 1) & mask) {
        const KeywordSlot& e = L->kw[k];
        if (e.off < 0) return SC_NONE;
        if (e.hash == h && e.len == n && !std::memcmp(L->kw_pool.data() + e.off, s, (size_t)n)) return e.cls;
    }
}

// Region r's end for the word numbered w, when it takes one (made at the
// first need). Apart from the rest: few regions take a word, and the
// colouring's own code stays the fewer cache lines.
[[gnu::cold, gnu::noinline]] const SynPattern& region_word_end(Language* L, int r, uint32_t w) {
    Region& g = L->regions[(size_t)r];
    uint64_t key = (uint64_t)(uint32_t)r << 32 | w;
    auto it = L->word_ends.find(key);
    if (it != L->word_ends.end()) return it->second;
    if (L->word_ends.size() > 256) L->word_ends.clear();
    SynPattern p;
    std::string err;
    std::string word = w < L->taken.size() ? L->taken[w] : std::string();
    if (!syn_compile(syn_with_word(g.end_src, word), &p, &err)) p = g.end;
    return L->word_ends.emplace(key, std::move(p)).first->second;
}

// Region r's end for the word numbered w (its own pattern when the end
// takes no word).
const SynPattern& region_end(Language* L, int r, uint32_t w) {
    const Region& g = L->regions[(size_t)r];
    return g.end.has_word_ref ? region_word_end(L, r, w) : g.end;
}

// (apart from the rest, as region_word_end)
[[gnu::cold, gnu::noinline]] uint32_t take_word(Language* L, const std::string& w) {
    auto it = L->taken_ids.find(w);
    if (it != L->taken_ids.end()) return it->second;
    // the state holds 24 bits of it; past that the words start again
    if (L->taken.size() >= (1u << 24) - 1) {
        L->taken.clear();
        L->taken_ids.clear();
        L->word_ends.clear();
    }
    uint32_t id = (uint32_t)L->taken.size();
    L->taken.push_back(w);
    L->taken_ids.emplace(w, id);
    return id;
}

struct LineRun {
    Language* L;
    const unsigned char* t;
    int len;     // the line's bytes
    int n;       // those coloured
    uint16_t* attr;
    long budget;
    const int* colour;   // of each class
    int reach = -1;      // the last byte looked at so far
    std::vector<LineTop>* keep = nullptr;   // the places tried from, when kept
    const LineMemo* old = nullptr;   // a colouring of the line before an edit
    int sync_from = INT_MAX;         // from here on the old one's places hold again
    int delta = 0;                   // how much longer the line is than the old one
    size_t old_top = 0;

    void saw(int r) {
        if (r > reach) reach = r;
    }
    // What syn_match looked at, on a text of n bytes.
    void saw_match(int r) { saw(r >= n ? READ_END : r); }

    void paint(int a, int b, int cls) {
        if (!attr || cls == SC_NONE) return;
        int c = colour[cls];
        if (c < 0) return;
        if (b > n) b = n;
        for (int k = a < 0 ? 0 : a; k < b; ++k) attr[k] = (uint16_t)(ATTR_FG | c);
    }

    // Inside region r from i; the state after the line, *i where it ended.
    uint32_t in_region(int r, uint32_t w, int* ip) {
        const Region& g = L->regions[(size_t)r];
        const SynPattern& end = region_end(L, r, w);
        int i = *ip;
        uint32_t state = (uint32_t)(r + 1) | (w << 8);
        while (i <= n) {
            if (i < n && g.escape >= 0 && t[i] == g.escape) {
                paint(i, i + 2, g.cls);
                i += 2;
                if (i >= n) {
                    *ip = n;
                    saw(READ_END);
                    return state;   // an escaped line end: the region goes on
                }
                saw(i);
                continue;
            }
            if (g.end_at_eol) {
                // nothing but the line's end ends it
                paint(i, n, g.cls);
                *ip = n;
                saw(READ_END);
                return 0;
            }
            if (i == n || (i == 0 ? end.can_start_at(t[i], i) : end.can_start_inside(t[i]))) {
                int mk, far;
                int m = syn_match(end, t, n, n == len, i, &mk, &budget, &far);
                saw_match(far);
                if (m >= 0) {
                    paint(i, m, g.cls);
                    *ip = m;
                    return 0;
                }
            }
            if (i >= n) break;
            // on to the next byte that may end the region or escape
            int j = i + 1;
            while (j < n && t[j] != g.escape && !end.can_start_inside(t[j])) ++j;
            saw(j);
            paint(i, j, g.cls);
            i = j;
        }
        *ip = n;
        saw(READ_END);
        if (n < len) {
            // cut at the limit: an end at the line's end still counts
            int mk;
            if (syn_match(end, t, len, true, len, &mk, &budget) >= 0) return 0;
        }
        return state;
    }

    // The rules at i; true when one matched (*ip past it, *state set).
    bool try_rules(uint64_t may, int* ip, uint32_t* state, bool* entered, int* region, uint32_t* word) {
        int i = *ip;
        unsigned char c = t[i];
        for (size_t k = 0; may && k < L->rules.size(); ++k) {
            if (!L->many_rules) {
                // the next rule that may start here
                k = (size_t)__builtin_ctzll(may);
                may &= may - 1;
            }
            const Rule& r = L->rules[k];
            if (!r.pat.can_start_at(c, i)) continue;
            int mk, far;
            int m = syn_match(r.pat, t, n, n == len, i, &mk, &budget, &far);
            saw_match(far);
            if (m <= i) continue;
            if (r.region < 0) {
                paint(i, mk, r.cls);
                *ip = m;
                return true;
            }
            const Region& g = L->regions[(size_t)r.region];
            uint32_t w = 0;
            if (g.end.has_word_ref) {
                int a = i;
                while (a < m && !syn_word_byte(t[a])) ++a;
                int b = a;
                while (b < m && syn_word_byte(t[b])) ++b;
                if (a == b) continue;   // no word to end it with
                w = take_word(L, std::string(reinterpret_cast<const char*>(t + a), (size_t)(b - a)));
            }
            paint(i, m, g.cls);
            *ip = m;
            *entered = true;
            *region = r.region;
            *word = w;
            *state = (uint32_t)(r.region + 1) | (w << 8);
            return true;
        }
        return false;
    }

    uint32_t run(uint32_t state) {
        int i = 0;
        if (state) {
            int r = (int)(state & 0xFF) - 1;
            if (r < 0 || r >= (int)L->regions.size()) {
                state = 0;
            } else {
                state = in_region(r, state >> 8, &i);
                if (state) return state;
            }
        }
        return from(i, state);
    }

    // Takes the old colouring's places on from new place i, when it is one
    // of them and the rest holds: the budget left then, minus what the old
    // one spent from there, stays above nothing.
    bool take_old(int i) {
        int at = i - delta;
        while (old_top < old->tops.size() && old->tops[old_top].pos < at) ++old_top;
        if (old_top >= old->tops.size() || old->tops[old_top].pos != at) return false;
        long shift = budget - old->tops[old_top].budget;
        if (old->budget_end <= 0 || old->budget_end + shift <= 0) return false;
        std::memcpy(attr + i, old->attr.data() + (i - delta), sizeof *attr * (size_t)(n - i));
        size_t at0 = keep->size(), count = old->tops.size() - old_top;
        keep->resize(at0 + count);
        LineTop* to = keep->data() + at0;
        const LineTop* o = old->tops.data() + old_top;
        for (size_t k = 0; k < count; ++k) {
            int r = k == 0 ? reach : o[k].reach == READ_END ? READ_END : std::max(reach, o[k].reach + delta);
            to[k] = {o[k].pos + delta, (int32_t)(o[k].budget + shift), r};
        }
        budget = old->budget_end + shift;
        return true;
    }

    // The rules from place i on, outside every region.
    uint32_t from(int i, uint32_t state) {
        const Language::ByteInfo* info = L->bytes;
        auto word = [info](unsigned char b) { return info[b].bits & BYTE_WORD; };
        while (i < n && budget > 0) {
            if (keep) {
                if (i >= sync_from && take_old(i)) return old->end;
                keep->push_back({i, (int32_t)budget, reach});
            }
            unsigned char c = t[i];
            uint64_t may = L->rule_masks[info[c].at[i == 0 ? 0 : 1]];
            int word_end = -1;
            if (word(c) && (i == 0 || !word(t[i - 1]))) {
                int j = i + 1;
                while (j < n && word(t[j])) ++j;
                saw(j < n ? j : READ_END);
                int cls = keyword_class(L, t + i, j - i);
                if (cls != SC_NONE) {
                    paint(i, j, cls);
                    i = j;
                    continue;
                }
                word_end = j;
            }
            if (may) {
                bool entered = false;
                int r = -1;
                uint32_t w = 0;
                if (try_rules(may, &i, &state, &entered, &r, &w)) {
                    if (entered) {
                        state = in_region(r, w, &i);
                        if (state) return state;
                    }
                    continue;
                }
            }
            // no rule starts inside a word; past it, nor with the bytes
            // none may start with that begin no word
            // (what it looks at lies before the next place: it need not be
            // counted in reach)
            i = word_end > i ? word_end : i + 1;
            while (i < n && !word(t[i]) && !info[t[i]].at[1]) ++i;
        }
        return state;
    }
};

// Whether a line of n bytes surely leaves the state as it found it: outside
// every region, no byte of it may start one; inside one, none may start its
// end (which cannot end it on no byte). Only the state is asked of such a
// line, so it is not run.
bool state_kept(Language* L, const unsigned char* t, int n, uint32_t state) {
    if (!state) {
        for (int i = 0; i < n; ++i)
            if (L->region_byte[t[i]]) return false;
        return true;
    }
    int r = (int)(state & 0xFF) - 1;
    if (r < 0 || r >= (int)L->regions.size()) return false;
    const Region& g = L->regions[(size_t)r];
    if (g.end_at_eol) return false;
    const SynPattern& end = region_end(L, r, state >> 8);
    if (end.empty_ok) return false;
    for (int i = 0; i < n; ++i)
        if (end.can_start(t[i])) return false;
    return true;
}

uint32_t run_line(Language* L, const TextLine* lp, uint32_t state, uint16_t* attr, int* count) {
    prepare(L);
    int len = lp->used_len;
    int n = len < SYNTAX_LIMIT ? len : SYNTAX_LIMIT;
    if (attr)
        for (int k = 0; k < n; ++k) attr[k] = 0;
    if (count) *count = n;
    if (!attr && state_kept(L, lp->text(), n, state)) return state;
    LineRun run{L, lp->text(), len, n, attr, 256L * (n + 64), reg().colour};
    return run.run(state);
}

// How many bytes a and b share at their starts (of at most n), and at
// their ends (a and b point past them), eight at a time.
int same_from_start(const unsigned char* a, const unsigned char* b, int n) {
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (x != y) return k + (std::endian::native == std::endian::little ? __builtin_ctzll(x ^ y) : __builtin_clzll(x ^ y)) / 8;
    }
    while (k < n && a[k] == b[k]) ++k;
    return k;
}

int same_from_end(const unsigned char* a, const unsigned char* b, int n) {
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t x, y;
        std::memcpy(&x, a - k - 8, 8);
        std::memcpy(&y, b - k - 8, 8);
        if (x != y) return k + (std::endian::native == std::endian::little ? __builtin_clzll(x ^ y) : __builtin_ctzll(x ^ y)) / 8;
    }
    while (k < n && a[-k - 1] == b[-k - 1]) ++k;
    return k;
}

// The same, the colouring kept for the next time; when the one kept is of
// this line before an edit (the same language, rules and state before it),
// the rules run only from the last place before the change that nothing
// before it looked past, up to the first place after it where the old
// colouring's places take on. Lines cut at the limit, and languages whose
// regions end with a word of their start, are coloured in full.
uint32_t run_line_kept(Language* L, const TextLine* lp, uint32_t state, uint16_t* attr, int* count) {
    SyntaxRegistry& R = reg();
    prepare(L);
    int n = lp->used_len;
    if (n >= SYNTAX_LIMIT || L->word_regions) {
        R.memo.valid = false;
        return run_line(L, lp, state, attr, count);
    }
    *count = n;
    const unsigned char* t = lp->text();
    LineMemo& old = R.memo;
    std::vector<LineTop>& next_tops = R.next_tops;
    next_tops.clear();
    LineRun run{L, t, n, n, attr, 256L * (n + 64), R.colour};
    run.keep = &next_tops;
    uint32_t end;
    int i = 0;
    if (old.valid && old.lang == L && old.gen == R.gen && old.start == state) {
        auto on = (int)old.text.size();
        auto* o = reinterpret_cast<const unsigned char*>(old.text.data());
        int most = std::min(n, on);
        int p = same_from_start(o, t, most);
        int s = same_from_end(o + on, t + n, most - p);
        long shift = run.budget - 256L * (on + 64);
        // the last place before the change that nothing before looked past
        size_t k = old.tops.size();
        while (k > 0 && (old.tops[k - 1].pos > p || old.tops[k - 1].reach >= p)) --k;
        if (k > 0 && old.tops[k - 1].budget + shift > 0) {
            const LineTop& top = old.tops[k - 1];
            i = top.pos;
            std::memcpy(attr, old.attr.data(), sizeof *attr * (size_t)i);
            std::memset(attr + i, 0, sizeof *attr * (size_t)(n - i));
            next_tops.resize(k - 1);
            for (size_t a = 0; a + 1 < k; ++a) {
                next_tops[a] = old.tops[a];
                next_tops[a].budget += (int32_t)shift;
            }
            run.budget = top.budget + shift;
            run.reach = top.reach;
            run.old = &old;
            // the old places taken on lie past the change, after this one
            run.old_top = k;
            run.delta = n - on;
            // the old places hold again where what is done from them looks
            // at nothing before the bytes both share at their ends
            run.sync_from = n - s + 1;
        }
    }
    if (i == 0) {
        for (int a = 0; a < n; ++a) attr[a] = 0;
        end = run.run(state);
    } else {
        end = run.from(i, 0);
    }
    // the old one is done with: kept in its place (only the places are
    // made beside it)
    old.valid = true;
    old.lang = L;
    old.gen = R.gen;
    old.start = state;
    old.end = end;
    old.text.assign(reinterpret_cast<const char*>(t), (size_t)n);
    old.attr.assign(attr, attr + n);
    old.budget_end = run.budget;
    std::swap(old.tops, next_tops);
    return end;
}

BufferSyntax* buffer_entry(const Buffer* bp) {
    SyntaxRegistry* R = ed->disp.syntax;
    if (!R) return nullptr;
    if (bp == R->last_bp && R->last_entry) return R->last_entry;
    auto it = R->bufs.find(bp);
    if (it == R->bufs.end()) return nullptr;
    R->last_bp = bp;
    R->last_entry = &it->second;
    return R->last_entry;
}

void redraw_windows_of(const Buffer* bp) {
    for (Window* w = ed->window_list; w; w = w->win_next)
        if (w->buffer == bp) w->win_flags |= W_FULL | W_MODELINE;
}

}  // namespace

// ---- classes ------------------------------------------------------------------------------

int syntax_class_by_name(const char* name) {
    for (int i = 1; i < SC_COUNT; ++i)
        if (!strcasecmp(name, class_names[i])) return i;
    return SC_NONE;
}

const char* syntax_class_name(int cls) { return cls >= 0 && cls < SC_COUNT ? class_names[cls] : ""; }

int syntax_class_colour(int cls) { return cls > 0 && cls < SC_COUNT ? reg().colour[cls] : -1; }

void syntax_set_class_colour(int cls, int colour) {
    if (cls <= 0 || cls >= SC_COUNT) return;
    reg().colour[cls] = colour < 0 || colour > 15 ? -1 : colour;
    ++reg().gen;
    mark_all_windows();
}

// ---- writing rules ----------------------------------------------------------------------

bool syntax_begin_language(const char* name, std::string* error) {
    if (!*name) {
        *error = "No language name";
        return false;
    }
    SyntaxRegistry& R = reg();
    ++R.gen;
    Language* L = syntax_find(name);
    if (L) {
        // written anew: the buffers in it keep it, with no old states
        *L = Language{};
        for (auto& [bp, b] : R.bufs)
            if (b.lang == L) {
                b.forget();
                redraw_windows_of(bp);
            }
    } else {
        R.langs.push_back(std::make_unique<Language>());
        L = R.langs.back().get();
    }
    L->name = name;
    R.defining = L;
    return true;
}

static Language* defining(std::string* error) {
    Language* L = reg().defining;
    if (!L) *error = "No language is being defined (define-language first)";
    return L;
}

static bool compile_rule(const char* src, SynPattern* p, bool word_ok, std::string* error) {
    std::string why;
    if (!syn_compile(src, p, &why)) {
        *error = "Bad pattern \"" + std::string(src) + "\": " + why;
        return false;
    }
    if (p->has_word_ref && !word_ok) {
        *error = "Bad pattern \"" + std::string(src) + "\": \\1 belongs in a region's end";
        return false;
    }
    return true;
}

// The next word of a list parted by blanks: *p moves past it, *e to its
// end; false at the list's end.
static bool next_word(const char** p, const char** e) {
    while (**p == ' ' || **p == '\t') ++*p;
    const char* q = *p;
    while (*q && *q != ' ' && *q != '\t') ++q;
    *e = q;
    return q > *p;
}

bool syntax_add_files(const char* patterns, std::string* error) {
    Language* L = defining(error);
    if (!L) return false;
    bool any = false;
    for (const char *p = patterns, *e; next_word(&p, &e); p = e) {
        L->files.emplace_back(p, (size_t)(e - p));
        any = true;
    }
    if (!any) *error = "No file-name pattern";
    return any;
}

bool syntax_add_first_line(const char* pattern, std::string* error) {
    Language* L = defining(error);
    if (!L) return false;
    SynPattern p;
    if (!compile_rule(pattern, &p, false, error)) return false;
    L->first_lines.push_back(std::move(p));
    return true;
}

bool syntax_add_keywords(int cls, const char* words, std::string* error) {
    Language* L = defining(error);
    if (!L) return false;
    bool any = false;
    for (const char *p = words, *e; next_word(&p, &e); p = e) {
        for (const char* q = p; q < e; ++q)
            if (!syn_word_byte((unsigned char)*q)) {
                *error = "Not a word: \"" + std::string(p, (size_t)(e - p)) + "\"";
                return false;
            }
        if (e - p > 255) {
            *error = "A keyword longer than 255 bytes";
            return false;
        }
        L->words.emplace_back(std::string(p, (size_t)(e - p)), cls);
        any = true;
    }
    if (!any) *error = "No keywords";
    L->prepared = false;
    ++reg().gen;
    return any;
}

bool syntax_add_pattern(int cls, const char* pattern, std::string* error) {
    Language* L = defining(error);
    if (!L) return false;
    Rule r;
    r.cls = cls;
    if (!compile_rule(pattern, &r.pat, false, error)) return false;
    if (r.pat.empty_ok) {
        *error = "Bad pattern \"" + std::string(pattern) + "\": it matches nothing at all";
        return false;
    }
    L->rules.push_back(std::move(r));
    L->prepared = false;
    ++reg().gen;
    return true;
}

bool syntax_add_region(int cls, const char* start, const char* end, const char* escape, std::string* error) {
    Language* L = defining(error);
    if (!L) return false;
    if (!*end) {
        *error = "A region without an end";
        return false;
    }
    if (std::strlen(escape) > 1) {
        *error = "An escape is one character";
        return false;
    }
    if (L->regions.size() >= 255) {
        *error = "Too many regions";
        return false;
    }
    Region g;
    g.cls = cls;
    if (!compile_rule(start, &g.start, false, error)) return false;
    if (g.start.empty_ok) {
        *error = "Bad pattern \"" + std::string(start) + "\": a region's start must take a character";
        return false;
    }
    if (!compile_rule(end, &g.end, true, error)) return false;
    g.end_src = end;
    g.end_at_eol = !std::strcmp(end, "$");
    g.escape = *escape ? (unsigned char)*escape : -1;
    Rule r;
    r.cls = cls;
    r.region = (int)L->regions.size();
    r.pat = g.start;
    L->regions.push_back(std::move(g));
    L->rules.push_back(std::move(r));
    L->prepared = false;
    ++reg().gen;
    return true;
}

bool syntax_add_mode(int mode_bit, std::string* error) {
    Language* L = defining(error);
    if (!L) return false;
    L->modes |= mode_bit;
    return true;
}

void syntax_end_language() { reg().defining = nullptr; }

// ---- languages and buffers --------------------------------------------------------------

Language* syntax_find(const char* name) {
    for (auto& L : reg().langs)
        if (!strcasecmp(L->name.c_str(), name)) return L.get();
    return nullptr;
}

const char* language_name(const Language* L) { return L ? L->name.c_str() : ""; }

Language* buffer_language(const Buffer* bp) {
    BufferSyntax* b = buffer_entry(bp);
    return b ? b->lang : nullptr;
}

Language* buffer_colouring(const Buffer* bp) {
    if (!ed->disp.syntax || !ed->disp.syntax->on) return nullptr;
    return buffer_language(bp);
}

void set_buffer_language(Buffer* bp, Language* L) {
    SyntaxRegistry& R = reg();
    if (!L) {
        R.erase(bp);
    } else {
        BufferSyntax& b = R.entry(bp);
        b.lang = L;
        b.forget();
        prepare(L);
        bp->modes |= L->modes;
    }
    redraw_windows_of(bp);
}

Language* syntax_choose(const Buffer* bp) {
    SyntaxRegistry& R = reg();
    const char* path = bp->file_name;
    if (*path) {
        const char* base = std::strrchr(path, '/');
        base = base ? base + 1 : path;
        // the languages written last (a user's own) come first
        for (size_t k = R.langs.size(); k-- > 0;)
            for (const std::string& g : R.langs[k]->files)
                if (fnmatch(g.c_str(), std::strchr(g.c_str(), '/') ? path : base, 0) == 0) return R.langs[k].get();
    }
    const TextLine* first = bp->header->succ();
    if (first == bp->header) return nullptr;
    int len = first->used_len < SYNTAX_LIMIT ? first->used_len : SYNTAX_LIMIT;
    for (size_t k = R.langs.size(); k-- > 0;)
        for (const SynPattern& p : R.langs[k]->first_lines) {
            long budget = 256L * (len + 64);
            int mk;
            for (int i = 0; i <= len; ++i)
                if (syn_match(p, first->text(), len, len == first->used_len, i, &mk, &budget) >= 0)
                    return R.langs[k].get();
                else if (budget <= 0)
                    break;
        }
    return nullptr;
}

bool syntax_on() { return reg().on; }

void syntax_turn(bool on) {
    reg().on = on;
    mark_all_windows();
}

// ---- states -------------------------------------------------------------------------------

uint32_t syntax_colour_line(Language* L, const TextLine* lp, uint32_t state, uint16_t* attr, int* n, bool keep) {
    return keep ? run_line_kept(L, lp, state, attr, n) : run_line(L, lp, state, attr, n);
}

uint32_t syntax_next_state(Language* L, const TextLine* lp, uint32_t state) {
    return run_line(L, lp, state, nullptr, nullptr);
}

// Whether line n of bp, found walking back from lp (line `from`), is
// line `line`.
static bool is_line(const TextLine* hdr, const TextLine* lp, int32_t from, int32_t n, const TextLine* line) {
    const TextLine* p = lp;
    int32_t k = from;
    while (k > n && p->pred() != hdr) {
        p = p->pred();
        --k;
    }
    return k == n && p == line;
}

uint32_t syntax_state_at(Buffer* bp, Language* L, TextLine* lp) {
    BufferSyntax& B = reg().entry(bp);
    B.lang = L;
    if (B.forget_from != INT32_MAX) {
        B.forget_from_line(B.forget_from);
        B.forget_from = INT32_MAX;
    }
    TextLine* hdr = bp->header;
    if (lp == hdr || lp == hdr->succ()) return 0;
    int32_t n = line_number(bp, lp);
    if (B.last.line == lp && B.last_n == n) return B.last.state;
    int32_t look = ed->set.syntaxlook < 0 ? 0 : ed->set.syntaxlook;
    int32_t near = look > SYNTAX_STEP ? look : SYNTAX_STEP;
    const TextLine* from = nullptr;
    int32_t fn = n;
    uint32_t state = 0;
    // the line asked last, when it is above and nearer than any mark
    if (B.last.line && B.last_n < n && n - B.last_n <= near) {
        auto it = B.marks.upper_bound(n);
        if (it == B.marks.begin() || std::prev(it)->first < B.last_n) {
            if (is_line(hdr, lp, n, B.last_n, B.last.line)) {
                from = B.last.line;
                fn = B.last_n;
                state = B.last.state;
            } else {
                B.last.line = nullptr;
            }
        }
    }
    while (!from && !B.marks.empty()) {
        auto it = B.marks.upper_bound(n);
        if (it == B.marks.begin()) break;
        --it;
        if (n - it->first > near) break;
        if (is_line(hdr, lp, n, it->first, it->second.line)) {
            from = it->second.line;
            fn = it->first;
            state = it->second.state;
            break;
        }
        // a line it followed is gone: it and those after it are stale
        B.forget_from_line(it->first);
    }
    if (!from) {
        const TextLine* p = lp;
        for (int32_t k = 0; k < look && p->pred() != hdr; ++k) {
            p = p->pred();
            --fn;
        }
        from = p;
    }
    int32_t walked = 0;
    for (const TextLine* p = from; p != lp; p = p->succ(), ++fn) {
        if (fn % SYNTAX_STEP == 0) B.marks[fn] = {p, state};
        state = run_line(L, p, state, nullptr, nullptr);
        if (++walked % 256 == 0 && long_run_interrupted()) return 0;
    }
    if (n % SYNTAX_STEP == 0) B.marks[n] = {lp, state};
    B.last = {lp, state};
    B.last_n = n;
    return state;
}

void syntax_note_change(Buffer* bp, const TextLine* lp, bool gone) {
    BufferSyntax* b = buffer_entry(bp);
    if (!b || (b->marks.empty() && !b->last.line)) return;
    int32_t n;
    if (!lnum_known(bp, lp, &n)) n = 0;
    if (!gone) ++n;
    if (n < b->forget_from) b->forget_from = n;
}

void syntax_forget_states(Buffer* bp) {
    if (BufferSyntax* b = buffer_entry(bp)) b->forget();
}

void syntax_forget_buffer(const Buffer* bp) {
    if (ed->disp.syntax) ed->disp.syntax->erase(bp);
}

void syntax_free_all() {
    delete ed->disp.syntax;
    ed->disp.syntax = nullptr;
}

size_t syntax_state_count(const Buffer* bp) {
    BufferSyntax* b = buffer_entry(bp);
    return b ? b->marks.size() : 0;
}
