// The running editor: how it comes up and goes away, and the guards that
// make another editor or buffer current for a while.
#include "core/editor.h"

#include <cstdio>
#include <cstring>

#include "core/loop.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/resize.h"
#include "macro/startup_vars.h"
#include "terminal/terminal.h"

Editor* ed = nullptr;

const char* const mode_names[NUM_MODES] = {"WRAP",  "CMODE", "SPELL", "EXACT",
                                           "VIEW",  "OVER",  "MAGIC", "CRYPT",
                                           "ASAVE", "REP",   "ABBREV"};
const char mode_letters[] = "WCSEVOMYARB";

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
    t->set_resize_hook(resize_while_waiting);
    return e;
}

void editor_close() {
    if (!ed) return;
    if (ed->term) ed->term->close();
    editor_free();
    delete ed;
    ed = nullptr;
}

BufferScope::BufferScope(Buffer* bp) : buffer_(ed->cur_buffer), window_(ed->cur_window) {
    ed->cur_buffer = bp;
}

BufferScope::~BufferScope() {
    for (Window* wp = ed->window_list; wp; wp = wp->win_next)
        if (wp == window_) ed->cur_window = wp;
    ed->cur_buffer = ed->cur_window ? ed->cur_window->buffer : buffer_;
}
