// The colouring rules' matcher: patterns compiled into a program of byte
// sets, jumps and splits, run as a list of threads advanced one byte at a
// time. Each thread carries where its colour ends (\=).
#include "display/synpattern.h"

#include <cstring>
#include <map>
#include <unordered_map>

namespace {

enum : uint8_t { OP_SET, OP_SPLIT, OP_JMP, OP_BOL, OP_EOL, OP_EDGE, OP_MARK, OP_MATCH };

using Prog = std::vector<SynPattern::Op>;

struct Parser {
    const std::string& s;
    size_t i = 0;
    std::vector<uint64_t>& sets;
    std::string error;
    bool word_ref = false;
    int depth = 0;

    int add_set(const uint64_t w[4]) {
        for (int k = 0; k < 4; ++k) sets.push_back(w[k]);
        return (int)(sets.size() / 4 - 1);
    }
    static void put(uint64_t w[4], unsigned c) { w[c >> 6] |= uint64_t(1) << (c & 63); }
    static void put_class(uint64_t w[4], char k) {
        for (unsigned c = 0; c < 256; ++c) {
            bool in = false;
            switch (k) {
            case 'w': case 'W': in = syn_word_byte((unsigned char)c); break;
            case 'd': case 'D': in = c >= '0' && c <= '9'; break;
            case 's': case 'S': in = c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r'; break;
            }
            if (k >= 'A' && k <= 'Z') in = !in;
            if (in) put(w, c);
        }
    }
    static void append(Prog& to, const Prog& f) {
        int32_t o = (int32_t)to.size();
        for (SynPattern::Op op : f) {
            if (op.code == OP_SPLIT || op.code == OP_JMP) {
                op.a += o;
                op.b += o;
            }
            to.push_back(op);
        }
    }
    Prog one_set(const uint64_t w[4]) { return Prog{{OP_SET, add_set(w), 0}}; }

    bool parse_set(Prog* out) {
        // after '['
        uint64_t w[4] = {0, 0, 0, 0};
        bool neg = false;
        if (i < s.size() && s[i] == '^') {
            neg = true;
            ++i;
        }
        bool first = true;
        for (;;) {
            if (i >= s.size()) {
                error = "unclosed [";
                return false;
            }
            unsigned char c = (unsigned char)s[i];
            if (c == ']' && !first) {
                ++i;
                break;
            }
            first = false;
            ++i;
            if (c == '\\' && i < s.size()) {
                char e = s[i++];
                if (std::strchr("wWdDsS", e)) {
                    put_class(w, e);
                    continue;
                }
                c = e == 't' ? '\t' : (unsigned char)e;
            }
            if (i + 1 < s.size() && s[i] == '-' && s[i + 1] != ']') {
                unsigned char hi = (unsigned char)s[i + 1];
                i += 2;
                if (hi == '\\' && i < s.size()) hi = (unsigned char)s[i++];
                if (hi < c) {
                    error = "a range runs backwards";
                    return false;
                }
                for (unsigned k = c; k <= hi; ++k) put(w, k);
                continue;
            }
            put(w, c);
        }
        if (neg)
            for (auto& x : w) x = ~x;
        *out = one_set(w);
        return true;
    }

    bool parse_atom(Prog* out) {
        unsigned char c = (unsigned char)s[i++];
        uint64_t w[4] = {0, 0, 0, 0};
        switch (c) {
        case '(': {
            if (++depth > 100) {
                error = "groups nested too deep";
                return false;
            }
            Prog inner;
            if (!parse_alt(&inner)) return false;
            --depth;
            if (i >= s.size() || s[i] != ')') {
                error = "unclosed (";
                return false;
            }
            ++i;
            *out = inner;
            return true;
        }
        case ')':
            error = "unmatched )";
            return false;
        case '*': case '+': case '?':
            error = "nothing to repeat";
            return false;
        case '[':
            return parse_set(out);
        case '.':
            for (auto& x : w) x = ~uint64_t(0);
            *out = one_set(w);
            return true;
        case '^':
            *out = Prog{{OP_BOL, 0, 0}};
            return true;
        case '$':
            *out = Prog{{OP_EOL, 0, 0}};
            return true;
        case '\\': {
            if (i >= s.size()) {
                error = "a \\ ends the pattern";
                return false;
            }
            char e = s[i++];
            if (e == 'b') {
                *out = Prog{{OP_EDGE, 0, 0}};
                return true;
            }
            if (e == '=') {
                *out = Prog{{OP_MARK, 0, 0}};
                return true;
            }
            if (e == '1') {
                word_ref = true;
                *out = Prog{};
                return true;
            }
            if (std::strchr("wWdDsS", e)) {
                put_class(w, e);
            } else {
                put(w, e == 't' ? '\t' : (unsigned char)e);
            }
            *out = one_set(w);
            return true;
        }
        default:
            put(w, c);
            *out = one_set(w);
            return true;
        }
    }

    bool parse_repeat(Prog* out) {
        Prog a;
        if (!parse_atom(&a)) return false;
        while (i < s.size() && (s[i] == '*' || s[i] == '+' || s[i] == '?')) {
            char r = s[i++];
            int32_t n = (int32_t)a.size();
            Prog f;
            if (r == '*') {
                // L: split body, end; body; jmp L
                f.push_back({OP_SPLIT, 1, n + 2});
                append(f, a);
                f.push_back({OP_JMP, 0, 0});
            } else if (r == '+') {
                append(f, a);
                f.push_back({OP_SPLIT, 0, n + 1});
            } else {
                f.push_back({OP_SPLIT, 1, n + 1});
                append(f, a);
            }
            a = f;
        }
        *out = a;
        return true;
    }

    bool parse_concat(Prog* out) {
        Prog r;
        while (i < s.size() && s[i] != '|' && s[i] != ')') {
            Prog a;
            if (!parse_repeat(&a)) return false;
            append(r, a);
        }
        *out = r;
        return true;
    }

    bool parse_alt(Prog* out) {
        Prog a;
        if (!parse_concat(&a)) return false;
        while (i < s.size() && s[i] == '|') {
            ++i;
            Prog b;
            if (!parse_concat(&b)) return false;
            // split L1, L2; L1: a; jmp end; L2: b; end:
            int32_t na = (int32_t)a.size(), nb = (int32_t)b.size();
            Prog f;
            f.push_back({OP_SPLIT, 1, na + 2});
            append(f, a);
            f.push_back({OP_JMP, na + 2 + nb, 0});
            append(f, b);
            a = f;
        }
        *out = a;
        return true;
    }
};

// The bytes a match may start with, and whether it may take none: the
// program walked from its start through everything that takes no byte, at
// a line's start (bol) or past it, where the line may end (eol) or not.
void find_first(SynPattern* p, bool bol, bool eol, uint64_t first[4], bool* empty_ok) {
    std::vector<char> seen(p->prog.size(), 0);
    std::vector<int32_t> stack{0};
    while (!stack.empty()) {
        int32_t pc = stack.back();
        stack.pop_back();
        if (pc < 0 || pc >= (int32_t)p->prog.size() || seen[pc]) continue;
        seen[pc] = 1;
        const SynPattern::Op& op = p->prog[pc];
        switch (op.code) {
        case OP_SET:
            for (int k = 0; k < 4; ++k) first[k] |= p->sets[4 * op.a + k];
            break;
        case OP_SPLIT:
            stack.push_back(op.a);
            stack.push_back(op.b);
            break;
        case OP_JMP:
            stack.push_back(op.a);
            break;
        case OP_MATCH:
            *empty_ok = true;
            break;
        case OP_BOL:
            if (bol) stack.push_back(pc + 1);
            break;
        case OP_EOL:
            if (eol) stack.push_back(pc + 1);
            break;
        default:
            stack.push_back(pc + 1);
        }
    }
}

// The threads of one step: program counters with their colour ends, each
// counter at most once a step.
struct Threads {
    std::vector<int32_t> pc, mark;
    void clear() {
        pc.clear();
        mark.clear();
    }
};

// What the steps that take no byte look at, at one place of the text.
struct Here {
    bool bol;      // the line's start
    bool eol;      // the line's end
    bool before;   // a word byte before it
    bool after;    // a word byte at it
};

Here here_at(const unsigned char* t, int len, bool eol, int pos) {
    return {pos == 0, pos == len && eol, pos > 0 && syn_word_byte(t[pos - 1]), pos < len && syn_word_byte(t[pos])};
}

struct Runner {
    const SynPattern& p;
    std::vector<uint32_t>& seen;
    uint32_t stamp;
    long* budget;

    // Adds the thread at pc (position pos, seen as h) and every one it
    // leads to without taking a byte.
    void add(Threads& l, int32_t pc0, int32_t mark0, int pos, const Here& h) {
        // an explicit stack: a pattern's splits cannot nest the native one.
        // Each counter is taken once a step and pushes at most two, so
        // twice the program's size (and one) always holds it.
        struct Item {
            int32_t pc, mark;
        };
        thread_local std::vector<Item> stack;
        if (stack.size() < 2 * p.prog.size() + 1) stack.resize(2 * p.prog.size() + 1);
        size_t sp = 0;
        stack[sp++] = {pc0, mark0};
        while (sp > 0) {
            Item it = stack[--sp];
            int32_t pc = it.pc;
            if (pc < 0 || pc >= (int32_t)p.prog.size() || seen[pc] == stamp) continue;
            seen[pc] = stamp;
            --*budget;
            const SynPattern::Op& op = p.prog[pc];
            auto push = [&](int32_t to, int32_t m) { stack[sp++] = {to, m}; };
            switch (op.code) {
            case OP_SPLIT:
                // the first choice is looked at first
                push(op.b, it.mark);
                push(op.a, it.mark);
                break;
            case OP_JMP:
                push(op.a, it.mark);
                break;
            case OP_BOL:
                if (h.bol) push(pc + 1, it.mark);
                break;
            case OP_EOL:
                if (h.eol) push(pc + 1, it.mark);
                break;
            case OP_EDGE:
                if (h.before != h.after) push(pc + 1, it.mark);
                break;
            case OP_MARK:
                push(pc + 1, pos);
                break;
            default:
                l.pc.push_back(pc);
                l.mark.push_back(it.mark);
            }
        }
    }

    void next_stamp() {
        if (++stamp == 0) {
            std::fill(seen.begin(), seen.end(), 0);
            stamp = 1;
        }
    }
};

bool in_set(const SynPattern& p, int32_t pc, unsigned char c) {
    const SynPattern::Op& op = p.prog[(size_t)pc];
    return op.code == OP_SET && (p.sets[4 * op.a + (c >> 6)] >> (c & 63) & 1);
}

}  // namespace

bool syn_compile(const std::string& src, SynPattern* out, std::string* error) {
    SynPattern p;
    p.source = src;
    if (src.empty()) {
        *error = "an empty pattern";
        return false;
    }
    Parser ps{src, 0, p.sets, "", false, 0};
    Prog prog;
    if (!ps.parse_alt(&prog)) {
        *error = ps.error;
        return false;
    }
    if (ps.i < src.size()) {
        *error = "unmatched )";
        return false;
    }
    prog.push_back({OP_MATCH, 0, 0});
    p.prog = std::move(prog);
    p.has_word_ref = ps.word_ref;
    for (const SynPattern::Op& op : p.prog) {
        if (op.code == OP_MARK) p.has_mark = true;
        if (op.code == OP_EOL || op.code == OP_EDGE) p.looks_ahead = true;
    }
    find_first(&p, true, true, p.first, &p.empty_ok);
    find_first(&p, false, true, p.first_mid, &p.empty_ok_mid);
    find_first(&p, false, false, p.first_inside, &p.empty_ok_inside);
    *out = std::move(p);
    return true;
}

// (the automaton's fallback: apart from the code run at every key)
[[gnu::cold]] int syn_match_threads(const SynPattern& p, const unsigned char* t, int len, bool eol, int pos, int* mark_end,
                      long* budget, int* reach) {
    if (reach) *reach = pos;
    if (*budget <= 0 || pos > len) return -1;
    thread_local std::vector<uint32_t> seen;
    thread_local uint32_t stamp = 0;
    thread_local Threads a, b;
    if (seen.size() < p.prog.size()) seen.assign(p.prog.size(), 0);
    Runner r{p, seen, stamp, budget};
    r.next_stamp();
    Threads* cur = &a;
    Threads* nxt = &b;
    cur->clear();
    r.add(*cur, 0, -1, pos, here_at(t, len, eol, pos));
    int best = -1, best_mark = -1;
    int at = pos;
    for (;; ++at) {
        for (size_t k = 0; k < cur->pc.size(); ++k)
            if (p.prog[cur->pc[k]].code == OP_MATCH) {
                // the longest match wins; at one length, the first thread
                best = at;
                best_mark = cur->mark[k];
                break;
            }
        if (at >= len || cur->pc.empty() || *budget <= 0) break;
        unsigned char c = t[at];
        nxt->clear();
        r.next_stamp();
        Here h = here_at(t, len, eol, at + 1);
        for (size_t k = 0; k < cur->pc.size(); ++k)
            if (in_set(p, cur->pc[k], c)) r.add(*nxt, cur->pc[k] + 1, cur->mark[k], at + 1, h);
        std::swap(cur, nxt);
    }
    stamp = r.stamp;
    if (reach) *reach = at;
    if (best < 0) return -1;
    *mark_end = best_mark >= 0 ? best_mark : best;
    return best;
}

// ---- the automaton ----------------------------------------------------------------------
//
// The thread lists a pattern's matches pass through, each made once into a
// state, with the state each byte leads to filled in as it is first taken.
// A step costs the budget what the threads would have (the counters they
// visit), so that both stop at the same place. A step that looks at what
// follows the byte (\b, $) has one way for each kind of follower: a word
// byte, another byte (or the text's end short of the line's), the line's
// end. For a pattern with \= each step keeps which thread each of its own
// came from, so that the colour's end of the winning thread is found
// walking back from the match.

namespace {

constexpr int DFA_STATES = 256;        // states at most; past them it is made anew
constexpr int DFA_TRIES = 4;           // made anew so often, the threads take over
constexpr int32_t DFA_FROM_MARK = -2;  // a thread that passed \= in this step
// A step, packed: where the row of the state it leads to starts, that it
// is made, whether that state holds a match, whether it holds no thread,
// and (the high half) what the step costs.
constexpr uint64_t ROW_MASK = (1u << 24) - 1;
constexpr uint64_t STEP_MADE = 1u << 24;
constexpr uint64_t STEP_MATCH = 1u << 25;
constexpr uint64_t STEP_DEAD = 1u << 26;
constexpr int COST_SHIFT = 32;
constexpr size_t DFA_MAX_PROG = (size_t)1 << 30;

}  // namespace

struct SynDfa {
    int kinds = 1;
    bool marks = false;
    std::vector<std::vector<int32_t>> states;   // the threads of each, first first
    std::vector<uint64_t> steps;   // by state (its row), follower kind and byte
    std::map<std::vector<int32_t>, int32_t> index;
    uint64_t start[16] = {};   // by what the first place looks like
    // with \=: where each thread of a step's state came from (its thread in
    // the state before, or DFA_FROM_MARK), by step; the start's the same
    std::unordered_map<uint64_t, std::vector<int32_t>> from;
    std::vector<uint32_t> seen;
    uint32_t stamp = 0;
    Threads list;
    std::vector<uint32_t> path;   // with \=: the row of the state at each place of a run
    int tries = 0;

    // bytes alike for every set of the program (and, when a step may look
    // at the bytes about it, as word bytes) share a class and a column
    uint8_t cls[256] = {};
    int classes = 1;
    size_t row(int32_t s) const { return (size_t)s * (size_t)kinds * (size_t)classes; }
    void clear() {
        states.clear();
        steps.clear();
        index.clear();
        from.clear();
        for (uint64_t& s : start) s = 0;
    }
};

void SynDfaSlot::reset() {
    delete d;
    d = nullptr;
}

namespace {

// The state of the threads in d.list, made when new; -1 when full.
int32_t dfa_state(SynDfa& d) {
    auto it = d.index.find(d.list.pc);
    if (it != d.index.end()) return it->second;
    if ((int)d.states.size() >= DFA_STATES) return -1;
    auto id = (int32_t)d.states.size();
    d.states.push_back(d.list.pc);
    d.steps.resize(d.row(id + 1), 0);
    d.index.emplace(d.list.pc, id);
    return id;
}

uint64_t step_key(int32_t from, int kind, int cls) {
    return ((uint64_t)(uint32_t)(from + 1) << 16) | (uint64_t)kind << 8 | (uint64_t)cls;
}

// The byte classes of p.
void dfa_classes(SynDfa& d, const SynPattern& p) {
    std::map<std::vector<bool>, int> seen;
    size_t nsets = p.sets.size() / 4;
    std::vector<bool> sig(nsets + 1);
    for (unsigned c = 0; c < 256; ++c) {
        for (size_t k = 0; k < nsets; ++k) sig[k] = p.sets[4 * k + (c >> 6)] >> (c & 63) & 1;
        sig[nsets] = p.looks_ahead && syn_word_byte((unsigned char)c);
        auto it = seen.emplace(sig, (int)seen.size()).first;
        d.cls[c] = (uint8_t)it->second;
    }
    d.classes = (int)seen.size();
}

// The step from state `from` (or, when it is -1, the pattern's start) on
// byte c, the place after it seen as h; 0 when the automaton is full.
// Made once for a state and a class of bytes: kept apart from the loop that
// steps, so that the loop takes few cache lines.
[[gnu::cold, gnu::noinline]] uint64_t dfa_step(SynDfa& d, const SynPattern& p, int32_t from, unsigned char c, const Here& h, uint64_t key) {
    long visits = 0;
    Runner r{p, d.seen, d.stamp, &visits};
    r.next_stamp();
    d.list.clear();
    if (from < 0) {
        r.add(d.list, 0, -1, DFA_FROM_MARK, h);
    } else {
        const std::vector<int32_t>& pcs = d.states[(size_t)from];
        for (size_t k = 0; k < pcs.size(); ++k)
            if (in_set(p, pcs[k], c)) r.add(d.list, pcs[k] + 1, (int32_t)k, DFA_FROM_MARK, h);
    }
    d.stamp = r.stamp;
    int32_t to = dfa_state(d);
    if (to < 0) return 0;
    if (d.marks) d.from[key] = d.list.mark;
    uint64_t v = d.row(to) | STEP_MADE | (uint64_t)(-visits) << COST_SHIFT;
    if (d.list.pc.empty()) v |= STEP_DEAD;
    for (int32_t pc : d.list.pc)
        if (p.prog[(size_t)pc].code == OP_MATCH) v |= STEP_MATCH;
    return v;
}

// The follower kind of place at+1.
int kind_after(const unsigned char* t, int len, bool eol, int at) {
    if (at + 1 < len) return syn_word_byte(t[at + 1]) ? 0 : 1;
    return eol ? 2 : 1;
}

// The colour's end of the match at best: the first thread that matched
// there followed back to where it passed \= (-1 when it did not). path
// holds the state at each place from pos.
[[gnu::noinline]] int dfa_mark(const SynDfa& d, const SynPattern& p, const unsigned char* t, int len, bool eol, int pos, int skey,
             int best, const std::vector<uint32_t>& path) {
    auto state = [&](int a) { return (int32_t)(path[(size_t)(a - pos)] / d.row(1)); };
    const std::vector<int32_t>& last = d.states[(size_t)state(best)];
    int32_t k = 0;
    while (p.prog[(size_t)last[(size_t)k]].code != OP_MATCH) ++k;
    for (int a = best;; --a) {
        uint64_t key = a == pos ? step_key(-1, skey, 0)
                                : step_key(state(a - 1), d.kinds == 1 ? 0 : kind_after(t, len, eol, a - 1), d.cls[t[a - 1]]);
        k = d.from.at(key)[(size_t)k];
        if (k == DFA_FROM_MARK) return a;
        if (a == pos || k < 0) return -1;
    }
}

// p's automaton, with no state yet.
[[gnu::cold, gnu::noinline]] void dfa_make(const SynPattern& p) {
    p.dfa.d = new SynDfa;
    p.dfa.d->kinds = p.looks_ahead ? 3 : 1;
    p.dfa.d->marks = p.has_mark;
    p.dfa.d->seen.assign(p.prog.size(), 0);
    dfa_classes(*p.dfa.d, p);
}

// Runs the automaton; false when it filled up (then it is made anew).
bool dfa_run(SynDfa& d, const SynPattern& p, const unsigned char* t, int len, bool eol, int pos, long* budget,
             int* best_out, int* mark_out, int* reach) {
    // what the start looks at: only the line's start, unless a step may
    // look at the bytes about it
    int skey = pos == 0;
    if (d.kinds > 1)
        skey |= (pos == len && eol) << 1 | (pos > 0 && syn_word_byte(t[pos - 1])) << 2 |
                (pos < len && syn_word_byte(t[pos])) << 3;
    uint64_t v = d.start[skey];
    if (!v) {
        v = dfa_step(d, p, -1, 0, here_at(t, len, eol, pos), step_key(-1, skey, 0));
        if (!v) return false;
        d.start[skey] = v;
    }
    std::vector<uint32_t>& path = d.path;
    const bool marks = d.marks, ahead = d.kinds > 1;
    if (marks) path.clear();
    const uint64_t* steps = d.steps.data();
    long left = *budget;
    int best = -1;
    auto row = (uint32_t)(v & ROW_MASK);
    int at = pos;
    for (;; ++at) {
        left -= (long)(v >> COST_SHIFT);
        if (marks) path.push_back(row);
        if (v & STEP_MATCH) best = at;
        if (at >= len || (v & STEP_DEAD) || left <= 0) break;
        int kind = ahead ? kind_after(t, len, eol, at) : 0;
        unsigned char c = t[at];
        size_t slot = row + (size_t)(kind * d.classes + d.cls[c]);
        uint64_t w = steps[slot];
        // a state that stays as it is keeps its row: the next look need
        // not wait for this one
        if (w == v) continue;
        if (!w) {
            Here h{false, kind == 2, syn_word_byte(c), kind == 0};
            auto s = (int32_t)(row / d.row(1));
            w = dfa_step(d, p, s, c, h, step_key(s, kind, d.cls[c]));
            if (!w) return false;
            steps = d.steps.data();
            d.steps[slot] = w;
        }
        v = w;
        row = (uint32_t)(v & ROW_MASK);
    }
    *budget = left;
    *reach = at;
    *best_out = best;
    *mark_out = best >= 0 && marks ? dfa_mark(d, p, t, len, eol, pos, skey, best, path) : -1;
    return true;
}

}  // namespace

int syn_match(const SynPattern& p, const unsigned char* t, int len, bool eol, int pos, int* mark_end,
              long* budget, int* reach) {
    int far = pos;
    if (!reach) reach = &far;
    *reach = pos;
    if (*budget <= 0 || pos > len) return -1;
    if (p.prog.size() < DFA_MAX_PROG) {
        if (!p.dfa.d) dfa_make(p);
        SynDfa& d = *p.dfa.d;
        if (d.tries < DFA_TRIES) {
            int best, mark;
            if (dfa_run(d, p, t, len, eol, pos, budget, &best, &mark, reach)) {
                if (best < 0) return -1;
                *mark_end = mark >= 0 ? mark : best;
                return best;
            }
            d.clear();
            ++d.tries;
        }
    }
    return syn_match_threads(p, t, len, eol, pos, mark_end, budget, reach);
}

std::string syn_with_word(const std::string& src, const std::string& word) {
    std::string out;
    for (size_t i = 0; i < src.size(); ++i) {
        if (src[i] == '\\' && i + 1 < src.size()) {
            if (src[i + 1] == '1') {
                for (char c : word) {
                    out += '\\';
                    out += c;
                }
            } else {
                out += src[i];
                out += src[i + 1];
            }
            ++i;
            continue;
        }
        out += src[i];
    }
    return out;
}
