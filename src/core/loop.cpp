// Start-up, the command loop and the exit commands.
#include "core/loop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/charclass.h"
#include "core/bindings.h"
#include "core/commands.h"
#include "core/editor.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/screen.h"
#include "terminal/termcap_terminal.h"
#include "terminal/terminal.h"
#include "text/buffer.h"
#include "text/killring.h"

// The main buffer and [Buffers] must both exist before the screen is made, as the screen opens on
// the main buffer. A failure returns at once, without undoing what was built so far.
int editor_init(const char* main_name) {
    kill_init();
    for (int i = 0; i < NHOOKS; ++i) {
        ed->loop.hooks[i].kind = BIND_COMMAND;
        // No hook starts out null: HOOK_WRAP gets wrap_word and the others get nop, which just
        // succeeds.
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
    // The current window and the window list come from the new screen, so that editor and screen
    // agree.
    ed->cur_window = sp->cur_window;
    ed->window_list = sp->first_window;
    bindings_init();
    charclass_init();
    return TRUE;
}

void editor_free() {
    while (Screen* sp = ed->screen_list) {
        // The head moves on before the screen is freed, because scr_next cannot be read
        // afterwards.
        ed->screen_list = sp->scr_next;
        free_screen(sp);
    }
    ed->window_list = nullptr;
    ed->cur_window = nullptr;
    ed->cur_screen = nullptr;
    buffer_free_all();
    ed->cur_buffer = nullptr;
    kill_free_all();
    vs_free();
}

int refuse_in_view() {
    ed->term->beep();
    msg_write("%s", "[Key illegal in VIEW mode]");
    return FALSE;
}

int refuse_restricted() {
    ed->term->beep();
    msg_write("%s", "[That command is RESTRICTED]");
    return FALSE;
}

// Records the request and returns without exiting. 0x04 is GF_EXIT, which an exit hook may clear;
// edit_loop hands back the status stored here.
int quit(int status) {
    ed->loop.quit_requested = true;
    ed->loop.exit_status = status;
    ed->set.gflags |= 0x04;
    return TRUE;
}

int nop(int, int) { return TRUE; }

[[noreturn]] void start_editor(int, char**) {
    std::fprintf(stderr, "ormle: the terminal driver is not built yet\n");
    std::exit(1);
}

int edit_loop() { return ed->loop.exit_status; }
