// The functions of the macro language and the random-number generator.
#include "macro/functions.h"
#include "files/findfile.h"

#include <cstdlib>
#include <cstring>

#include "commands/abbrev.h"
#include "text/charclass.h"
#include "core/bindings.h"
#include "core/editor.h"

#include "core/keytext.h"
#include "core/lookup.h"
#include "display/keyread.h"
#include "core/report.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "files/fileio.h"
#include "macro/evaluate.h"
#include "macro/procs.h"
#include "macro/values.h"
#include "search/pattern.h"
#include "text/buffer.h"
#include "text/undo.h"

namespace {

// Deep enough for any real expression; a line of thousands of nested calls
// must not exhaust the stack.
constexpr int MAX_EVAL_DEPTH = 256;

using Args = char[3][NSTRING];
using FuncFn = const char* (*)(Args& a);

struct Function {
    const char* name;
    // At most 3, the room in Args. eval_function reads exactly this many tokens, so an entry's
    // function must not look at an argument beyond its arity: that slot is uninitialised.
    int arity;
    // May return a pointer into the arguments, to a literal or to out(), because eval_function
    // copies whatever is not already in a result buffer. It must not return null, which is why
    // lookups that can fail turn null into an empty text.
    FuncFn fn;
};

// Shared by all nested calls, so a value here lasts only until the next function runs. Writers
// such as f_lower and f_reverse do not check the size, so the buffer needs room for a full
// argument of NSTRING bytes.
char* out() { return ed->macro.fn_result; }

int32_t num(const char* s) { return text_to_int(s); }
const char* num_text(int32_t v) { return int_to_text(v); }
const char* truth(bool b) { return bool_to_text(b); }

const char* division_by_zero() {
    msg_write("%%Division by Zero is illegal");
    return ERROR_TEXT;
}

// n bytes of s from offset start, as the result.
const char* piece(const char* s, int start, int n) {
    if (n < 0) n = 0;
    std::memmove(out(), s + start, n);
    out()[n] = 0;
    return out();
}

// Marks of the current window by number; null when unset or no such mark.
const TextLine* mark_line(int32_t m) {
    if (m < 0 || m >= NMARKS) return nullptr;
    return ed->cur_window->mark_line[m];
}

const char* f_abbrev(Args& a) {
    const char* x = find_abbreviation(a[0]);
    return x ? x : "";
}
const char* f_abs(Args& a) { return num_text(wrap_abs(num(a[0]))); }
const char* f_add(Args& a) { return num_text(wrap_add(num(a[0]), num(a[1]))); }
// Both arguments were evaluated before this runs, so a false first one does not keep the second
// from being evaluated, side effects included. The same holds for f_or.
const char* f_and(Args& a) { return truth(text_to_bool(a[0]) && text_to_bool(a[1])); }
// Bytes above 127 come out negative: 0xE9 gives -23. An empty text gives 0.
const char* f_ascii(Args& a) { return num_text((signed char)a[0][0]); }
const char* f_band(Args& a) { return num_text(num(a[0]) & num(a[1])); }
const char* f_bind(Args& a) { return key_binding_name(a[0]); }
const char* f_bnot(Args& a) { return num_text(~num(a[0])); }
const char* f_bor(Args& a) { return num_text(num(a[0]) | num(a[1])); }
const char* f_bxor(Args& a) { return num_text(num(a[0]) ^ num(a[1])); }

const char* f_call(Args& a) {
    char bname[NBUFN];
    size_t len = std::strlen(a[0]);
    // a name cut to fit would be another procedure: too long is unknown
    if (len + 2 >= sizeof bname) return ERROR_TEXT;
    // Procedures live in buffers with bracketed names: "foo" is looked up as "[foo]", which takes
    // len + 3 bytes with the terminator.
    bname[0] = '[';
    std::memcpy(bname + 1, a[0], len);
    bname[len + 1] = ']';
    bname[len + 2] = 0;
    Buffer* bp = buffer_find(bname, false, 0);
    if (!bp) return ERROR_TEXT;
    run_procedure_buffer(bp);
    // The value is the text left in rval once the procedure has run; the run's own status is not
    // looked at.
    return ed->set.rval;
}

const char* f_cat(Args& a) {
    size_t l0 = std::strlen(a[0]);
    size_t l1 = std::strlen(a[1]);
    const size_t most = NSTRING - 1;
    if (l0 > most) l0 = most;
    // The first text has priority and the second loses its tail, so the result never exceeds
    // NSTRING - 1 characters.
    if (l0 + l1 > most) l1 = most - l0;
    std::memcpy(out(), a[0], l0);
    std::memcpy(out() + l0, a[1], l1);
    out()[l0 + l1] = 0;
    return out();
}

const char* f_chr(Args& a) {
    // Only the low byte counts: 321 gives "A", as 65 does. 0 and 256 give an empty text, since the
    // byte is then the terminator itself.
    out()[0] = (char)(num(a[0]) & 0xFF);
    out()[1] = 0;
    return out();
}

const char* f_divide(Args& a) {
    int32_t d = num(a[1]);
    if (d == 0) return division_by_zero();
    return num_text(wrap_div(num(a[0]), d));
}

const char* f_env(Args& a) {
    const char* v = std::getenv(a[0]);
    if (!v) return "";
    // An unset variable gives an empty text, but one that does not fit is an error rather than a
    // shortened value the macro could mistake for the real one.
    if (!copy_whole(out(), NRESULT, v)) {
        msg_write("%%Value of %s is too long", a[0]);
        return ERROR_TEXT;
    }
    return out();
}

const char* f_equal(Args& a) { return truth(num(a[0]) == num(a[1])); }
const char* f_exist(Args& a) { return truth(fio_exists(a[0])); }

const char* f_find(Args& a) {
    const char* path = find_file_on_path(a[0], true);
    if (!path) return "";
    if (!copy_whole(out(), NRESULT, path)) {
        msg_write("%%File name too long");
        return ERROR_TEXT;
    }
    return out();
}

const char* f_greater(Args& a) { return truth(num(a[0]) > num(a[1])); }

const char* f_group(Args& a) {
    int32_t g = num(a[0]);
    if (g < 0 || g > 9) return ERROR_TEXT;
    return group_text(g);
}

const char* f_gtc(Args&) {
    char buf[KEYTEXT_LEN + 16];
    buf[0] = 0;
    key_to_text(get_command_key(), buf);
    copy_cut(out(), NRESULT, buf);
    return out();
}

const char* f_gtk(Args&) {
    KeyCode k = get_key();
    int c = k & 0xFF;
    // Turns a control key into its ASCII control code by flipping bit 0x40: CTRL with 'A' (0x41)
    // gives 0x01. '?' is singled out to give DEL. CTRL with '@' gives 0 and so an empty text.
    if (k & CTRL) c = c == '?' ? 0x7F : (c ^ 0x40) & 0xFF;
    out()[0] = (char)c;
    out()[1] = 0;
    return out();
}

const char* f_indirect(Args& a) {
    // The argument is already a value; this evaluates it a second time as a token. If that value
    // names a function, its arguments are read from the command line that follows. eval_token may
    // write over a[0], which is allowed because it is a private buffer of NSTRING bytes.
    const char* v = eval_token(a[0]);
    return v ? v : "";
}

const char* f_isnum(Args& a) { return truth(text_is_number(a[0])); }

const char* f_left(Args& a) {
    int32_t n = num(a[1]);
    int len = (int)std::strlen(a[0]);
    // Zero or a negative count gives nothing here, whereas f_right takes a negative count to mean
    // the whole text.
    if (n <= 0) return "";
    return piece(a[0], 0, n < len ? n : len);
}

const char* f_length(Args& a) { return num_text((int32_t)std::strlen(a[0])); }
const char* f_less(Args& a) { return truth(num(a[0]) < num(a[1])); }

const char* f_lower(Args& a) {
    int i = 0;
    for (; a[0][i]; ++i) out()[i] = (char)to_lower((unsigned char)a[0][i]);
    out()[i] = 0;
    return out();
}

const char* f_mid(Args& a) {
    int len = (int)std::strlen(a[0]);
    int32_t p = num(a[1]);
    int32_t n = num(a[2]);
    // The empty text must leave here: below, any position would be clamped to len, that is 0, and
    // start would become -1.
    if (len == 0 || n <= 0) return "";
    // a position before the text starts it at its first character; a
    // negative one, like one past the end, is its last character
    if (p == 0) p = 1;
    if (p < 0 || p > len) p = len;
    int start = p - 1;
    int rest = len - start;
    // The count is cut to what is left: for "abcde", position 2 and count 10, start is 1 and rest
    // is 4, giving "bcde".
    return piece(a[0], start, n < rest ? n : rest);
}

const char* f_mkcol(Args& a) {
    int32_t m = num(a[0]);
    const TextLine* lp = mark_line(m);
    if (!lp) {
        msg_write("No mark %d in this window", m);
        // -1 marks failure because 0 can be a real column; f_mkline uses 0 instead.
        return num_text(-1);
    }
    return num_text(display_column(lp, ed->cur_window->mark_off[m]));
}

const char* f_mkline(Args& a) {
    int32_t m = num(a[0]);
    const TextLine* lp = mark_line(m);
    if (!lp) {
        msg_write("No mark %d in this window", m);
        return num_text(0);
    }
    return num_text(line_number(ed->cur_buffer, const_cast<TextLine*>(lp)));
}

const char* f_modulo(Args& a) {
    int32_t d = num(a[1]);
    if (d == 0) return division_by_zero();
    return num_text(wrap_mod(num(a[0]), d));
}

const char* f_negate(Args& a) { return num_text(wrap_neg(num(a[0]))); }
const char* f_not(Args& a) { return truth(!text_to_bool(a[0])); }
const char* f_or(Args& a) { return truth(text_to_bool(a[0]) || text_to_bool(a[1])); }

const char* f_reverse(Args& a) {
    int len = (int)std::strlen(a[0]);
    for (int i = 0; i < len; ++i) out()[i] = a[0][len - 1 - i];
    out()[len] = 0;
    return out();
}

const char* f_right(Args& a) {
    int32_t n = num(a[1]);
    int len = (int)std::strlen(a[0]);
    if (n < 0 || n >= len) return piece(a[0], 0, len);
    // For "abcde" and 2 this copies from offset 3, giving "de". A count of 0 copies nothing.
    return piece(a[0], len - n, n);
}

const char* f_rnd(Args& a) {
    int32_t n = num(a[0]);
    // 1 to |0| is no range at all
    if (n == 0) return division_by_zero();
    // The sign is dropped, so -6 and 6 both give 1 to 6. Negating in unsigned arithmetic keeps the
    // smallest int32_t defined, where a signed negation would overflow.
    uint32_t range = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
    uint32_t r = (uint32_t)next_random() % range + 1u;
    return num_text((int32_t)r);
}

// Compares bytes exactly, so "A" and "a" differ, and so do "1" and "01"; f_equal converts both
// texts to numbers first.
const char* f_sequal(Args& a) { return truth(std::strcmp(a[0], a[1]) == 0); }
const char* f_sgreater(Args& a) { return truth(std::strcmp(a[0], a[1]) > 0); }
const char* f_sindex(Args& a) { return num_text(find_substring(a[0], a[1])); }
const char* f_sless(Args& a) { return truth(std::strcmp(a[0], a[1]) < 0); }

const char* f_slower(Args& a) {
    unsigned char c = (unsigned char)a[0][0];
    // Only the first character of each text is used. An empty first text changes nothing, so entry
    // 0 is never written.
    if (c) ed->cmds.case_upper_map[c] = (unsigned char)a[1][0];
    return "";
}

const char* f_subtract(Args& a) { return num_text(wrap_sub(num(a[0]), num(a[1]))); }

const char* f_supper(Args& a) {
    unsigned char c = (unsigned char)a[0][0];
    // eval_function folds function names through this same map, so a change here also affects how
    // later names are matched. An empty second text stores 0, which eval_function takes as "leave
    // the character alone".
    if (c) ed->cmds.case_lower_map[c] = (unsigned char)a[1][0];
    return "";
}

const char* f_times(Args& a) { return num_text(wrap_mul(num(a[0]), num(a[1]))); }

const char* f_trim(Args& a) {
    int len = (int)std::strlen(a[0]);
    while (len > 0 && (a[0][len - 1] == ' ' || a[0][len - 1] == '\t')) --len;
    return piece(a[0], 0, len);
}

const char* f_true(Args& a) { return truth(num(a[0]) == 42); }

const char* f_upper(Args& a) {
    int i = 0;
    for (; a[0][i]; ++i) out()[i] = (char)to_upper((unsigned char)a[0][i]);
    out()[i] = 0;
    return out();
}

const char* f_xlate(Args& a) {
    // Built in its own buffer, which eval_function recognises and returns without copying.
    char* x = ed->macro.xlate_result;
    const size_t to_len = std::strlen(a[2]);
    int i = 0;
    for (; a[0][i] && i < NSTRING - 1; ++i) {
        char c = a[0][i];
        // The first occurrence decides when a character is repeated in the second text. With
        // "cab", "abc" and "xy", c is at offset 2, beyond "xy", and stays, while a and b become x
        // and y: "cxy".
        const char* at = std::strchr(a[1], c);
        // a character without a counterpart in the third text stays itself
        if (at && (size_t)(at - a[1]) < to_len) c = a[2][at - a[1]];
        x[i] = c;
    }
    x[i] = 0;
    return x;
}

// Sorted in byte order; the first three letters of each name are unique.
const Function function_table[NFUNCS] = {
    {"abbrev", 1, f_abbrev},   {"abs", 1, f_abs},         {"add", 2, f_add},
    {"and", 2, f_and},         {"ascii", 1, f_ascii},     {"band", 2, f_band},
    {"bind", 1, f_bind},       {"bnot", 1, f_bnot},       {"bor", 2, f_bor},
    {"bxor", 2, f_bxor},       {"call", 1, f_call},       {"cat", 2, f_cat},
    {"chr", 1, f_chr},         {"divide", 2, f_divide},   {"env", 1, f_env},
    {"equal", 2, f_equal},     {"exist", 1, f_exist},     {"find", 1, f_find},
    {"greater", 2, f_greater}, {"group", 1, f_group},     {"gtc", 0, f_gtc},
    {"gtk", 0, f_gtk},         {"indirect", 1, f_indirect}, {"isnum", 1, f_isnum},
    {"left", 2, f_left},       {"length", 1, f_length},   {"less", 2, f_less},
    {"lower", 1, f_lower},     {"mid", 3, f_mid},         {"mkcol", 1, f_mkcol},
    {"mkline", 1, f_mkline},   {"modulo", 2, f_modulo},   {"negate", 1, f_negate},
    {"not", 1, f_not},         {"or", 2, f_or},           {"reverse", 1, f_reverse},
    {"right", 2, f_right},     {"rnd", 1, f_rnd},         {"sequal", 2, f_sequal},
    {"sgreater", 2, f_sgreater}, {"sindex", 2, f_sindex}, {"sless", 2, f_sless},
    {"slower", 2, f_slower},   {"subtract", 2, f_subtract}, {"supper", 2, f_supper},
    {"times", 2, f_times},     {"trim", 1, f_trim},       {"true", 1, f_true},
    {"upper", 1, f_upper},     {"xlate", 3, f_xlate},
};

// Functions are known by their first three letters.
int find_function(const char* name) {
    // The table order must agree with this three-letter comparison or the bisection misses
    // entries. "len" and "lengthy" both find "length", but "le" finds nothing, because its
    // terminator is compared too.
    return bisect_by_name(
        function_table, NFUNCS, name, [](const Function& f) { return f.name; },
        [](const char* a, const char* b) { return std::strncmp(a, b, 3); });
}

}  // namespace

const char* function_name(int idx) { return idx >= 0 && idx < NFUNCS ? function_table[idx].name : ""; }

int32_t next_random() {
    const int64_t M = 2147483647;
    int64_t s = ed->set.seed;
    // Schrage's form of 16807 * s mod M; done in 64 bits so that any stored
    // state, even one the formula was not meant for, stays defined
    int64_t r = 16807 * (s % 127773) - 2836 * (s / 127773);
    while (r < 1) r += M;
    // The result is also the next state, so setting the seed again replays the sequence. It lies
    // between 1 and 2147483647: a seed of 1 gives 16807, and 127773 gives -2836, which one
    // addition of M lifts to 2147480811.
    ed->set.seed = (int32_t)r;
    return (int32_t)r;
}

const char* eval_function(char* name) {
    for (char* p = name; *p; ++p) {
        // Folds the name in place, inside the caller's token buffer. A zero entry means no
        // mapping; storing it would end the name early.
        unsigned char lower = ed->cmds.case_lower_map[(unsigned char)*p];
        if (lower) *p = (char)lower;
    }
    int idx = find_function(name);
    if (idx < 0) {
        msg_write("%%No such function as '%s'", name);
        return ERROR_TEXT;
    }
    MacroState& m = ed->macro;
    // The depth is shared through the editor state, so it counts calls nested in arguments as well
    // as those made through f_indirect.
    if (m.eval_depth >= MAX_EVAL_DEPTH) {
        msg_write("%%Expression nested too deeply");
        return ERROR_TEXT;
    }
    const Function& f = function_table[idx];
    Args args;
    ++m.eval_depth;
    for (int i = 0; i < f.arity; ++i) {
        // Each value is copied into args before the next token is evaluated, since a nested call
        // reuses fn_result. For "&add &add 1 2 3" the inner call fills args[0] with "3", the outer
        // then reads "3", and the sum is 6.
        if (take_evaluated_token(args[i]) != TRUE) {
            // Every way out after the increment must undo it, or failed calls would gradually use
            // up the allowed depth.
            --m.eval_depth;
            return ERROR_TEXT;
        }
    }
    const char* r = f.fn(args);
    --m.eval_depth;
    // results that live in the arguments or elsewhere end up in our buffer
    if (r != m.fn_result && r != m.xlate_result) {
        // args ends with this call, and f_indirect can return a pointer into it, so the text must
        // be moved out before returning.
        copy_cut(m.fn_result, NRESULT, r);
        r = m.fn_result;
    }
    return r;
}
