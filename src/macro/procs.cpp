// Running procedures: the private copy of the lines, the loop scan, the
// frame with its parameters and the line-by-line execution; command files;
// the commands that store and run procedures, buffers and files.
#include "macro/procs.h"
#include "files/findfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/commands.h"
#include "core/editor.h"

#include "display/interrupt.h"
#include "core/report.h"
#include "display/message.h"
#include "files/fileio.h"
#include "files/nameprompt.h"
#include "macro/cmdline.h"
#include "macro/debug.h"
#include "macro/directives.h"
#include "macro/tokens.h"
#include "macro/values.h"
#include "macro/variables.h"
#include "terminal/terminal.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/mem.h"

namespace {

// Far below any counter's range and well within the stack.
constexpr int MAX_EXEC_DEPTH = 100;
// Lines between looks at the keyboard for the abort key.
constexpr unsigned POLL_LINES = 64;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// A private, NUL-terminated copy of bp's lines in one block; null when
// memory runs out.
ProcLine* copy_lines(Buffer* bp, int* count) {
    TextLine* hp = bp->header;
    size_t n = 0, bytes = 0;
    for (TextLine* lp = hp->succ(); lp != hp; lp = lp->succ()) {
        ++n;
        bytes += (size_t)lp->used_len + 1;
    }
    if (n >= (size_t)INT_MAX) return nullptr;
    auto* lines = static_cast<ProcLine*>(mem_get(n * sizeof(ProcLine) + bytes + 1));
    if (!lines) return nullptr;
    char* text = reinterpret_cast<char*>(lines + n);
    size_t i = 0;
    for (TextLine* lp = hp->succ(); lp != hp; lp = lp->succ(), ++i) {
        size_t len = (size_t)lp->used_len;
        std::memcpy(text, lp->text(), len);
        text[len] = 0;
        lines[i] = ProcLine{text, -1, -1};
        text += len + 1;
    }
    *count = (int)n;
    return lines;
}

bool loop_error(Execution& x, const char* message, int line) {
    macro_error(message, x.bp, line + 1);
    return false;
}

// Pairs every !while and !break with its !endwhile before anything runs,
// and counts the local lines. False with the error reported.
bool scan_loops(Execution& x, int* locals) {
    bool in_body = ed->macro.storing_procedure;   // the scan's own record
    int open = -1;                                // top of the open-loop stack
    *locals = 0;
    for (int i = 0; i < x.count; ++i) {
        const char* p = skip_blanks(x.lines[i].text);
        if (!*p) continue;
        if (in_body) {
            if (std::strncmp(p, "!endm", 5) == 0) in_body = false;
            continue;
        }
        if (std::strncmp(p, "store-procedure", 15) == 0) {
            in_body = true;
        } else if (std::strncmp(p, "local", 5) == 0) {
            ++*locals;
        } else if (p[0] == '!' && p[1] == 'w' && p[2] == 'h') {
            x.lines[i].open_next = open;
            open = i;
        } else if (p[0] == '!' && p[1] == 'b' && p[2] == 'r') {
            if (open < 0) return loop_error(x, "%%!BREAK outside of any !WHILE loop", i);
            x.lines[i].open_next = open;
            open = i;
        } else if (std::strncmp(p, "!endw", 5) == 0) {
            if (open < 0) return loop_error(x, "%%!ENDWHILE with no preceding !WHILE", i);
            // every !break of the loop learns the loop's end
            for (;;) {
                int rec = open;
                open = x.lines[rec].open_next;
                x.lines[rec].jump = i;
                if (skip_blanks(x.lines[rec].text)[1] == 'w') {
                    x.lines[i].jump = rec;
                    break;
                }
                if (open < 0) return loop_error(x, "%%!ENDWHILE with no preceding !WHILE", i);
            }
        }
    }
    if (open >= 0) return loop_error(x, "%%!WHILE with no matching !ENDWHILE", x.count);
    return true;
}

// Stops the run on the abort key (looked for every few lines, keeping any
// other key for later) or when a harness's line budget is spent.
bool stop_requested(Execution& x, int line) {
    MacroState& m = ed->macro;
    if (m.unwinding) return true;
    bool stop = false;
    if (m.step_budget != 0 && (m.step_budget < 0 || --m.step_budget == 0)) {
        m.step_budget = -1;
        stop = true;
    }
    Terminal* t = ed->term;
    // every waiting key is looked at, so that an abort typed after other
    // keys is seen
    if (!stop && ++m.poll_count % POLL_LINES == 0 && t && abort_key_waiting()) stop = true;
    if (!stop) return false;
    macro_error("[Macro aborted]", x.bp, line + 1);
    m.unwinding = true;
    return true;
}

// The failing line of bp (the end when the buffer has since shrunk).
TextLine* line_number_in(Buffer* bp, int index) {
    TextLine* lp = bp->header->succ();
    for (int i = 0; i < index && lp != bp->header; ++i) lp = lp->succ();
    return lp;
}

// reason: what the failing line said, or null.
void show_failing_line(Execution& x, int line, const char* reason) {
    Buffer* bp = x.bp;
    TextLine* lp = line_number_in(bp, line);
    for (Window* wp = ed->window_list; wp; wp = wp->win_next) {
        if (wp->buffer != bp) continue;
        wp->dot_line = lp;
        wp->dot_off = 0;
        wp->win_flags |= W_FULL | W_MOVED;
    }
    bp->saved.dot_line = lp;
    bp->saved.dot_off = 0;
    macro_error("%%Macro Failed", bp, line + 1, reason);
}

int run_lines(Execution& x) {
    MacroState& m = ed->macro;
    const char* saved_cursor = m.line_cursor;
    bool saved_exec = m.executing_line;
    int status = TRUE;
    for (int i = 0;;) {
        if (stop_requested(x, i)) {
            status = ABORTED;
            break;
        }
        if (i >= x.count || ed->loop.quit_requested) break;
        const char* p = skip_blanks(x.lines[i].text);
        if (!*p || *p == ';') {
            ++i;
            continue;
        }
        if (ed->set.debug && !m.storing_procedure && m.false_if_depth == 0 && !debug_step(x, p)) {
            macro_error("[Macro aborted]", x.bp, i + 1);
            m.unwinding = true;
            status = FALSE;
            break;
        }
        int dir = -1;
        if (*p == '!') {
            dir = directive_number(p + 1);
            if (dir < 0) {
                macro_error("%%Unknown Directive", x.bp, i + 1);
                status = FALSE;
                break;
            }
            if (dir == DIR_ENDM) {
                m.storing_procedure = false;
                m.store_target = nullptr;
                ++i;
                continue;
            }
        }
        if (m.storing_procedure && m.store_target) {
            if (line_append(m.store_target, p) != TRUE) {
                macro_error("Out of memory while storing macro", x.bp, i + 1);
                status = FALSE;
                break;
            }
            ++i;
            continue;
        }
        if (*p == '*') {
            ++i;
            continue;
        }
        int next = i + 1;
        if (dir >= 0) {
            next = i;   // the directive chooses the line that follows
            const char* args = p + 1;
            while (*args && !is_blank(*args)) ++args;
            int r = run_directive(x, dir, args, &next);
            if (r == DIRECTIVE_END) break;
            if (r == DIRECTIVE_FAILED) {
                status = FALSE;
                break;
            }
        } else {
            unsigned said = ed->disp.message_serial;
            int s = run_command_line(p);
            if (s != TRUE) {
                // a run being unwound has said why already; else the
                // report keeps what the line said, if it said anything
                std::string why = said != ed->disp.message_serial ? ed->disp.last_message : "";
                if (!m.unwinding) show_failing_line(x, i, why.c_str());
                status = s;
                break;
            }
        }
        if (x.step_over) {
            ed->set.debug = TRUE;
            x.step_over = false;
        }
        i = next;
    }
    if (x.step_over) ed->set.debug = TRUE;
    if (m.unwinding && status == TRUE) status = ABORTED;
    m.line_cursor = saved_cursor;
    m.executing_line = saved_exec;
    return status;
}

// Pushes the frame, reads the parameters and runs the lines.
int run_in_frame(Execution& x, int locals) {
    MacroState& m = ed->macro;
    Buffer* bp = x.bp;
    // the first command sees the history of the command before the call
    ed->cmd_flags = ed->prev_cmd_flags;
    if (bp->param_count < 0) bp->param_count = 0;
    VarFrame* fp = frame_push(bp, locals + bp->param_count);
    if (!fp) {
        macro_error("%%Out of memory allocating locals", bp, 1);
        return FALSE;
    }
    int s = TRUE;
    for (ParamNode* p = bp->param_list; p; p = p->next) {
        char value[NSTRING];
        s = take_argument("Argument: ", value, sizeof value, CTRL | 'M');
        if (s != TRUE) break;
        char name[NSTRING];
        copy_cut(name, sizeof name, p->name);
        VarRef ref = locate_variable(name, sizeof name, SCOPE_LOCAL);
        assign_variable(ref, value);
    }
    if (s == TRUE) s = run_lines(x);
    // nested runs pop their own frames; ours is innermost again
    while (m.frame_chain != &m.global_frame) {
        VarFrame* top = m.frame_chain;
        frame_pop();
        if (top == fp) break;
    }
    return s;
}

bool under_home(const char* path) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return false;
    size_t len = std::strlen(home);
    while (len > 1 && home[len - 1] == '/') --len;
    if (std::strncmp(path, home, len) != 0 || (path[len] != '/' && home[len - 1] != '/'))
        return false;
    const char* rest = path + len;
    while (*rest == '/') ++rest;
    return *rest && std::strchr(rest, '/') == nullptr;
}

// A command file must be a plain file; one found in the current directory
// or along PATH must also be the user's (or root's) and writable by no one
// else, so that nobody can plant commands for the user to run.
bool may_run(const char* path, int found) {
    struct stat st;
    if (stat(path, &st) != 0) {
        msg_write("%%Cannot read %s", path);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        msg_write("%%Not running %s: it is not a plain file", path);
        return false;
    }
    if (found != FOUND_ON_PATH) return true;
    if (st.st_uid != getuid() && st.st_uid != 0) {
        msg_write("%%Not running %s: it belongs to another user", path);
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        msg_write("%%Not running %s: others may write to it", path);
        return false;
    }
    return true;
}

}  // namespace

int run_procedure_buffer(Buffer* bp) {
    MacroState& m = ed->macro;
    if (m.unwinding) return ABORTED;
    if (m.exec_depth >= MAX_EXEC_DEPTH) {
        macro_error("%%Procedures nested too deeply", bp, 1);
        m.unwinding = true;
        return FALSE;
    }
    ++m.exec_depth;
    m.false_if_depth = 0;
    ++bp->exec_count;

    Execution x{bp, nullptr, 0, false};
    int status;
    x.lines = copy_lines(bp, &x.count);
    if (!x.lines) {
        macro_error("%%Out of Memory during macro execution", bp, 1);
        status = FALSE;
    } else {
        int locals = 0;
        status = scan_loops(x, &locals) ? run_in_frame(x, locals) : FALSE;
    }
    mem_free(x.lines);
    m.false_if_depth = 0;
    --bp->exec_count;
    if (--m.exec_depth == 0) m.unwinding = false;
    return status;
}

void macro_forget_buffer(const Buffer* bp) {
    MacroState& m = ed->macro;
    if (m.store_target == bp) {
        m.store_target = nullptr;
        m.storing_procedure = false;
    }
}

int found_how(const char* name, const char* path) {
    // the lookup takes a name with a directory part as it stands
    if (std::strpbrk(name, "/\\:")) return FOUND_NAMED;
    return under_home(path) ? FOUND_IN_HOME : FOUND_ON_PATH;
}

int run_command_file(const char* path) {
    return run_command_file_from(path, under_home(path) ? FOUND_IN_HOME : FOUND_ON_PATH);
}

int run_command_file_from(const char* path, int found) {
    // path may be the lookup's result buffer, which nested lookups reuse
    char fname[NFILEN];
    if (!copy_whole(fname, sizeof fname, path)) {
        msg_write("%%File name too long");
        return FALSE;
    }
    if (!may_run(fname, found)) return FALSE;
    char bname[NBUFN];
    make_buffer_name(bname, fname);
    Buffer* bp = make_unique_name(bname) ? buffer_find(bname, true, 0) : nullptr;
    if (!bp) {
        msg_write("%s", "Cannot create buffer");
        return FALSE;
    }
    bp->modes = VIEW;
    // current just for the reading: the reader works on the current buffer
    int s;
    {
        BufferScope on(bp);
        s = file_read_into(bp, fname, false);
    }
    if (s != TRUE) return s;

    s = run_procedure_buffer(bp);
    if (s == TRUE && bp->window_count == 0 && bp != ed->cur_buffer) {
        // our own copy of the file: nothing to ask about
        bp->buf_flags &= ~B_CHANGED;
        buffer_delete(bp);
    }
    return s;
}

// ---- commands -------------------------------------------------------------------------

namespace {

void free_params(ParamNode* p) {
    while (p) {
        ParamNode* next = p->next;
        mem_free(p);
        p = next;
    }
}

constexpr int MAX_PROC_NAME = 125;
constexpr int MAX_PARAM_NAME = 15;

int cannot_create() {
    msg_write("%s", "Can not create macro");
    return FALSE;
}

// Runs bp n times while it succeeds.
int run_times(Buffer* bp, int n) {
    int s = TRUE;
    for (int i = 0; i < n && s == TRUE; ++i) {
        s = run_procedure_buffer(bp);
        if (s == TRUE && i + 1 < n && long_run_interrupted()) return ABORTED;
    }
    return s;
}

}  // namespace

int store_procedure(int, int) {
    MacroState& m = ed->macro;
    if (!m.executing_line) return FALSE;
    // tokens are cut in a buffer with room to spare, so that a name too
    // long is seen and refused, never stored under a shorter name
    char name[NSTRING + 1];
    next_token(name, sizeof name);
    if (!name[0]) {
        msg_write("%%No procedure name");
        return FALSE;
    }
    char bname[NBUFN];
    if (std::strlen(name) > (size_t)MAX_PROC_NAME || !procedure_buffer_name(bname, name)) {
        msg_write("%%Procedure name too long");
        return FALSE;
    }
    // the parameter names first: a refused list leaves the old procedure
    ParamNode* params = nullptr;
    ParamNode** tail = &params;
    int count = 0;
    for (;;) {
        char tok[NSTRING + 1];
        next_token(tok, sizeof tok);
        if (!tok[0] || tok[0] == ';') break;
        if (std::strlen(tok) > (size_t)MAX_PARAM_NAME) {
            free_params(params);
            msg_write("%%Parameter name too long");
            return FALSE;
        }
        auto* node = static_cast<ParamNode*>(mem_get(sizeof(ParamNode)));
        if (!node) {
            free_params(params);
            return cannot_create();
        }
        node->next = nullptr;
        std::memset(node->name, 0, sizeof node->name);
        std::memcpy(node->name, tok, std::strlen(tok));
        *tail = node;
        tail = &node->next;
        ++count;
    }
    Buffer* bp = buffer_find(bname, true, B_INVISIBLE);
    if (!bp) {
        free_params(params);
        return cannot_create();
    }
    if (buffer_clear(bp) != TRUE) {
        free_params(params);
        return FALSE;
    }
    free_params(bp->param_list);
    bp->param_list = params;
    bp->param_count = count;
    m.storing_procedure = true;
    m.store_target = bp;
    return TRUE;
}

int execute_procedure(int, int n) {
    char name[NSTRING];
    int s = take_argument("Execute procedure: ", name, sizeof name, CTRL | 'M');
    if (s != TRUE) return s;
    char bname[NBUFN];
    Buffer* bp = nullptr;
    if (!ed->macro.arg_cut && procedure_buffer_name(bname, name)) bp = buffer_find(bname, false, 0);
    if (!bp) {
        msg_write("%s", "No such procedure");
        return FALSE;
    }
    return run_times(bp, n);
}

int execute_buffer(int, int n) {
    char name[NBUFN];
    const char* dflt = ed->cur_buffer ? ed->cur_buffer->buf_name : "";
    int s = ask_name("Execute buffer", dflt, name, sizeof name);
    if (s != TRUE) return ABORTED;
    Buffer* bp = ed->macro.arg_cut ? nullptr : buffer_find(name, false, 0);
    if (!bp) {
        msg_write("%s", "[No such buffer]");
        return ABORTED;
    }
    return run_times(bp, n);
}

int execute_file(int, int n) {
    // room for ".cmd"; a name cut to fit would be another file
    char fname[NFILEN];
    int s = take_argument("File to execute: ", fname, NFILEN - 4, CTRL | 'M');
    if (s != TRUE) return s;
    if (ed->macro.arg_cut) {
        msg_write("%%File name too long");
        return FALSE;
    }
    const char* path = find_file_on_path(fname, true);
    if (!path && find_substring(fname, ".") == 0) {
        std::strcat(fname, ".cmd");
        path = find_file_on_path(fname, true);
    }
    if (!path) {
        if (!ed->macro.executing_line) msg_write("%%No such file as %s", fname);
        return FALSE;
    }
    char found[NFILEN];
    if (!copy_whole(found, sizeof found, path)) {
        msg_write("%%File name too long");
        return FALSE;
    }
    int how = found_how(fname, found);
    s = TRUE;
    for (int i = 0; i < n && s == TRUE; ++i) {
        s = run_command_file_from(found, how);
        if (s == TRUE && i + 1 < n && long_run_interrupted()) return ABORTED;
    }
    return s;
}
