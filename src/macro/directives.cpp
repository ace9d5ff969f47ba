// The directives of procedures.
#include "macro/directives.h"

#include <cstring>

#include "core/editor.h"
#include "macro/cmdline.h"
#include "macro/evaluate.h"
#include "macro/tokens.h"
#include "macro/values.h"

namespace {

// A row's index is its DIR_ value, so the rows must keep the order of that enum. Just the compared
// characters count: "returning" is DIR_RETURN, while "els" matches nothing.
struct DirectiveName {
    const char* name;
    int compared;   // leading characters compared
};

// In this order: endwhile is reached only after endif and endm fail on it.
constexpr DirectiveName directive_table[NDIRECTIVES] = {
    {"if", 2},    {"else", 4},  {"endif", 5},    {"goto", 4},  {"return", 6},
    {"endm", 4},  {"while", 5}, {"endwhile", 8}, {"break", 5}, {"force", 5},
};

// The line after the one a loop line jumps to.
int jump_past(Execution& x, int line, int* at) {
    int j = x.lines[line].jump;
    if (j < 0) {
        macro_error("%%Internal While loop error", x.bp, line + 1);
        return DIRECTIVE_FAILED;
    }
    *at = j + 1;
    return DIRECTIVE_NEXT;
}

// Reads the directive's argument from args into tok.
int read_argument(const char* args, char* tok) {
    MacroState& m = ed->macro;
    // take_evaluated_token reads at line_cursor, so the cursor is set to the directive's text
    // first.
    m.line_cursor = args;
    return take_evaluated_token(tok);
}

int go_to_label(Execution& x, const char* args, int line, int* at) {
    MacroState& m = ed->macro;
    split_token(args, m.goto_label, sizeof m.goto_label);
    size_t len = std::strlen(m.goto_label);
    // an empty label would match every label line
    if (len > 0) {
        for (int i = 0; i < x.count; ++i) {
            const char* t = x.lines[i].text;
            // The search starts at the top and compares as many characters as the wanted label
            // has, so "end" also stops at "*ending" if that comes first. The run goes on after the
            // label line.
            if (t[0] == '*' && std::strncmp(t + 1, m.goto_label, len) == 0) {
                *at = i + 1;
                return DIRECTIVE_NEXT;
            }
        }
    }
    macro_error("%%No such label", x.bp, line + 1);
    return DIRECTIVE_FAILED;
}

}  // namespace

int directive_number(const char* word) {
    for (int i = 0; i < NDIRECTIVES; ++i)
        if (std::strncmp(word, directive_table[i].name, (size_t)directive_table[i].compared) == 0)
            return i;
    return -1;
}

// The depth d counts the !if blocks being skipped; at 0 lines run, and an !if that was true is not
// counted. A false !if makes it 1, an !if inside that makes it 2, and the inner !endif brings it
// back to 1.
int run_directive(Execution& x, int dir, const char* args, int* at) {
    MacroState& m = ed->macro;
    int& d = m.false_if_depth;
    int line = *at;
    *at = line + 1;
    char tok[NSTRING];
    switch (dir) {
    case DIR_IF:
        if (d > 0) {
            ++d;
        } else {
            if (read_argument(args, tok) != TRUE) return DIRECTIVE_END;
            if (!text_to_bool(tok)) d = 1;
        }
        return DIRECTIVE_NEXT;
    case DIR_ELSE:
        // At depth 2 or more the !else belongs to a block inside a skipped one, so neither branch
        // may run and the depth stays.
        if (d == 0)
            d = 1;
        else if (d == 1)
            d = 0;
        return DIRECTIVE_NEXT;
    case DIR_ENDIF:
        // At depth 0 the !endif closes an !if that was never counted, so there is nothing to take
        // off.
        if (d > 0) --d;
        return DIRECTIVE_NEXT;
    case DIR_GOTO:
        if (d > 0) return DIRECTIVE_NEXT;
        return go_to_label(x, args, line, at);
    case DIR_RETURN:
        if (d > 0) return DIRECTIVE_NEXT;
        // Without a value $rval stays as it was; the execution ends either way.
        if (read_argument(args, tok) == TRUE) copy_cut(ed->set.rval, sizeof ed->set.rval, tok);
        return DIRECTIVE_END;
    case DIR_WHILE:
        // The loop is passed over whole, so the !if and !endif lines in it do not touch the depth.
        if (d > 0) return jump_past(x, line, at);
        if (read_argument(args, tok) != TRUE) return DIRECTIVE_END;
        if (text_to_bool(tok)) return DIRECTIVE_NEXT;
        return jump_past(x, line, at);
    case DIR_ENDWHILE:
        if (d > 0) {
            --d;
            return DIRECTIVE_NEXT;
        }
        if (x.lines[line].jump < 0) {
            macro_error("%%Internal While loop error", x.bp, line + 1);
            return DIRECTIVE_FAILED;
        }
        *at = x.lines[line].jump;
        return DIRECTIVE_NEXT;
    case DIR_BREAK:
        if (d > 0) return DIRECTIVE_NEXT;
        // Leaving from inside a true !if needs no tidying, because the depth is 0 here.
        return jump_past(x, line, at);
    case DIR_FORCE:
        // The result is dropped, so a failing command does not stop the procedure.
        // run_command_line itself does nothing while the depth is not 0.
        run_command_line(args);
        return DIRECTIVE_NEXT;
    default:   // !endm is taken before directives run
        return DIRECTIVE_NEXT;
    }
}
