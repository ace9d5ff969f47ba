// libFuzzer target for the pattern compiler and the matcher: a random
// pattern and a random text, searched by the editor and by a deliberately
// simple reference matcher written here from the pattern rules (one element
// per character, plain recursion, the text as one array). Both must agree
// on whether the pattern compiles, on whether and where the match is, on
// the matched text and on every group.
//
// Input: byte 0 the flags (MAGIC, EXACT, reverse, dot at the end, count,
// UTF-8 text), byte 1 where the dot goes, then the pattern up to a NUL
// byte, then the text (a line feed ends a line). In UTF-8 text the
// reference reads characters: a valid sequence is its code point, any other
// byte stands for itself, and case folds by the simple folding except where
// a character past ASCII would fold to ASCII.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text/charclass.h"
#include "app/lifecycle.h"
#include "core/editor.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "search/pattern.h"
#include "search/scan.h"
#include "terminal/script_terminal.h"
#include "text/line.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace {

// One editor serves every input (making one per input would cost most of
// the time): each input empties its buffer first, and the search state
// left by the previous input is part of what is tested.
Editor* fuzz_editor() {
    static ScriptTerminal term{24, 80};   // the harness's own, not the editor's
    static Editor* e = editor_open(&term);
    ed = e;
    Buffer* bp = ed->cur_buffer;
    while (bp->header->succ() != bp->header) line_free(bp->header->succ());
    return e;
}

// ---- the reference ----

enum Kind { CHAR, ANY, CLASS, NCLASS, BOL, EOL, WSTART, WEND, OPEN, CLOSE };
struct Elem {
    Kind kind;
    int c = 0;                 // CHAR: the character; groups: the number
    bool set[256] = {};        // classes: bytes, or in UTF-8 ASCII and stray bytes
    std::vector<std::pair<int, int>> ranges = {};   // classes in UTF-8: other code points
    char closure = 0;          // '*', '+', '?' or 0
};

const int STRAY = 0x110000;
bool u8 = false;

// The characters of s: values, and where each begins.
void decode(const std::string& s, std::vector<int>& chars, std::vector<int>& at) {
    const auto* t = reinterpret_cast<const unsigned char*>(s.data());
    int n = (int)s.size();
    for (int i = 0; i < n;) {
        at.push_back(i);
        uint32_t cp;
        int k = u8 && t[i] >= 0x80 ? utf8_decode(t + i, n - i, &cp) : 0;
        if (k) {
            chars.push_back((int)cp);
            i += k;
        } else {
            chars.push_back(u8 && t[i] >= 0x80 ? STRAY + t[i] : t[i]);
            ++i;
        }
    }
    at.push_back(n);
}

int ref_fold(int c) {
    if (!u8) return to_upper((unsigned char)c);
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    if (c >= STRAY) return c;
    int f = (int)cp_fold((uint32_t)c);
    return f < 0x80 ? c : f;
}

// Every character past ASCII, by its folding.
const std::vector<std::pair<int, int>>& by_fold() {
    static std::vector<std::pair<int, int>> v = [] {
        std::vector<std::pair<int, int>> r;
        for (int c = 0x80; c < 0x20000; ++c) r.push_back({ref_fold(c), c});
        std::sort(r.begin(), r.end());
        return r;
    }();
    return v;
}

// Compiles by the pattern rules; returns "" or the failure message.
std::string ref_compile(const std::string& p, std::vector<Elem>& out, int* groups) {
    int n = (int)p.size();
    bool closable = false;
    std::vector<int> open;
    *groups = 0;
    auto lit = [&](int c) {
        Elem e{CHAR};
        e.c = c;
        out.push_back(e);
        closable = true;
    };
    std::vector<int> pc, at;
    decode(p, pc, at);
    // the character at byte i and its length
    auto ch_at = [&](int i, int* len) {
        size_t k = std::lower_bound(at.begin(), at.end(), i) - at.begin();
        *len = at[k + 1] - at[k];
        return pc[k];
    };
    auto add = [](Elem& e, int lo, int hi) {
        if (!u8) {
            for (int b = lo; b <= hi; ++b) e.set[b] = true;
            return;
        }
        for (int b = lo; b <= hi && b < 0x80; ++b) e.set[b] = true;
        if (std::max(lo, 0x80) <= std::min(hi, STRAY - 1)) e.ranges.push_back({std::max(lo, 0x80), std::min(hi, STRAY - 1)});
        for (int b = std::max(lo, STRAY); b <= hi; ++b) e.set[b - STRAY] = true;
    };
    for (int i = 0; i < n;) {
        unsigned char c = p[i];
        if (c == '$' && i == n - 1) {
            out.push_back({EOL});
            closable = false;
            ++i;
        } else if (c == '^' && i == 0) {
            out.push_back({BOL});
            closable = false;
            ++i;
        } else if ((c == '*' || c == '+' || c == '?') && closable) {
            out.back().closure = (char)c;
            closable = false;
            ++i;
        } else if (c == '.') {
            out.push_back({ANY});
            closable = true;
            ++i;
        } else if (c == '[') {
            Elem e{CLASS};
            ++i;
            if (i < n && p[i] == '^') {
                e.kind = NCLASS;
                ++i;
            }
            if (i < n && p[i] == ']') return "%No characters in character class";
            int prev = '[';
            while (i < n && p[i] != ']') {
                int len, ch = ch_at(i, &len);
                // after an ASCII '-' or '\\' the next byte begins a character
                int nlen = 0, next = i + 1 < n && (ch == '-' || ch == '\\') ? ch_at(i + 1, &nlen) : 0;
                if (ch == '-' && prev != '[' && i + 1 < n && p[i + 1] != ']' && next >= prev) {
                    add(e, prev + 1, next);
                    prev = next;
                    i += 1 + nlen;
                } else if (ch == '\\') {
                    if (i + 1 >= n) {
                        ++i;
                        break;
                    }
                    add(e, next, next);
                    prev = next;
                    i += 1 + nlen;
                } else {
                    add(e, ch, ch);
                    prev = ch;
                    i += len;
                }
            }
            if (i >= n) return "%Character class not ended";
            ++i;
            out.push_back(e);
            closable = true;
        } else if (c == '\\' && i + 1 < n && p[i + 1] == '(') {
            if (++*groups > 9) return "Too many groups";
            Elem e{OPEN};
            e.c = *groups;
            open.push_back(*groups);
            out.push_back(e);
            closable = false;
            i += 2;
        } else if (c == '\\' && i + 1 < n && p[i + 1] == ')' && !open.empty()) {
            Elem e{CLOSE};
            e.c = open.back();
            open.pop_back();
            out.push_back(e);
            closable = false;
            i += 2;
        } else if (c == '\\' && i + 1 < n && (p[i + 1] == '<' || p[i + 1] == '>')) {
            out.push_back({p[i + 1] == '<' ? WSTART : WEND});
            closable = false;
            i += 2;
        } else if (c == '\\' && i + 1 < n) {
            int len, ch = ch_at(i + 1, &len);
            lit(ch);
            i += 1 + len;
        } else {
            int len, ch = ch_at(i, &len);
            lit(ch);
            i += len;
        }
    }
    if (!open.empty()) return "Group not ended";
    return "";
}

struct Ref {
    std::vector<int> t;        // characters, line ends as 13
    std::vector<bool> brk;     // t[i] is a line end
    std::vector<Elem> el;      // in scan order
    bool reverse = false;
    bool exact = false;
    long steps = 0;
    long budget = 200000;
    int gstart[10] = {}, gend[10] = {};   // group bounds in text order

    int size() const { return (int)t.size(); }
    bool fold_eq(int a, int b) const {
        if (exact) return a == b;
        return ref_fold(a) == ref_fold(b);
    }
    static bool holds(const Elem& e, int ch) {
        if (!u8 || ch < 0x80) return e.set[ch];
        if (ch >= STRAY) return e.set[ch - STRAY];
        for (auto& r : e.ranges)
            if (ch >= r.first && ch <= r.second) return true;
        return false;
    }
    bool in_class(const Elem& e, int ch) const {
        if (holds(e, ch)) return true;
        if (exact) return false;
        if (!u8) return char_is_letter((unsigned char)ch) && e.set[flip_case((unsigned char)ch)];
        if (ch < 0x80) return (ch >= 'a' && ch <= 'z' && holds(e, ch - 32)) || (ch >= 'A' && ch <= 'Z' && holds(e, ch + 32));
        if (ch >= STRAY) return false;
        const auto& v = by_fold();
        int f = ref_fold(ch);
        for (auto it = std::lower_bound(v.begin(), v.end(), std::make_pair(f, 0)); it != v.end() && it->first == f; ++it)
            if (holds(e, it->second)) return true;
        return false;
    }
    bool passes(const Elem& e, int ch) const {
        switch (e.kind) {
        case CHAR: return fold_eq(ch, e.c);
        case ANY: return ch != 13;
        case CLASS:
        case NCLASS: {
            bool in = in_class(e, ch);
            return e.kind == CLASS ? in : !in;
        }
        default: return false;
        }
    }
    bool line_start(int q) const { return q < size() && (q == 0 || brk[q - 1]); }
    bool word(int q) const {
        if (q >= size() || brk[q]) return false;
        int c = t[q];
        if (!u8 || c < 0x80) return is_word_char((unsigned char)c);
        if (c >= STRAY) return false;
        return cp_is_letter((uint32_t)c) || cp_is_digit((uint32_t)c);
    }
    // the character read from q in the scan direction, and where it leads
    bool read(int q, int* ch, int* next) const {
        if (!reverse) {
            if (q >= size()) return false;
            *ch = t[q];
            *next = q + 1;
        } else {
            if (q <= 0) return false;
            *ch = t[q - 1];
            *next = q - 1;
        }
        return true;
    }
    // end of the match of elements i.. from q, or -1
    int match(size_t i, int q) {
        if (++steps > budget) return -1;
        if (i == el.size()) return q;
        const Elem& e = el[i];
        switch (e.kind) {
        case BOL: return line_start(q) ? match(i + 1, q) : -1;
        case EOL: return q < size() && brk[q] ? match(i + 1, q) : -1;
        case WSTART: return word(q) && (q == 0 || !word(q - 1)) ? match(i + 1, q) : -1;
        case WEND: return !word(q) && q > 0 && !brk[q - 1] && q < size() && word(q - 1) ? match(i + 1, q) : -1;
        case OPEN: {
            int r = match(i + 1, q);
            if (r >= 0) gstart[e.c] = q;
            return r;
        }
        case CLOSE: {
            int r = match(i + 1, q);
            if (r >= 0) gend[e.c] = q;
            return r;
        }
        default: break;
        }
        if (!e.closure) {
            int ch, nx;
            if (!read(q, &ch, &nx) || !passes(e, ch)) return -1;
            return match(i + 1, nx);
        }
        std::vector<int> at = {q};
        int ch, nx, cur = q;
        int most = e.closure == '?' ? 1 : 1 << 30;
        while ((int)at.size() - 1 < most && read(cur, &ch, &nx) && passes(e, ch)) {
            cur = nx;
            at.push_back(cur);
        }
        int least = e.closure == '+' ? 1 : 0;
        for (int j = (int)at.size() - 1; j >= least; --j) {
            int r = match(i + 1, at[j]);
            if (r >= 0) return r;
        }
        return -1;
    }
};

bool edge(const Ref& r, int p) {
    if (r.reverse) return p == 0;
    return p >= r.size() - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    int flags = data[0];
    std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    size_t nul = rest.find('\0');
    std::string pattern = rest.substr(0, nul);
    std::string text = nul == std::string::npos ? "" : rest.substr(nul + 1);
    if (pattern.size() > 127 || text.size() > 400) return 0;
    for (char& c : text)
        if (c == 0) c = ' ';

    fuzz_editor();
    bool magic = flags & 1, exact = flags & 2, reverse = flags & 4, at_end = flags & 8;
    int count = (flags >> 4) & 3;
    u8 = flags & 0x40;
    if (ed->set.utf8 != u8) {
        ed->set.utf8 = u8;
        charclass_init();
    }

    // the buffer: lines of the text, each followed by a line end
    Ref ref;
    std::vector<std::string> lines;
    if (!text.empty()) {
        size_t s = 0;
        for (;;) {
            size_t e = text.find('\n', s);
            lines.push_back(text.substr(s, e == std::string::npos ? std::string::npos : e - s));
            if (e == std::string::npos) break;
            s = e + 1;
        }
    }
    Buffer* bp = ed->cur_buffer;
    std::vector<int> boff;   // where each character of the reference begins, in bytes
    int flat = 0;
    for (const std::string& l : lines) {
        line_append_bytes(bp, reinterpret_cast<const unsigned char*>(l.data()), (int)l.size());
        std::vector<int> chars, at;
        decode(l, chars, at);
        for (size_t k = 0; k < chars.size(); ++k) {
            ref.t.push_back(chars[k]);
            ref.brk.push_back(false);
            boff.push_back(flat + at[k]);
        }
        flat += (int)l.size();
        ref.t.push_back(13);
        ref.brk.push_back(true);
        boff.push_back(flat++);
    }
    boff.push_back(flat);
    bp->modes = (magic ? MAGIC : 0) | (exact ? EXACT : 0);
    int dotc = ref.size() ? data[1] % (ref.size() + 1) : 0;
    int dot = boff[dotc];
    // place the dot: a flat index becomes a line and offset
    Window* wp = ed->cur_window;
    TextLine* lp = bp->header->succ();
    int off = dot;
    while (lp != bp->header && off > lp->used_len) {
        off -= lp->used_len + 1;
        lp = lp->succ();
    }
    if (lp == bp->header) off = 0;
    wp->dot_line = lp;
    wp->dot_off = off;
    wp->top_line = bp->header->succ();

    set_search_string(pattern.c_str());
    int groups = 0;
    std::vector<Elem> el;
    std::string ref_msg = magic ? ref_compile(pattern, el, &groups) : "";
    if (!magic) {
        std::vector<int> pc, at;
        decode(pattern, pc, at);
        for (int c : pc) {
            Elem e{CHAR};
            e.c = c;
            el.push_back(e);
        }
    }
    if (magic) {
        int st = compile_pattern();
        if ((st == TRUE) != ref_msg.empty()) abort();
        if (st != TRUE) {
            if (ed->disp.last_message != ref_msg) abort();
            return 0;
        }
        if (ed->search.group_count != groups) abort();
    }

    ref.reverse = reverse;
    ref.exact = exact;
    ref.el = el;
    if (reverse) std::reverse(ref.el.begin(), ref.el.end());

    int st = scan(search_list(reverse), reverse, at_end, count);

    // the reference search
    int want = count < 1 ? 1 : count;
    int p = dotc, found_b = -1, found_e = -1;
    bool found = false;
    if (!pattern.empty()) {
        while (!edge(ref, p)) {
            if (!reverse && p >= ref.size()) break;
            int r = ref.match(0, p);
            if (ref.steps > ref.budget) return 0;   // too slow to compare
            if (r < 0) {
                p += reverse ? -1 : 1;
                continue;
            }
            if (--want == 0) {
                found = true;
                found_b = reverse ? r : p;
                found_e = reverse ? p : r;
                break;
            }
            p = r + (reverse ? -1 : 1);
            if (p < 0 || p > ref.size()) break;
        }
    }
    if (getenv("SEARCH_FUZZ_DEBUG"))
        fprintf(stderr, "st=%d found=%d b=%d e=%d size=%d dot=%d match=[%s]\n", st, found, found_b, found_e,
                ref.size(), dot, match_text());
    if (st == ABORTED) abort();
    if ((st == TRUE) != found) abort();
    if (!found) return 0;

    // where the dot went, as a flat index
    int got = 0;
    for (TextLine* l = bp->header->succ(); l != wp->dot_line; l = l->succ()) got += l->used_len + 1;
    got += wp->dot_off;
    if (got != boff[at_end ? found_e : found_b]) abort();
    // the bytes of the text from character a to character b, line ends as 13
    std::string all;
    for (size_t i = 0; i < lines.size(); ++i) all += lines[i] + "\r";
    auto bytes = [&](int a, int b) { return all.substr((size_t)boff[a], (size_t)(boff[b] - boff[a])); };
    if (bytes(found_b, found_e) != match_text()) abort();
    if (magic && ed->search.pattern_is_magic) {
        for (int g = 1; g <= groups; ++g) {
            std::string gt = ref.gend[g] > ref.gstart[g] ? bytes(ref.gstart[g], ref.gend[g]) : "";
            if (gt != group_text(g)) abort();
        }
    }
    return 0;
}
