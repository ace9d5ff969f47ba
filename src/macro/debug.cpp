// The trace: each line of a procedure is shown before it runs, with the
// value of a tracked expression, and the user decides what happens.
#include "macro/debug.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/bindings.h"
#include "core/commands.h"
#include "core/editor.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "macro/cmdline.h"
#include "macro/variables.h"
#include "terminal/terminal.h"

namespace {

const char* const debug_help =
    "(e)val exp, (c/x)ommand, (t)rack exp, (^G)abort, <SP>exec, <META> stop debug";

// Runs a command line without letting it change $status.
void run_quietly(const char* line) {
    // run_command_line sets $status itself at its end, so the value is put back afterwards; the
    // traced procedure may test it on its next line.
    int saved = ed->set.status;
    run_command_line(line);
    ed->set.status = saved;
}

// Builds the line shown before each prompt, such as "<<<[=5][name]:text>>>". With tracking on, the
// expression is evaluated again at each call, so the value is the one before the line runs.
std::string trace_text(Execution& x, const char* text) {
    std::string t = "<<<";
    MacroState& m = ed->macro;
    if (m.track_command[0]) {
        // run_command_line reads from the text it is given while the command runs, so it gets a
        // copy that stays put even if track_command changes meanwhile.
        char line[sizeof m.track_command];
        std::memcpy(line, m.track_command, sizeof line);
        run_quietly(line);
        t += "[=";
        t += user_value("track");
        t += "]";
    }
    t += x.bp->buf_name;
    t += ":";
    t += text;
    t += ">>>";
    // One column stays free: 80 columns show at most 79 bytes. The clamp to 0 keeps a negative
    // width from becoming a huge size in resize.
    int most = ed->term->cols - 1;
    if (most < 0) most = 0;
    if ((int)t.size() > most) t.resize((size_t)most);
    return t;
}

// The user is asked directly, not through the running command line.
struct Interactive {
    // The member initializers run before the constructor's body, so exec holds the old value of
    // executing_line. discmd and disinp are only saved here; the user of the guard switches them
    // on.
    MacroState& m = ed->macro;
    bool exec = m.executing_line;
    const char* cursor = m.line_cursor;
    int discmd = ed->set.discmd;
    int disinp = ed->set.disinp;
    Interactive() { m.executing_line = false; }
    ~Interactive() {
        m.executing_line = exec;
        m.line_cursor = cursor;
        ed->set.discmd = discmd;
        ed->set.disinp = disinp;
    }
};

// Reads an expression after prompt: the reply's status.
int read_expression(const char* prompt, char* out, int size) {
    Interactive guard;
    ed->set.disinp = TRUE;
    return get_reply(prompt, out, size);
}

bool is_meta_prefix(KeyCode k) {
    const KeyBinding* b = find_binding(k);
    return b && b->kind == BIND_COMMAND && b->fn == meta_prefix;
}

}  // namespace

bool debug_step(Execution& x, const char* text) {
    MacroState& m = ed->macro;
    // A case that ends in break rebuilds this text below, since its command may have changed the
    // tracked value; one that ends in continue shows it as it stands.
    std::string shown = trace_text(x, text);
    for (;;) {
        msg_force(shown.c_str());
        update_display(false);
        KeyCode k;
        {
            PromptScope waiting;  // drawn again after a size change
            k = get_key();
        }
        if (k & MOUS) continue;
        if (is_meta_prefix(k)) {
            ed->set.debug = FALSE;
            return true;
        }
        if (k == ed->loop.abort_key) return false;
        // A lost terminal gives no answer, so the execution ends instead of asking forever.
        if (ed->term->hung_up()) return false;
        switch (k) {
        case ' ':
            return true;
        case '?':
            shown = debug_help;
            continue;
        case 'c': {
            Interactive guard;
            ed->set.discmd = ed->set.disinp = TRUE;
            execute_command_line(FALSE, 1);
            break;
        }
        // Unlike 'c', which leaves the $status its command line set, this puts $status back.
        case 'x': {
            Interactive guard;
            int status = ed->set.status;
            ed->set.discmd = ed->set.disinp = TRUE;
            execute_named_command(FALSE, 1);
            ed->set.status = status;
            break;
        }
        case 'e': {
            char exp[NSTRING];
            if (read_expression("Exp:", exp, sizeof exp) == TRUE) {
                // The value passes through %track, the variable trace_text shows too: the reply 5
                // runs "set %track 5" and shows " = [5]".
                std::string line = std::string("set %track ") + exp;
                run_quietly(line.c_str());
                std::string v = std::string(" = [") + user_value("track") + "]";
                msg_force(v.c_str());
                update_display(false);
                PromptScope waiting;
                // This key only ends the display of the value; it is not taken as a choice.
                get_key();
            }
            continue;
        }
        case 't': {
            char exp[NSTRING];
            // an empty reply ends the tracking
            int s = read_expression("Exp: ", exp, sizeof exp);
            // The command is only stored here; trace_text below runs it first. An aborted reply
            // matches neither test and leaves the tracking as it was.
            if (s == TRUE)
                std::snprintf(m.track_command, sizeof m.track_command, "set %%track %s", exp);
            else if (s == FALSE)
                m.track_command[0] = 0;
            break;
        }
        case 's':
            ed->set.debug = FALSE;
            x.step_over = true;
            return true;
        default:
            ed->term->beep();
            break;
        }
        shown = trace_text(x, text);
    }
}
