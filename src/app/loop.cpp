// The core state's building and freeing, the command loop, numeric
// arguments, keyboard macros, hooks and the exit commands. Typing an
// unbound key is commands/selfinsert.cpp; start-up is core/startup.cpp.
#include "app/loop.h"
#include "display/keyread.h"
#include "files/complete.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/abbrev.h"
#include "commands/selfinsert.h"
#include "text/charclass.h"
#include "app/keys.h"
#include "core/commands.h"
#include "core/editor.h"
#include "app/emergency.h"
#include "display/interrupt.h"
#include "commands/paste.h"
#include "app/startup.h"
#include "macro/procs.h"
#include "macro/startup_vars.h"
#include "core/report.h"
#include "display/message.h"
#include "display/mouse.h"
#include "display/redisplay.h"
#include "display/resize.h"
#include "display/screen.h"
#include "files/lock.h"
#include "files/tags.h"
#include "terminal/terminal.h"
#include "search/pattern.h"
#include "text/buffer.h"
#include "text/killring.h"
#include "text/undo.h"
#include "text/utf8.h"

int editor_init(const char* main_name) {
    kill_init();
    for (int i = 0; i < NHOOKS; ++i) {
        ed->loop.hooks[i] = KeyBinding{};
        ed->loop.hooks[i].kind = BIND_COMMAND;
        ed->loop.hooks[i].fn = (i == HOOK_WRAP) ? wrap_word : nop;
    }
    Buffer* mainb = buffer_find(main_name, true, 0);
    Buffer* lists = buffer_find("[Buffers]", true, B_INVISIBLE);
    buffer_find("[Screens]", true, B_INVISIBLE);
    buffer_find("[Undos]", true, B_INVISIBLE);
    if (!mainb || !lists) return FALSE;
    Screen* sp = new_screen("MAIN", mainb);
    if (!sp) return FALSE;
    ed->cur_screen = sp;
    ed->cur_buffer = mainb;
    ed->cur_window = sp->cur_window;
    ed->window_list = sp->first_window;
    bindings_init();
    abbrev_init();
    charclass_init();
    return TRUE;
}

void editor_free() {
    while (Screen* sp = ed->screen_list) {
        ed->screen_list = sp->scr_next;
        free_screen(sp);
    }
    ed->window_list = nullptr;
    ed->cur_window = nullptr;
    ed->cur_screen = nullptr;
    buffer_free_all();
    undo_free_spares();
    ed->cur_buffer = nullptr;
    kill_free_all();
    abbrev_free_all();
    macro_vars_free();
    search_free();
    vs_free();
    // every way out gives the locks back, with or without a terminal
    unlock_all_quietly();
    tags_free_all();
}

// ---- quitting -------------------------------------------------------------------

int quit(int status) {
    ed->loop.quit_requested = true;
    ed->loop.exit_status = status;
    ed->set.gflags |= GF_EXIT;
    return TRUE;
}

// ---- bindings --------------------------------------------------------------------

int run_binding(KeyBinding* b, int f, int n) {
    if (!b) return TRUE;
    switch (b->kind) {
    case BIND_COMMAND:
        undo_boundary();
        return b->fn(f, n);
    case BIND_PROCEDURE: {
        if (n == 0) return TRUE;
        int s = TRUE;
        if (n < 0) {
            // repeats until the procedure fails; the abort key stops it too
            do s = run_procedure_buffer(b->proc);
            while (s == TRUE && !long_run_interrupted());
            return s == TRUE ? ABORTED : s;
        }
        while (n-- > 0 && s == TRUE) {
            s = run_procedure_buffer(b->proc);
            if (s == TRUE && n > 0 && long_run_interrupted()) return ABORTED;
        }
        return s;
    }
    default:
        return TRUE;
    }
}

// ---- numeric arguments -----------------------------------------------------------

// 10n + d (or 4n) without overflow: collection stops growing at INT_MAX.
static int arg_times(int n, int mul, int add) {
    long long v = (long long)n * mul + add;
    if (v > INT_MAX) return INT_MAX;
    if (v < -INT_MAX) return -INT_MAX;
    return (int)v;
}

static bool plain_digit(KeyCode k) { return k >= '0' && k <= '9'; }

// The key c carries META and is a digit or '-': returns the key that ended
// the argument, with *f and *n set.
static KeyCode collect_meta_arg(KeyCode c, int* f, int* n) {
    *f = TRUE;
    int v = 0, sign = 1;
    KeyCode k = c & ~META;
    for (;;) {
        if (plain_digit(k))
            v = arg_times(v, 10, k - '0');
        else if (k == '-' && sign == 1 && v == 0)
            sign = -1;
        else
            break;
        if (v == 0 && sign == -1)
            msg_write("%s", "Arg:");
        else
            msg_write("Arg: %d", v * sign);
        k = get_command_key();
    }
    *n = v * sign;
    return k;
}

static KeyCode collect_universal_arg(int* f, int* n) {
    enum { NONE, MINUS, DIGITS } state = NONE;
    *f = TRUE;
    int v = 4;
    msg_write("%s", "Arg: 4");
    KeyCode k;
    for (;;) {
        k = get_command_key();
        if (k == ed->loop.uarg_key) {
            v = arg_times(v, 4, 0);
        } else if (k == '-') {
            if (state != NONE) break;
            v = 0;
            state = MINUS;
        } else if (plain_digit(k)) {
            if (state == NONE) {
                v = 0;
                state = DIGITS;
            }
            v = arg_times(v, 10, k - '0');
        } else {
            break;
        }
        if (state == MINUS)
            msg_write("Arg: %d", v == 0 ? -1 : -v);
        else
            msg_write("Arg: %d", v);
    }
    if (state == MINUS) v = v == 0 ? -1 : -v;
    *n = v;
    return k;
}

// ---- executing a key --------------------------------------------------------------

// A procedure, a buffer or a command line run from a key is one undo step,
// whatever its count and whatever runs inside it (a keyboard macro is one
// too: its commands push inner boundaries while it plays).
static bool runs_as_one_group(const KeyBinding* b) {
    if (b->kind == BIND_PROCEDURE) return true;
    return b->kind == BIND_COMMAND &&
           (b->fn == execute_procedure || b->fn == execute_buffer || b->fn == execute_command_line);
}

int execute_key(KeyCode c, int f, int n) {
    KeyBinding* b = find_binding(c);
    // a mouse key bound to nothing does nothing: it never reaches the text
    if (!b && is_mouse_key(c)) return TRUE;
    if (!is_mouse_key(c)) end_mouse_drag();
    if (!b) return self_insert(c, n);
    expand_typed_word();
    // a prefix only starts a key: it is no command group of its own, so
    // text typed with a numeric argument undoes with the typing around it
    if (b->kind == BIND_COMMAND && (b->fn == meta_prefix || b->fn == ctlx_prefix))
        return b->fn(f, n);
    ed->cmd_flags = 0;
    int s;
    if (runs_as_one_group(b)) {
        UndoGroup group;
        s = run_binding(b, f, n);
    } else {
        s = run_binding(b, f, n);
    }
    ed->prev_cmd_flags = ed->cmd_flags;
    return s;
}

// ---- the edit loop ------------------------------------------------------------------

// Text on one terminal row from column 0, cut before the last column.
static void write_row(int row, const char* text) {
    Terminal* t = ed->term;
    move_cursor(row, 0);
    t->set_fg(ed->global_fg);
    t->set_bg(ed->global_bg);
    auto out = [t](int c) {
        if (ed->disp.term_col + 1 >= t->cols) return;
        t->put_char(c);
        ++ed->disp.term_col;
    };
    for (const char* p = text; *p; ++p) {
        unsigned char c = (unsigned char)*p;
        // control characters of a line of text are shown, never sent
        if (c < 0x20 || c == 0x7F) {
            out('^');
            out(c ^ 0x40);
        } else {
            out(c);
        }
    }
    t->erase_eol();
}

// The error report stays in sight above the question, whatever was drawn
// since it was made (a file read at start-up, say); nothing is scrolled, so
// the full redraw after the key leaves a correct screen.
static void show_continue_prompt() {
    Terminal* t = ed->term;
    LoopState& L = ed->loop;
    if (L.error_report[0] && t->rows > 1 && L.error_line[0]) write_row(t->rows - 2, L.error_line);
    if (L.error_report[0] && t->rows > 0) write_row(t->rows - 1, L.error_report);
    write_row(t->rows, "--- Press any key to Continue ---");
    t->flush();
}

void redraw_continue_prompt() {
    if (ed->loop.continue_waiting) show_continue_prompt();
}

static void continue_prompt() {
    LoopState& L = ed->loop;
    show_continue_prompt();
    L.continue_waiting = true;
    get_key();
    L.continue_waiting = false;
    L.error_report[0] = 0;
    L.error_line[0] = 0;
    ed->disp.redraw_all_pending = true;
    update_display(false);
    msg_erase();
    ed->loop.error_wait = false;
}

int edit_loop() {
    LoopState& L = ed->loop;
    ed->prev_cmd_flags = 0;
    // what the start-up killed stays here
    kill_clipboard_settle();
    for (;;) {
        if (L.error_wait) continue_prompt();
        if (L.quit_requested) return L.exit_status;

        int saved = ed->prev_cmd_flags;
        run_hook(HOOK_CMD, FALSE, 1);
        ed->prev_cmd_flags = saved;

        if (ed->set.timeflag && !ed->term->input_waiting()) {
            if (time_text_changed()) mark_all_modelines();
        }
        if (ed->set.posflag && !ed->term->input_waiting()) mark_all_modelines();
        if (ed->term->take_resize()) apply_terminal_resize();

        update_display(false);
        ed->set.discmd = TRUE;
        ed->set.disinp = TRUE;

        KeyCode c = get_key();
        // a terminal that went away (or a finished test script) ends the loop
        if (L.quit_requested) return L.exit_status;
        if (L.playback_aborted) {
            // the abort key that stopped a playback is used up, and so is
            // a prefix the macro's keys left pending
            L.playback_aborted = false;
            L.prefix_pending = 0;
            continue;
        }
        if (ed->disp.message_shown) {
            msg_erase();
            update_display(false);
        }

        if (c == PASTE_BEGIN || c == PASTE_END) {
            // a paste ends a prefix or an argument begun before it
            L.prefix_pending = 0;
            if (c == PASTE_BEGIN) paste_into_buffer();
            continue;
        }

        int f = FALSE, n = 1;
        if (L.prefix_pending) {
            // a prefixed UTF-8 character is one key, named by its lead byte
            skip_utf8_rest(c);
            if (c <= 0xFF && is_lower((unsigned char)c)) c = to_upper((unsigned char)c);
            c |= L.prefix_pending;
            f = L.prefix_f;
            n = L.prefix_n;
            L.prefix_pending = 0;
        }
        if ((c & META) && !find_binding(c)) {
            KeyCode low = c & ~META;
            if (plain_digit(low) || low == '-') c = collect_meta_arg(c, &f, &n);
        }
        if (c == L.uarg_key) c = collect_universal_arg(&f, &n);
        // a paste after a prefix or an argument goes in as any paste does
        if (c == PASTE_BEGIN || c == PASTE_END) {
            if (c == PASTE_BEGIN) paste_into_buffer();
            continue;
        }
        execute_key(c, f, n);
        kill_to_clipboard();
    }
}

// ---- commands ---------------------------------------------------------------------

int meta_prefix(int f, int n) {
    ed->loop.prefix_pending |= META;
    ed->loop.prefix_f = f;
    ed->loop.prefix_n = n;
    return TRUE;
}

int ctlx_prefix(int f, int n) {
    ed->loop.prefix_pending |= CTLX;
    ed->loop.prefix_f = f;
    ed->loop.prefix_n = n;
    return TRUE;
}

int universal_argument(int, int) { return TRUE; }

int nop(int, int) { return TRUE; }

int abort_command(int, int) {
    ed->term->beep();
    ed->loop.macro_state = MACRO_STOPPED;
    msg_write("%s", "[Aborted]");
    return ABORTED;
}

int begin_macro(int, int) {
    LoopState& L = ed->loop;
    if (L.macro_state != MACRO_STOPPED) {
        msg_write("%%Macro already active");
        return FALSE;
    }
    msg_write("%s", "[Start macro]");
    L.macro_pos = L.macro_end = 0;
    L.macro_mouse_at = -1;
    L.macro_state = MACRO_RECORDING;
    return TRUE;
}

int end_macro(int, int) {
    LoopState& L = ed->loop;
    if (L.macro_state == MACRO_STOPPED) {
        msg_write("%%Macro not active");
        return FALSE;
    }
    if (L.macro_state == MACRO_RECORDING) {
        msg_write("%s", "[End macro]");
        L.macro_state = MACRO_STOPPED;
    }
    return TRUE;
}

int execute_macro(int, int n) {
    LoopState& L = ed->loop;
    if (L.macro_state != MACRO_STOPPED) {
        msg_write("%%Macro already active");
        return FALSE;
    }
    if (n <= 0) return TRUE;
    L.macro_repeat = n;
    L.macro_pos = 0;
    L.macro_state = MACRO_PLAYING;
    return TRUE;
}

static bool any_modified() {
    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next)
        if (buffer_is_modified(bp)) return true;
    return false;
}

int exit_ormle(int f, int n) {
    if (!f && any_modified()) {
        int s = yes_no("Modified buffers exist. Leave anyway");
        if (s != TRUE) {
            msg_erase();
            return s;
        }
    }
    // the locks stay until the editor ends (give_back_locks): the exit hook
    // may keep it running, and its files must stay locked then
    quit(f ? n : 0);
    msg_erase();
    return TRUE;
}

void give_back_locks() {
    if (unlock_all() != TRUE) {
        ed->term->put_char('\n');
        ed->term->put_char('\r');
        ed->term->close();
    }
}

int quick_exit(int f, int n) {
    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next) {
        if (!buffer_is_modified(bp)) continue;
        BufferScope on(bp);
        msg_write("[Saving %s]", bp->file_name);
        int s = save_file(f, n);
        if (s != TRUE) return s;
    }
    exit_ormle(f, n);
    return TRUE;
}
