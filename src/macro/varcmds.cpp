// The variable commands: set, global, local, display, and the lists of
// variables and functions.
#include <cstdio>
#include <cstring>

#include "core/commands.h"
#include "core/editor.h"
#include "display/keyread.h"
#include "core/report.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/window.h"
#include "macro/envvars.h"
#include "macro/evaluate.h"
#include "macro/functions.h"
#include "macro/tokens.h"
#include "macro/values.h"
#include "macro/variables.h"
#include "text/buffer.h"
#include "text/line.h"

namespace {

// Room for any name the reader may be given; locate_variable refuses the
// ones too long to be a variable.
constexpr int NAME_BUF = NSTRING;

// Room for a value given to set: a variable holds text of any length, so
// this is only the longest reply or command-line token set takes.
constexpr int VALUE_BUF = 1024;

// The variable name: on a command line the next token as written (not
// evaluated), interactively a reply to the prompt.
int read_name(const char* prompt, char* name) {
    name[0] = 0;
    // While a command line runs, the name comes from it and this returns TRUE even for an empty
    // token; locate_variable then finds nothing and the caller reports it.
    if (ed->macro.executing_line) {
        next_token(name, NAME_BUF);
        return TRUE;
    }
    return take_argument(prompt, name, NAME_BUF, CTRL | 'M');
}

int no_such_variable(const char* name) {
    msg_write("%%No such variable as '%s'", name);
    return FALSE;
}

// With $debug on: shows what was done and waits for a key; the abort key
// stops the running procedure.
int debug_echo(const char* text) {
    msg_force(text);
    update_display(false);
    PromptScope waiting;  // drawn again after a size change
    if (get_key() == ed->loop.abort_key) {
        msg_force("[Macro aborted]");
        return FALSE;
    }
    return TRUE;
}

// Shared body of global and local. locate_variable finds or creates the slot in the given scope,
// and assigning "" gives it a value, so declaring an existing variable again empties it.
int declare(const char* prompt, int scope, const char* echo) {
    char name[NAME_BUF];
    int s = read_name(prompt, name);
    if (s != TRUE) return s;
    VarRef ref = locate_variable(name, sizeof name, scope);
    if (ref.kind == VAR_NONE) return no_such_variable(name);
    s = assign_variable(ref, "");
    // name may have been rewritten by locate_variable when it began with &ind, so both this test
    // and the echo use the variable really reached. %track is never echoed.
    if (ed->set.debug && std::strcmp(name, "%track") != 0) {
        char text[NAME_BUF + 64];
        std::snprintf(text, sizeof text, "(((%s %s)))", echo, name);
        // The assignment is already done when the key is read: aborting makes the command fail but
        // does not undo it.
        if (debug_echo(text) != TRUE) return FALSE;
    }
    return s;
}

// "text" padded with spaces to 14 columns, then value.
int append_entry(Buffer* bp, char sign, const char* name, const char* value) {
    char line[NRESULT + NSTRING + 32];
    char label[NVSIZE + 8];
    std::snprintf(label, sizeof label, "%c%s", sign, name);
    // "%x" gets 12 spaces before its value; a label of 14 characters or more is not shortened. A
    // null value shows as empty.
    std::snprintf(line, sizeof line, "%-14s%s", label, value ? value : "");
    return line_append(bp, line);
}

// The frame heading: who defined the variables that follow.
void frame_heading(const VarFrame* fp, char* out, size_t size) {
    // A frame without an owner is listed as the global one.
    if (!fp->owner) {
        std::snprintf(out, size, "%s", "----- Global User Variables -----");
        return;
    }
    // snprintf returns the length the full text would need, so k can pass size once the heading is
    // cut. Each further write is guarded by k < size, without which size - k would wrap to a huge
    // number. A buffer foo with parameters a and b gives "----- Defined in foo(a, b) -----".
    size_t k = (size_t)std::snprintf(out, size, "----- Defined in %s", fp->owner->buf_name);
    const ParamNode* p = fp->owner->param_list;
    if (p && fp->owner->param_count > 0) {
        for (bool first = true; p && k < size; p = p->next, first = false)
            k += (size_t)std::snprintf(out + k, size - k, "%s%s", first ? "(" : ", ", p->name);
        if (k < size) k += (size_t)std::snprintf(out + k, size - k, "%s", ")");
    }
    if (k < size) std::snprintf(out + k, size - k, "%s", " -----");
}

}  // namespace

int set(int f, int n) {
    char name[NAME_BUF];
    int s = read_name("Variable to set: ", name);
    if (s != TRUE) return s;
    VarRef ref = locate_variable(name, sizeof name, SCOPE_GLOBAL);
    if (ref.kind == VAR_NONE) return no_such_variable(name);

    char value[VALUE_BUF];
    if (f) {
        copy_cut(value, sizeof value, int_to_text(n));
    } else {
        value[0] = 0;
        s = take_argument("Value: ", value, sizeof value, CTRL | 'M');
        if (s == ABORTED) return ABORTED;
        if (s == FALSE && ed->macro.arg_cut) return FALSE;  // refused as too long
    }
    s = assign_variable(ref, value);

    if (ed->set.debug && std::strcmp(name, "%track") != 0) {
        char text[NAME_BUF + VALUE_BUF + 16];
        std::snprintf(text, sizeof text, "(((%s <- %s)))", name, value);
        if (debug_echo(text) != TRUE) return FALSE;
    }
    return s;
}

int global(int, int) { return declare("Global variable to declare: ", SCOPE_GLOBAL, "Globally declare"); }

int local(int, int) { return declare("Local variable to declare: ", SCOPE_LOCAL, "Locally declare"); }

// Shows one variable as "name = value". An indirect name has been replaced by its target at that
// point, so the message names the target.
int display(int, int) {
    char name[NAME_BUF];
    int s = read_name("Variable to display: ", name);
    if (s != TRUE) return s;
    // SCOPE_READ keeps a mistyped name from creating a variable.
    VarRef ref = locate_variable(name, sizeof name, SCOPE_READ);
    if (ref.kind == VAR_NONE) return no_such_variable(name);
    char token[NSTRING];
    // A copy is evaluated so that name stays as it is for the message; both buffers hold NSTRING
    // bytes, so nothing is cut.
    copy_cut(token, sizeof token, name);
    const char* v = eval_token(token);
    char text[NAME_BUF + NRESULT + 8];
    std::snprintf(text, sizeof text, "%s = %s", name, v ? v : "");
    msg_force(text);
    update_display(false);
    return TRUE;
}

// Lists the environment variables, then the user variables frame by frame from the innermost to
// the global one. A line that can't be appended ends the command with FALSE before the list is
// shown.
int describe_variables(int, int) {
    msg_write("%s", "[Building variable list]");
    Buffer* bp = prepare_list_buffer("Variable list");
    if (!bp) {
        msg_write("%s", "Can not display variable list");
        return FALSE;
    }
    for (int i = 0; i < NENVVARS; ++i)
        if (append_entry(bp, '$', env_name(i), env_read(i)) != TRUE) return FALSE;
    for (const VarFrame* fp = ed->macro.frame_chain; fp; fp = fp->outer) {
        char heading[2 * NRESULT];
        frame_heading(fp, heading, sizeof heading);
        if (line_append(bp, "") != TRUE || line_append(bp, heading) != TRUE) return FALSE;
        // find_user fills slots from the front, so the first empty name ends the frame's
        // variables.
        for (int i = 0; i < fp->slot_count && fp->slots[i].name[0]; ++i)
            if (append_entry(bp, '%', fp->slots[i].name, fp->slots[i].value) != TRUE) return FALSE;
    }
    show_list_buffer(bp);
    return TRUE;
}

// Lists the function names in table order, each with its & sign, and shows the buffer only once
// every line is in.
int describe_functions(int, int) {
    msg_write("%s", "[Building function list]");
    Buffer* bp = prepare_list_buffer("Function list");
    if (!bp) {
        msg_write("%s", "Can not display function list");
        return FALSE;
    }
    for (int i = 0; i < NFUNCS; ++i) {
        char line[32];
        // At most 31 characters are kept, the & included.
        std::snprintf(line, sizeof line, "&%s", function_name(i));
        if (line_append(bp, line) != TRUE) return FALSE;
    }
    if (line_append(bp, "") != TRUE) return FALSE;
    show_list_buffer(bp);
    return TRUE;
}
