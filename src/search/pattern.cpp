// The pattern compiler, the replacement compiler and the skip tables.
#include "search/pattern.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "search/uchar.h"
#include "text/charclass.h"
#include "core/editor.h"
#include "core/report.h"
#include "text/mem.h"
#include "text/utf8.h"

namespace {

SearchState& S() { return ed->search; }

// Returns FALSE so that a caller can report and fail in one statement; build_reverse_list() relies
// on it converting to false.
int out_of_memory() {
    msg_write("%%Out of memory");
    return FALSE;
}

// Resets the element after freeing, so no stale pointer is left to be freed twice. The bitmap and
// ranges are shared between the two lists, hence the flag; str and table belong to each element
// alone.
void free_element(PatternElement& e, bool owns_bitmap) {
    mem_free(e.str);
    if (owns_bitmap) {
        mem_free(e.bitmap);
        mem_free(e.ranges);
    }
    mem_free(e.table);
    e = PatternElement{};
}

// Stops at PE_END, so a list must be terminated after every element added, even while it is still
// being built. Slot 0 is reset at the end, which leaves a valid empty list.
void free_list(PatternElement* list, bool owns_bitmaps) {
    for (int i = 0; i < NPAT && list[i].kind != PE_END; ++i) free_element(list[i], owns_bitmaps);
    list[0] = PatternElement{};
}

// Slot 0 is cleared without a free, since group_text() answers group 0 from match_text. With
// saved_groups at 0, every other group reads as "" until a match is saved again.
void free_match_texts() {
    SearchState& s = S();
    for (int i = 1; i < NGROUPS; ++i) {
        mem_free(s.group_text[i]);
        s.group_text[i] = nullptr;
    }
    mem_free(s.match_text);
    s.match_text = nullptr;
    s.group_text[0] = nullptr;
    s.saved_groups = 0;
}

// The map has one bit per byte value, 32 bytes in all: 'A' (65) is bit 1 of byte 8.
void set_bit(unsigned char* map, unsigned c) { map[c >> 3] |= (unsigned char)(1u << (c & 7)); }

// The compile in progress: the forward list grows at `count`.
struct Compiler {
    const unsigned char* pat;
    // Length of pat in bytes, not characters.
    int n;
    int count = 0;
    // Stack of the numbers of groups opened and not yet closed, innermost last; open_count is its
    // height.
    int open[NGROUPS];
    int open_count = 0;

    // Appends an element and terminates the list behind it, so clear_pattern() can free a
    // half-built list after a failure. Each element uses up at least one byte of the pattern, so a
    // pattern of at most NPAT - 1 bytes leaves room for the terminator.
    PatternElement& add(int16_t kind) {
        PatternElement& e = S().forward_list[count++];
        e = PatternElement{};
        e.kind = kind;
        S().forward_list[count] = PatternElement{};
        return e;
    }

    // The character at i of the pattern (one byte outside UTF-8 text): its
    // value into *ch, its length returned.
    int char_at(int i, int* ch) const { return uchar_at(pat, n, i, ch); }

    // Adds the characters lo..hi to a class: bytes and ASCII to its map,
    // code points past ASCII to ranges.
    static void add_range(unsigned char* map, std::vector<uint32_t>& ranges, int lo, int hi) {
        // Code points past ASCII cannot go in the map: its upper half is kept for stray bytes,
        // which are numbered from STRAY_CHAR up and stored here under their plain byte value.
        for (int c = lo; c <= hi && c < 0x80; ++c) set_bit(map, (unsigned)c);
        int a = std::max(lo, 0x80), b = std::min(hi, STRAY_CHAR - 1);
        if (a <= b) {
            ranges.push_back((uint32_t)a);
            ranges.push_back((uint32_t)b);
        }
        for (int c = std::max(lo, STRAY_CHAR); c <= hi; ++c) set_bit(map, (unsigned)(c - STRAY_CHAR));
    }

    // A class of UTF-8 text, its characters and ranges read as characters.
    // Returns the index after ']' or -1; the map is filled.
    int compile_uclass(int i, unsigned char* map, uint32_t** out, int32_t* nout) {
        std::vector<uint32_t> ranges;
        // '[' doubles as the mark that no character has come yet, so a '-' right after it is a
        // literal.
        int prev = '[';
        while (i < n && pat[i] != ']') {
            int c, len = char_at(i, &c);
            if (c == '-') {
                int next = 0, nlen = i + 1 < n ? char_at(i + 1, &next) : 0;
                // A '-' is a range only between two characters in ascending order. Otherwise it
                // stands for itself, as in "[-a]", "[a-]" and "[z-a]"; the last holds 'z', '-' and
                // 'a'.
                bool literal = prev == '[' || i + 1 >= n || pat[i + 1] == ']' || next < prev;
                if (!literal) {
                    // The low end was added when it was read, so the range starts one past it:
                    // "a-f" adds b to f here. prev becomes the high end, so "a-f-k" goes on from f
                    // up to k.
                    add_range(map, ranges, prev + 1, next);
                    prev = next;
                    i += 1 + nlen;
                    continue;
                }
                add_range(map, ranges, c, c);
                prev = c;
                i += len;
            } else if (c == '\\' && i + 1 < n) {
                int d, dlen = char_at(i + 1, &d);
                add_range(map, ranges, d, d);
                prev = d;
                i += 1 + dlen;
            } else if (c == '\\') {
                ++i;   // the string ends: the class is not ended
            } else {
                add_range(map, ranges, c, c);
                prev = c;
                i += len;
            }
        }
        // The pattern ran out before ']'. Nothing has been allocated yet, and compile_class()
        // makes the same test on i and reports it.
        if (i >= n) return i;
        *nout = (int32_t)(ranges.size() / 2);
        // i stands on the ']' here, not past it; compile_class() steps over it. A class of ASCII
        // and stray bytes alone needs no ranges, so *out stays null.
        if (ranges.empty()) return i;
        // The pairs move from the vector into a mem_get() block because the element keeps them, to
        // be released by free_element().
        auto* r = static_cast<uint32_t*>(mem_get(ranges.size() * sizeof(uint32_t)));
        if (!r) return -1;
        std::memcpy(r, ranges.data(), ranges.size() * sizeof(uint32_t));
        *out = r;
        return i;
    }

    // '[' was at i - 1. Returns the index after ']' or -1.
    int compile_class(int i) {
        // Until add() is reached the map belongs to this function, so each early return has to
        // free it.
        auto* map = static_cast<unsigned char*>(mem_get(32));
        if (!map) {
            out_of_memory();
            return -1;
        }
        std::memset(map, 0, 32);
        int16_t kind = PE_CLASS;
        if (i < n && pat[i] == '^') {
            kind = PE_NOT_CLASS;
            ++i;
        }
        // A ']' in first place ends an empty class, which is refused, with or without '^'. To be a
        // member it must be escaped, as in "[\]]".
        if (i < n && pat[i] == ']') {
            mem_free(map);
            msg_write("%%No characters in character class");
            return -1;
        }
        uint32_t* ranges = nullptr;
        int32_t nranges = 0;
        if (utf8_on()) {
            i = compile_uclass(i, map, &ranges, &nranges);
            if (i < 0) {
                mem_free(map);
                out_of_memory();
                return -1;
            }
        }
        unsigned prev = '[';
        // The same rules as compile_uclass(), applied to single bytes. In UTF-8 text the class has
        // already been read and this loop does not run.
        while (!utf8_on() && i < n && pat[i] != ']') {
            unsigned c = pat[i];
            if (c == '-') {
                bool literal = prev == '[' || i + 1 >= n || pat[i + 1] == ']' || pat[i + 1] < prev;
                if (!literal) {
                    unsigned next = pat[i + 1];
                    for (unsigned b = prev + 1; b <= next; ++b) set_bit(map, b);
                    prev = next;
                    i += 2;
                    continue;
                }
                set_bit(map, c);
                prev = c;
                ++i;
            } else if (c == '\\' && i + 1 < n) {
                set_bit(map, pat[i + 1]);
                prev = pat[i + 1];
                i += 2;
            } else if (c == '\\') {
                ++i;   // the string ends: the class is not ended
            } else {
                set_bit(map, c);
                prev = c;
                ++i;
            }
        }
        if (i >= n) {
            mem_free(map);
            mem_free(ranges);
            msg_write("%%Character class not ended");
            return -1;
        }
        // From here the forward element owns the map and the ranges; build_reverse_list() copies
        // only the pointers.
        PatternElement& e = add(kind);
        e.bitmap = map;
        e.ranges = ranges;
        e.nranges = nranges;
        return i + 1;
    }

    // Tells whether a literal run must stop before j. Other escapes, such as "\.", are part of the
    // run. A '$' or '^' that is no anchor stops it too, and then opens the next run as a literal:
    // "a$b" gives the character 'a' and the string "$b".
    static bool ends_run(const unsigned char* p, int j, int n) {
        unsigned char c = p[j];
        if (c == '$' || c == '.' || c == '[' || c == '^' || c == '*' || c == '+' || c == '?') return true;
        if (c == '\\' && j + 1 < n) {
            unsigned char d = p[j + 1];
            return d == '(' || d == ')' || d == '<' || d == '>';
        }
        return false;
    }

    // A literal run whose first character is at `at` (after its escape, if
    // any); the run goes on after it. Returns the index after the run, -1 on
    // failure; *closable tells whether a closure may follow.
    int compile_run(int at, bool* closable) {
        unsigned char text[NPAT];
        int from[NPAT];    // where each character of the run began in the pattern
        int start[NPAT];   // and in text
        int len = 0, chars = 0;
        int first_len = at < n ? char_len(pat, n, at) : 1;
        // The first character is taken without asking ends_run(), so an escaped special character,
        // or one that has no special meaning where it stands, becomes a literal and the compile
        // always moves forward.
        std::memcpy(text, pat + at, (size_t)first_len);
        // Never read: a character is only given back when at least one other stays in the run.
        from[chars] = -1;
        start[chars++] = 0;
        len = first_len;
        int j = at + first_len;
        while (j < n && !ends_run(pat, j, n)) {
            int k = j;
            if (pat[k] == '\\') {
                S().pattern_is_magic = 1;
                if (k + 1 < n) ++k;   // the escaped character; a last backslash is itself
            }
            int clen = char_len(pat, n, k);
            // Keeps text within its buffer; what is left over simply starts another run.
            if (len + clen > NPAT - 1) break;
            // an escaped byte that would join a lone byte before it into a
            // character of the run's text begins a run of its own
            if (utf8_on() && len - start[chars - 1] == 1 && text[len - 1] >= 0x80 && (pat[k] & 0xC0) == 0x80) break;
            // j, not k, so that an escaped character is given back together with its backslash. In
            // "ab\.*" the next run must start at the backslash; starting at the '.' would compile
            // it as "any character".
            from[chars] = j;
            start[chars++] = len;
            std::memcpy(text + len, pat + k, (size_t)clen);
            len += clen;
            j = k + clen;
        }
        // For "abc*" the run stops at 3 with three characters. 'c' is given back, the string "ab"
        // is added and 2 is returned. run() then compiles 'c' by itself as a closable character,
        // and the '*' applies to it.
        if (j < n && chars >= 2 && (pat[j] == '*' || pat[j] == '+' || pat[j] == '?')) {
            // the closure takes only the last character: give it back
            --chars;
            j = from[chars];
            len = start[chars];
        }
        // A lone character is stored by its decoded value, so a closure repeats the whole
        // character even when it takes several bytes.
        if (chars == 1) {
            PatternElement& e = add(PE_CHAR);
            int ch;
            uchar_at(text, len, 0, &ch);
            e.value = ch;
            *closable = true;
            return j;
        }
        auto* str = static_cast<unsigned char*>(mem_get((size_t)len));
        if (!str) {
            out_of_memory();
            return -1;
        }
        std::memcpy(str, text, (size_t)len);
        PatternElement& e = add(PE_STRING);
        e.str = str;
        e.len = len;
        *closable = false;
        return j;
    }

    // Reads the pattern from left to right, one element per pass; closable says whether the
    // element just added may take a closure. "^a.*$" becomes line start, the character 'a', any
    // character with CL_STAR, line end. A failure leaves the partial list for compile_pattern() to
    // clear.
    bool run() {
        SearchState& s = S();
        bool closable = false;
        int i = 0;
        while (i < n) {
            unsigned char c = pat[i];
            // An anchor only as the very last byte; elsewhere '$' falls through to compile_run()
            // as a literal.
            if (c == '$' && i == n - 1) {
                add(PE_LINE_END);
                s.pattern_is_magic = 1;
                closable = false;
                ++i;
            } else if (c == '^' && i == 0) {
                add(PE_LINE_START);
                s.pattern_is_magic = 1;
                closable = false;
                ++i;
            } else if ((c == '*' || c == '+' || c == '?') && closable) {
                // The closure is a flag above the kind, which stays readable as kind & 0xFF.
                // closable is then cleared, so in "a**" the second '*' is a literal.
                s.forward_list[count - 1].kind |= c == '*' ? CL_STAR : c == '+' ? CL_PLUS : CL_QUESTION;
                s.pattern_is_magic = 1;
                closable = false;
                ++i;
            } else if (c == '.') {
                add(PE_ANY);
                s.pattern_is_magic = 1;
                closable = true;
                ++i;
            } else if (c == '[') {
                s.pattern_is_magic = 1;
                i = compile_class(i + 1);
                if (i < 0) return false;
                closable = true;
            } else if (c == '\\') {
                s.pattern_is_magic = 1;
                // A backslash with nothing after it is matched as itself.
                if (i + 1 >= n) {
                    i = compile_run(i, &closable);
                } else {
                    unsigned char d = pat[i + 1];
                    if (d == '(') {
                        // Nine is the limit because a replacement can only name \1 to \9.
                        if (s.group_count + 1 > 9) {
                            msg_write("%s", "Too many groups");
                            return false;
                        }
                        ++s.group_count;
                        // Groups are numbered in the order they open, while a close takes the
                        // innermost open one: "\(a\(b\)\)" opens 1 and 2, then closes 2 and 1.
                        add(PE_GROUP_OPEN).value = s.group_count;
                        open[open_count++] = s.group_count;
                        closable = false;
                        i += 2;
                        continue;
                    }
                    // With no group open, "\)" drops down to compile_run() and matches a plain
                    // ')'.
                    if (d == ')' && open_count > 0) {
                        add(PE_GROUP_CLOSE).value = open[--open_count];
                        closable = false;
                        i += 2;
                        continue;
                    }
                    if (d == '<' || d == '>') {
                        add(d == '<' ? PE_WORD_START : PE_WORD_END);
                        closable = false;
                        i += 2;
                        continue;
                    }
                    i = compile_run(i + 1, &closable);
                }
            } else {
                i = compile_run(i, &closable);
            }
            // Both compile_class() and compile_run() have already shown their message when they
            // return -1.
            if (i < 0) return false;
        }
        if (open_count > 0) {
            msg_write("%s", "Group not ended");
            return false;
        }
        return true;
    }
};

// The reverse list: the forward elements in reverse order, strings reversed.
bool build_reverse_list(int count) {
    SearchState& s = S();
    for (int i = 0; i < count; ++i) {
        const PatternElement& f = s.forward_list[count - 1 - i];
        PatternElement& r = s.reverse_list[i];
        r = f;
        // The copy would otherwise share the forward element's string, and both lists would free
        // it. The bitmap and ranges stay shared on purpose.
        r.str = nullptr;
        r.table = nullptr;
        // Terminates the list at each step, so that running out of memory midway leaves something
        // clear_pattern() can free.
        s.reverse_list[i + 1] = PatternElement{};
        if ((f.kind & 0xFF) == PE_STRING) {
            auto* str = static_cast<unsigned char*>(mem_get((size_t)f.len));
            if (!str) {
                r = PatternElement{};
                return out_of_memory();
            }
            // in UTF-8 text the string stays in text order and is read
            // backwards a character at a time
            for (int k = 0; k < f.len; ++k) str[k] = utf8_on() ? f.str[k] : f.str[f.len - 1 - k];
            r.str = str;
        }
    }
    s.reverse_list[count] = PatternElement{};
    return true;
}

// A leading literal string becomes a skip-table scan; without memory it
// stays a string.
void lead_with_scan(PatternElement& e, bool reverse) {
    // A string never carries a closure flag, so comparing the whole kind is enough. An empty
    // pattern has PE_END here and is left alone.
    if (e.kind != PE_STRING) return;
    auto* t = static_cast<SkipTable*>(mem_get(sizeof(SkipTable)));
    if (!t) return;
    // mem_get() gives raw memory; this runs the table's member initializers before it is filled.
    new (t) SkipTable{};
    // fill_literal_table() wants its literal in text order and does its own reversing, so the
    // byte-reversed string of the reverse list is turned back first. In UTF-8 text it was never
    // reversed.
    if (reverse && !utf8_on()) {
        unsigned char text[NPAT];
        for (int k = 0; k < e.len; ++k) text[k] = e.str[e.len - 1 - k];
        fill_literal_table(t, text, e.len, true);
    } else {
        fill_literal_table(t, e.str, e.len, reverse);
    }
    mem_free(e.str);
    e.str = nullptr;
    e.kind = PE_SCAN;
    e.table = t;
}

}  // namespace

// Folds case unless the current buffer is in EXACT mode. The casts make a negative char and its
// unsigned value compare as the same byte.
bool char_equal(int a, int b) {
    unsigned char x = (unsigned char)a, y = (unsigned char)b;
    if (!(ed->cur_buffer->modes & EXACT)) {
        x = to_upper(x);
        y = to_upper(y);
    }
    return x == y;
}

// skip[c] is the distance from the rightmost c before the last byte to the end of the key, or the
// full length when there is none. For "hello" that gives h 4, e 3, l 1 (the second 'l' overwrites
// the first one's 2) and 5 for bytes not in the key.
void fill_skip_table(SkipTable* t, const unsigned char* s, int len) {
    if (len < 0) len = 0;
    if (len > NPAT - 1) len = NPAT - 1;
    // An empty key has no last byte to look up, so it gets a table of its own with last_index -1
    // and zero shifts.
    if (len == 0) {
        for (int& k : t->skip) k = 0;
        t->last_index = -1;
        t->jump = 0;
        t->text[0] = 0;
        return;
    }
    for (int& k : t->skip) k = len;
    std::memcpy(t->text, s, (size_t)len);
    t->text[len] = 0;
    for (int i = 0; i <= len - 2; ++i) {
        t->skip[s[i]] = len - 1 - i;
        // Both cases get the same shift whether or not the buffer is in EXACT mode.
        if (char_is_letter(s[i])) t->skip[flip_case(s[i])] = len - 1 - i;
    }
    unsigned char last = s[len - 1];
    t->last_index = len - 1;
    // Must be read before the entry is zeroed below. For "abca" the earlier 'a' gives a shift of
    // 3, so jump is 3 + 3 = 6; then skip['a'] becomes 0, the mark of a byte that can end the key.
    t->jump = len - 1 + t->skip[last];
    t->skip[last] = 0;
    if (char_is_letter(last)) t->skip[flip_case(last)] = 0;
}

namespace {

// The skip table of a key in UTF-8 text: sets[b] the bytes that may stand
// at byte b of the key, in any case.
void fill_key_table(SkipTable* t, const std::vector<std::vector<unsigned char>>& sets) {
    int len = (int)sets.size();
    for (int& k : t->skip) k = len;
    for (int i = 0; i < len; ++i) t->text[i] = sets[i][0];
    t->text[len] = 0;
    // Runs from left to right, so a byte that may stand in several places keeps the smallest
    // shift, that of its rightmost place.
    for (int i = 0; i <= len - 2; ++i)
        for (unsigned char b : sets[i]) t->skip[b] = len - 1 - i;
    // Several bytes may end the key. The smallest of their shifts is used, since a larger one
    // could pass over a match ending in another of them.
    int jump = len;
    for (unsigned char b : sets[len - 1]) jump = std::min(jump, t->skip[b]);
    t->last_index = len - 1;
    t->jump = len - 1 + jump;
    for (unsigned char b : sets[len - 1]) t->skip[b] = 0;
}

// The byte sets of the characters of lit from its start (its end when
// reverse, then in scan order) for as long as every case variant of a
// character has its byte length.
std::vector<std::vector<unsigned char>> key_sets(const unsigned char* lit, int len, bool reverse) {
    std::vector<std::vector<unsigned char>> sets;
    int off = reverse ? len : 0;
    while (reverse ? off > 0 : off < len) {
        int ch;
        int n = reverse ? uchar_before(lit, len, off, &ch) : uchar_at(lit, len, off, &ch);
        // Taking the byte as a character of length 1 also keeps off moving; with a length of 0 the
        // loop would not end.
        if (n == 0) {   // a byte that reads as no character backwards
            n = 1;
            ch = STRAY_CHAR + lit[off - 1];
        }
        int v[8];
        int nv = uchar_variants(ch, v);
        std::vector<std::vector<unsigned char>> bytes(n);
        bool same = true;
        for (int k = 0; k < nv && same; ++k) {
            unsigned char enc[4];
            int m = uchar_encode(v[k], enc);
            // The key needs a fixed width, so it stops before the first character with a variant
            // of another length. It may therefore cover only part of the literal.
            if (m != n) same = false;
            for (int b = 0; b < m && same; ++b) {
                // In reverse the last byte of a character is met first, so its sets are stored
                // back to front. For a two-byte character, byte 0 goes to set 1 and byte 1 to set
                // 0.
                auto& set = bytes[reverse ? n - 1 - b : b];
                if (std::find(set.begin(), set.end(), enc[b]) == set.end()) set.push_back(enc[b]);
            }
        }
        if (!same) break;
        for (auto& b : bytes) sets.push_back(b);
        off += reverse ? -n : n;
    }
    return sets;
}

}  // namespace

// Takes the literal in text order for either direction and keeps it whole in lit, since the key
// built from it may be shorter. Plain bytes, and pure ASCII even in UTF-8 text, use the simple
// byte table; anything wider is keyed by character through key_sets().
void fill_literal_table(SkipTable* t, const unsigned char* lit, int len, bool reverse) {
    if (len < 0) len = 0;
    if (len > NPAT - 1) len = NPAT - 1;
    t->utf8 = utf8_on();
    t->reverse = reverse;
    t->lit_len = len;
    if (len) std::memcpy(t->lit, lit, (size_t)len);
    t->lit[len] = 0;
    t->by_char = false;
    t->slow = false;
    bool wide = false;
    for (int i = 0; i < len; ++i) wide |= lit[i] >= 0x80;
    if (!t->utf8 || !wide) {
        unsigned char text[NPAT];
        for (int i = 0; i < len; ++i) text[i] = reverse ? lit[len - 1 - i] : lit[i];
        fill_skip_table(t, text, len);
        return;
    }
    t->by_char = true;
    auto sets = key_sets(lit, len, reverse);
    // Not even the first character in scan order can serve as a key. slow records that, and the
    // one-byte table leaves the skip fields filled.
    if (sets.empty()) {
        fill_skip_table(t, lit, 1);
        t->slow = true;
        return;
    }
    fill_key_table(t, sets);
}

// Has to run after each change to search_pattern, because the tables hold copies of it. Both are
// given text order; only reversed_pattern is reversed here, byte by byte.
void build_skip_tables() {
    SearchState& s = S();
    int len = (int)std::strlen(s.search_pattern);
    for (int i = 0; i < len; ++i) s.reversed_pattern[i] = s.search_pattern[len - 1 - i];
    s.reversed_pattern[len] = 0;
    const auto* text = reinterpret_cast<const unsigned char*>(s.search_pattern);
    fill_literal_table(&s.forward_table, text, len, false);
    fill_literal_table(&s.reverse_table, text, len, true);
}

// The forward list is the one that frees the shared bitmaps and ranges. The search string and its
// skip tables are left as they are, but saved match and group texts go too.
void clear_pattern() {
    SearchState& s = S();
    free_list(s.reverse_list, false);
    free_list(s.forward_list, true);
    free_match_texts();
    s.group_count = 0;
    s.pattern_is_magic = 0;
}

// On failure both lists end up empty and the magic flag is 0, so no half-compiled pattern stays
// behind.
int compile_pattern() {
    SearchState& s = S();
    clear_pattern();
    Compiler c;
    c.pat = reinterpret_cast<const unsigned char*>(s.search_pattern);
    c.n = (int)std::strlen(s.search_pattern);
    if (!c.run() || !build_reverse_list(c.count)) {
        clear_pattern();
        return FALSE;
    }
    // Only after the reverse list is built: this frees the leading string and changes its kind,
    // and build_reverse_list() needs both.
    lead_with_scan(s.forward_list[0], false);
    lead_with_scan(s.reverse_list[0], true);
    return TRUE;
}

void clear_replacement() {
    SearchState& s = S();
    for (int i = 0; i < NPAT && s.replace_list[i].kind != RE_END; ++i) {
        mem_free(s.replace_list[i].str);
        s.replace_list[i] = ReplaceElement{};
    }
    s.replace_list[0] = ReplaceElement{};
    mem_free(s.undo_text);
    s.undo_text = nullptr;
    s.replace_is_magic = 0;
}

// Splits the replacement into strings, matches and groups: "a&\1b" gives the string "a", the
// match, group 1 and the string "b". Text without '&' or a backslash builds no list;
// replace_is_magic stays 0 and replace_pattern itself holds the text.
int compile_replacement() {
    SearchState& s = S();
    clear_replacement();
    const char* p = s.replace_pattern;
    char pending[NPAT];
    int plen = 0, count = 0;
    // Turns the pending characters into one string element. With nothing pending it adds none, so
    // "&&" gives two matches and no empty string between them.
    auto flush = [&]() -> bool {
        if (plen == 0) return true;
        char* str = static_cast<char*>(mem_get((size_t)plen + 1));
        if (!str) return false;
        std::memcpy(str, pending, (size_t)plen);
        str[plen] = 0;
        s.replace_list[count].kind = RE_STRING;
        s.replace_list[count++].str = str;
        s.replace_list[count] = ReplaceElement{};
        plen = 0;
        return true;
    };
    bool ok = true;
    for (int i = 0; p[i] && ok; ++i) {
        char c = p[i];
        if (c == '&') {
            ok = flush();
            s.replace_list[count++].kind = RE_MATCH;
            s.replace_list[count] = ReplaceElement{};
            s.replace_is_magic = 1;
        } else if (c == '\\' && p[i + 1] >= '1' && p[i + 1] <= '9') {
            ok = flush();
            s.replace_list[count].kind = RE_GROUP;
            s.replace_list[count++].value = p[++i] - '0';
            s.replace_list[count] = ReplaceElement{};
            s.replace_is_magic = 1;
        } else if (c == '\\') {
            if (p[i + 1]) ++i;   // a last backslash stays as itself
            pending[plen++] = p[i];
            ok = flush();
            s.replace_is_magic = 1;
        } else {
            pending[plen++] = c;
        }
    }
    if (ok && s.replace_is_magic) ok = flush();
    if (!s.replace_is_magic) plen = 0;
    // A failed flush may leave a partial list, but a terminated one, so it can be cleared as
    // usual.
    if (!ok) {
        clear_replacement();
        return out_of_memory();
    }
    return TRUE;
}

void search_free() {
    clear_pattern();
    clear_replacement();
}

// At most NPAT - 1 characters of v, terminated.
static void copy_pattern(char* to, const char* v) {
    // Null counts as the empty string, and longer text is cut off without a message.
    size_t n = v ? std::strlen(v) : 0;
    if (n > NPAT - 1) n = NPAT - 1;
    if (n) std::memcpy(to, v, n);
    to[n] = 0;
}

// The copy is made before clear_pattern() frees the saved texts, so v may point to what
// match_text() or group_text() returned. Clearing also drops lists compiled from the old string.
void set_search_string(const char* v) {
    copy_pattern(S().search_pattern, v);
    build_skip_tables();
    clear_pattern();
}

void set_replace_string(const char* v) {
    copy_pattern(S().replace_pattern, v);
    clear_replacement();
}

// The text still belongs to the search state: the pointer is good only until clear_pattern() frees
// it. No match reads as "", never null.
const char* match_text() { return S().match_text ? S().match_text : ""; }

const char* group_text(int n) {
    SearchState& s = S();
    if (n == 0) return match_text();
    // A group number out of range, one beyond the groups saved, or one without text gives "" too.
    if (n < 0 || n >= NGROUPS || n > s.saved_groups || !s.group_text[n]) return "";
    return s.group_text[n];
}
