// How an editor comes up and goes away: the terminal, the screen images, the
// core state, and the hooks through which the floors below reach this one.
#include "app/lifecycle.h"

#include <cstdio>
#include <cstring>

#include "app/emergency.h"
#include "app/loop.h"
#include "core/editor.h"
#include "app/rules.h"
#include "display/interrupt.h"
#include "display/syntax.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/resize.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "files/lock.h"
#include "macro/args.h"
#include "macro/procs.h"
#include "macro/startup_vars.h"
#include "terminal/terminal.h"

// What the files and the macro language keep about a buffer goes with it.
static void forget_buffer(const Buffer* bp) {
    forget_buffer_file_state(bp);
    macro_forget_buffer(bp);
    journal_buffer_gone(bp);
    syntax_forget_buffer(bp);
}

// The journal hears every change of the text, and writes what the commands
// so far did once they are done; the colouring forgets the states below
// each change.
static void set_change_hooks(ChangeHooks& c) {
    c.inserted = [](Buffer* bp, TextLine* lp, int32_t off, const unsigned char* s, int32_t n) {
        syntax_note_change(bp, lp, false);
        journal_insert(bp, lp, off, s, n);
    };
    c.split = [](Buffer* bp, TextLine* lp, int32_t off) {
        syntax_note_change(bp, lp, false);
        journal_split(bp, lp, off);
    };
    c.deleted = [](Buffer* bp, TextLine* lp, int32_t off, int32_t n) {
        syntax_note_change(bp, lp, false);
        journal_delete(bp, lp, off, n);
    };
    c.joined = [](Buffer* bp, TextLine* lp) {
        syntax_note_change(bp, lp, false);
        journal_join(bp, lp);
    };
    c.new_line = [](Buffer* bp, TextLine* before, const unsigned char* s, int32_t n) {
        syntax_note_change(bp, before, true);
        journal_new_line(bp, before, s, n);
    };
    c.line_dropped = [](Buffer* bp, TextLine* lp) {
        syntax_note_change(bp, lp, true);
        journal_drop_line(bp, lp);
    };
    c.narrowed = [](Buffer* bp) {
        syntax_forget_states(bp);
        journal_narrowed(bp);
    };
    c.widened = [](Buffer* bp) {
        syntax_forget_states(bp);
        journal_widened(bp);
    };
    c.emptied = [](Buffer* bp) {
        syntax_forget_states(bp);
        journal_read(bp, nullptr, false, 0);
    };
    c.commands_done = journal_commit;
}

static void set_hooks(EditorHooks& h) {
    h.run_binding = run_binding;
    h.end_if_requested = end_if_requested;
    h.command_line_argument = command_line_argument;
    h.release_locks = unlock_all_quietly;
    h.show_message = show_message;
    h.yes_no = ask_yes_no;
    h.beep = [] { ed->term->beep(); };
    h.buffer_freed = forget_buffer;
    h.step_interrupted = long_step_interrupted;
    h.end_in_emergency = emergency_end;
    set_change_hooks(h.changes);
}

// Called by the driver while it waits for a key, once per size change.
static void resize_while_waiting() {
    // a prompt waiting for its answer is drawn again at the new size
    char shown[sizeof ed->disp.last_message];
    std::memcpy(shown, ed->disp.last_message, sizeof shown);
    bool resized = ed->term->take_resize();
    if (resized) apply_terminal_resize();
    update_display(true);
    if (resized) {
        redraw_waiting_pager();
        redraw_waiting_prompt(shown);
        redraw_continue_prompt();
    }
}

Editor* editor_open(Terminal* t) {
    if (!t) return nullptr;
    Editor* before = ed;
    Editor* e = new Editor;
    e->term = t;
    ed = e;
    set_hooks(e->hooks);
    auto fail = [&] {
        delete e;
        ed = before;
        return nullptr;
    };
    // the driver says why it cannot open
    if (t->open() != TRUE) return fail();
    t->kbd_open();
    t->reverse(false);
    if (vs_alloc() != TRUE) {
        t->close();
        std::fprintf(stderr, "%s\n", "Out of memory for the screen images");
        return fail();
    }
    if (editor_init("main") != TRUE) {
        t->close();
        std::fprintf(stderr, "ormle: out of memory at start-up\n");
        editor_free();
        return fail();
    }
    macro_vars_init();
    load_builtin_rules();
    t->set_resize_hook(resize_while_waiting);
    return e;
}

void editor_close() {
    if (!ed) return;
    if (ed->term) ed->term->close();
    editor_free();
    syntax_free_all();
    delete ed;
    ed = nullptr;
}

