// The running editor, its hooks, and the guards that make another editor
// or buffer current for a while.
#include "core/editor.h"



Editor* ed = nullptr;

const char* const mode_names[NUM_MODES] = {"WRAP",  "CMODE", "SPELL", "EXACT",
                                           "VIEW",  "OVER",  "MAGIC", "CRYPT",
                                           "ASAVE", "REP",   "ABBREV"};
const char mode_letters[] = "WCSEVOMYARB";

int run_hook(int which, int f, int n) {
    if (which < 0 || which >= NHOOKS) return TRUE;
    // the hook record may be replaced while it runs: run a copy. A hook is
    // part of the command around it, so it pushes no undo boundary.
    KeyBinding b = ed->loop.hooks[which];
    if (b.kind == BIND_COMMAND) return b.fn(f, n);
    if (b.kind != BIND_PROCEDURE || !ed->hooks.run_binding) return TRUE;
    return ed->hooks.run_binding(&b, f, n);
}

BufferScope::BufferScope(Buffer* bp) : buffer_(ed->cur_buffer), window_(ed->cur_window) {
    ed->cur_buffer = bp;
}

BufferScope::~BufferScope() {
    for (Window* wp = ed->window_list; wp; wp = wp->win_next)
        if (wp == window_) ed->cur_window = wp;
    ed->cur_buffer = ed->cur_window ? ed->cur_window->buffer : buffer_;
}
