// libFuzzer target for the pattern compiler and the matcher: a random
// pattern and a random text, searched by the editor and by a deliberately
// simple reference matcher written here from the pattern rules (one element
// per character, plain recursion, the text as one array). Both must agree
// on whether the pattern compiles, on whether and where the match is, on
// the matched text and on every group.
//
// Input: byte 0 the flags (MAGIC, EXACT, reverse, dot at the end, count),
// byte 1 where the dot goes, then the pattern up to a NUL byte, then the
// text (a line feed ends a line).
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

namespace {

// One editor serves every input (making one per input would cost most of
// the time): each input empties its buffer first, and the search state
// left by the previous input is part of what is tested.
Editor* fuzz_editor() {
    static ScriptTerminal term{24, 80};   // the harness's own, not the editor's
    static Editor* e = editor_open(&term);
    ed = e;
    Buffer* bp = ed->cur_buffer;
    while (bp->header->succ != bp->header) line_free(bp->header->succ);
    return e;
}

// ---- the reference ----

enum Kind { CHAR, ANY, CLASS, NCLASS, BOL, EOL, WSTART, WEND, OPEN, CLOSE };
struct Elem {
    Kind kind;
    int c = 0;                 // CHAR: the character; groups: the number
    bool set[256] = {};        // classes
    char closure = 0;          // '*', '+', '?' or 0
};

// Compiles by the pattern rules; returns "" or the failure message.
std::string ref_compile(const std::string& p, std::vector<Elem>& out, int* groups) {
    int n = (int)p.size();
    bool closable = false;
    std::vector<int> open;
    *groups = 0;
    auto lit = [&](unsigned char c) {
        Elem e{CHAR};
        e.c = c;
        out.push_back(e);
        closable = true;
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
            unsigned prev = '[';
            while (i < n && p[i] != ']') {
                unsigned ch = (unsigned char)p[i];
                if (ch == '-' && prev != '[' && i + 1 < n && p[i + 1] != ']' &&
                    (unsigned char)p[i + 1] >= prev) {
                    unsigned next = (unsigned char)p[i + 1];
                    for (unsigned b = prev + 1; b <= next; ++b) e.set[b] = true;
                    prev = next;
                    i += 2;
                } else if (ch == '\\') {
                    if (i + 1 >= n) {
                        ++i;
                        break;
                    }
                    e.set[(unsigned char)p[i + 1]] = true;
                    prev = (unsigned char)p[i + 1];
                    i += 2;
                } else {
                    e.set[ch] = true;
                    prev = ch;
                    ++i;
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
            lit((unsigned char)p[i + 1]);
            i += 2;
        } else {
            lit(c);
            ++i;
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
        return to_upper((unsigned char)a) == to_upper((unsigned char)b);
    }
    bool passes(const Elem& e, int ch) const {
        switch (e.kind) {
        case CHAR: return fold_eq(ch, e.c);
        case ANY: return ch != 13;
        case CLASS:
        case NCLASS: {
            bool in = e.set[ch] || (!exact && char_is_letter((unsigned char)ch) && e.set[flip_case((unsigned char)ch)]);
            return e.kind == CLASS ? in : !in;
        }
        default: return false;
        }
    }
    bool line_start(int q) const { return q < size() && (q == 0 || brk[q - 1]); }
    bool word(int q) const { return q < size() && !brk[q] && is_word_char((unsigned char)t[q]); }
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
    for (const std::string& l : lines) {
        line_append_bytes(bp, reinterpret_cast<const unsigned char*>(l.data()), (int)l.size());
        for (unsigned char c : l) {
            ref.t.push_back(c);
            ref.brk.push_back(false);
        }
        ref.t.push_back(13);
        ref.brk.push_back(true);
    }
    bp->modes = (magic ? MAGIC : 0) | (exact ? EXACT : 0);
    int dot = ref.size() ? data[1] % (ref.size() + 1) : 0;
    // place the dot: a flat index becomes a line and offset
    Window* wp = ed->cur_window;
    TextLine* lp = bp->header->succ;
    int off = dot;
    while (lp != bp->header && off > lp->used_len) {
        off -= lp->used_len + 1;
        lp = lp->succ;
    }
    if (lp == bp->header) off = 0;
    wp->dot_line = lp;
    wp->dot_off = off;
    wp->top_line = bp->header->succ;

    set_search_string(pattern.c_str());
    int groups = 0;
    std::vector<Elem> el;
    std::string ref_msg = magic ? ref_compile(pattern, el, &groups) : "";
    if (!magic) {
        for (unsigned char c : pattern) {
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
    int p = dot, found_b = -1, found_e = -1;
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
    for (TextLine* l = bp->header->succ; l != wp->dot_line; l = l->succ) got += l->used_len + 1;
    got += wp->dot_off;
    if (got != (at_end ? found_e : found_b)) abort();
    std::string m;
    for (int i = found_b; i < found_e; ++i) m += (char)ref.t[i];
    if (m != match_text()) abort();
    if (magic && ed->search.pattern_is_magic) {
        for (int g = 1; g <= groups; ++g) {
            std::string gt;
            for (int i = ref.gstart[g]; i < ref.gend[g]; ++i) gt += (char)ref.t[i];
            if (gt != group_text(g)) abort();
        }
    }
    return 0;
}
