// Command lines, and the commands that run one by name or as typed.
#include "macro/cmdline.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>

#include "core/commands.h"
#include "core/editor.h"
#include "text/undo.h"
#include "core/report.h"
#include "display/message.h"
#include "macro/evaluate.h"
#include "macro/procs.h"
#include "macro/tokens.h"
#include "macro/values.h"
#include "files/complete.h"
#include "text/buffer.h"

// The three extra bytes are the two brackets and the terminator, so a name may hold at most NBUFN
// - 3 bytes: "abc" needs 6 and gives "[abc]". A name that does not fit leaves out untouched.
bool procedure_buffer_name(char* out, const char* name) {
    size_t len = std::strlen(name);
    if (len + 3 > (size_t)NBUFN) return false;
    out[0] = '[';
    std::memcpy(out + 1, name, len);
    out[len + 1] = ']';
    out[len + 2] = 0;
    return true;
}

// The report and the text of the failing line, for the continue prompt,
// which shows both whatever is drawn meanwhile.
static void keep_error_report(const char* report, Buffer* bp, int line_number, const char* reason) {
    LoopState& L = ed->loop;
    // a report cut to the prompt's room is still a report: only shown
    std::string full = report;
    if (reason && *reason) full.append(": ").append(reason);
    size_t n = std::min(full.size(), sizeof L.error_report - 1);
    std::memcpy(L.error_report, full.data(), n);
    L.error_report[n] = 0;
    L.error_line[0] = 0;
    if (!bp || line_number < 1) return;
    TextLine* lp = bp->header->succ();
    for (int i = 1; i < line_number && lp != bp->header; ++i) lp = lp->succ();
    if (lp == bp->header) return;
    int len = lp->used_len < (int)sizeof L.error_line - 1 ? lp->used_len : (int)sizeof L.error_line - 1;
    std::memcpy(L.error_line, lp->text(), (size_t)len);
    L.error_line[len] = 0;
}

void macro_error(const char* message, Buffer* bp, int line_number, const char* reason) {
    char text[NSTRING * 3];
    size_t k = 0;
    text[k++] = '\n';
    // the message is written as a format would show it: "%%" is one "%"
    for (const char* p = message; *p && k + 1 < sizeof text; ++p) {
        if (p[0] == '%' && p[1] == '%') ++p;
        text[k++] = *p;
    }
    text[k] = 0;
    std::snprintf(text + k, sizeof text - k, " in < %s> at line %d", bp ? bp->buf_name : "",
                  line_number);
    ed->loop.error_wait = true;
    keep_error_report(text + 1, bp, line_number, reason);
    msg_force(text);
}

// A numeric argument held within the harness limit, when one is set.
static int limit_arg(int n) {
    // Zero or less means no limit. With a limit of 100, 5000 becomes 100 and -5000 becomes -100.
    int32_t lim = ed->macro.arg_limit;
    if (lim <= 0) return n;
    if (n > lim) return lim;
    if (n < -lim) return -lim;
    return n;
}

int run_command_line(const char* text) {
    MacroState& m = ed->macro;
    if (m.false_if_depth != 0) return TRUE;
    ed->prev_cmd_flags = ed->cmd_flags;
    ed->cmd_flags = 0;
    const char* saved_cursor = m.line_cursor;
    m.line_cursor = text;

    char word[NSTRING];
    int s = take_evaluated_token(word);
    if (s != TRUE) {
        m.line_cursor = saved_cursor;
        return s;
    }
    int f = FALSE, n = 1;
    if (token_kind(word) != TOK_WORD) {
        // a numeric argument, whose value is taken once more
        const char* v = eval_token(word);
        n = limit_arg(text_to_int(v ? v : ""));
        f = TRUE;
        s = take_evaluated_token(word);
        if (s != TRUE) {
            m.line_cursor = saved_cursor;
            return s;
        }
    }

    bool saved_exec = m.executing_line;
    if (CommandFn fn = find_command(word)) {
        // inside an undo group each command is a step an undo in it takes back
        if (ed->undo.group_depth > 0) undo_boundary();
        m.executing_line = true;
        s = fn(f, n);
        m.executing_line = saved_exec;
    } else {
        char bname[NBUFN];
        Buffer* bp = procedure_buffer_name(bname, word) ? buffer_find(bname, false, 0) : nullptr;
        if (!bp) {
            msg_write("%s", "[No such function]");
            m.line_cursor = saved_cursor;
            return FALSE;
        }
        m.executing_line = true;
        s = TRUE;
        for (int i = 0; i < n && s == TRUE; ++i) s = run_procedure_buffer(bp);
        m.executing_line = saved_exec;
    }
    m.line_cursor = saved_cursor;
    ed->set.status = s == TRUE ? TRUE : FALSE;
    return s;
}

// ---- commands ---------------------------------------------------------------------

int execute_named_command(int f, int n) {
    MacroState& m = ed->macro;
    char name[NSTRING];
    if (m.executing_line) {
        next_token(name, sizeof name);
        const char* v = eval_token(name);
        if (!v) v = "";
        if (std::strcmp(v, ERROR_TEXT) == 0) return FALSE;
        CommandFn fn = find_command(v);
        if (!fn) {
            msg_write("%s", "[No such function]");
            return FALSE;
        }
        // the command asks the user for its arguments
        m.executing_line = false;
        int s = fn(f, n);
        // This branch is entered with executing_line true, so true is the value to put back.
        m.executing_line = true;
        return s;
    }
    int s = TRUE;
    CommandFn fn = ask_command_name(": ", &s);
    if (s == ABORTED) return s;
    if (!fn) {
        msg_write("%s", "[No such function]");
        return FALSE;
    }
    return fn(f, n);
}

int execute_command_line(int, int) {
    char line[NSTRING];
    int s = get_reply(": ", line, sizeof line);
    if (s != TRUE) return s;
    // a line cut to fit would run something else
    if (ed->macro.arg_cut) {
        msg_write("%%Command line too long");
        return FALSE;
    }
    // A false !if left open would make run_command_line skip the typed line, so the depth is
    // cleared first.
    ed->macro.false_if_depth = 0;
    return run_command_line(line);
}
