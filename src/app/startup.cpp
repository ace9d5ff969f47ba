// Program start-up: the order in which the editor comes up, the command
// line, the start-up file and the way out.
#include "app/startup.h"
#include "files/findfile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/commands.h"
#include "app/lifecycle.h"
#include "core/editor.h"
#include "app/help.h"
#include "app/loop.h"
#include "app/usage.h"
#include "search/pattern.h"
#include "core/report.h"
#include "display/redisplay.h"
#include "files/cipher.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "files/lock.h"
#include "macro/procs.h"
#include "macro/startup_vars.h"
#include "terminal/termcap_terminal.h"
#include "terminal/terminal.h"
#include "files/bufswitch.h"
#include "text/buffer.h"
#include "text/utf8.h"

// Shown on the first screen of a newcomer (no start-up file, no message).
const char* const first_screen_hint = "[M-? (Esc ?) for help, ^X^C to leave]";

bool time_text_changed() {
    std::time_t now = std::time(nullptr);
    char buf[32] = "";
    if (const char* t = std::ctime(&now)) std::snprintf(buf, sizeof buf, "%.24s", t);
    // minutes are what the mode line shows
    bool changed = std::strncmp(buf, ed->loop.last_time_text, 16) != 0;
    std::memcpy(ed->loop.last_time_text, buf, sizeof buf);
    return changed;
}

int run_startup_file(const char* name) {
    char fname[NFILEN];
    if (!name || !*name) {
        std::snprintf(fname, sizeof fname, "%s", ".ormlerc");
    } else {
        size_t len = std::strlen(name);
        bool has_point = std::strchr(name, '.') != nullptr;
        if (len + (has_point ? 0 : 4) >= sizeof fname) {
            msg_write("%%File name too long");
            return FALSE;
        }
        std::snprintf(fname, sizeof fname, "%s%s", name, has_point ? "" : ".cmd");
    }
    const char* found = find_file_on_path(fname, true);
    if (!found) {
        // the start-up file is optional; a file asked for by name is not
        if (!name || !*name) return TRUE;
        msg_write("%%No such file as %s", fname);
        return FALSE;
    }
    ed->loop.startup_file_found = true;
    char path[NFILEN + 512];
    std::snprintf(path, sizeof path, "%s", found);
    return run_command_file_from(path, found_how(fname, path));
}

// Decimal text to int as the macro language reads numbers.
static int arg_number(const char* s) { return macro_text_to_int(s); }

int parse_command_line(int argc, char** argv) {
    bool view = false, crypt = false, error_file = false, startup_done = false;
    bool goto_requested = false, search_requested = false;
    int goto_line_n = 1, goto_pos = 0;
    char key[NKEYLEN] = "";
    Buffer* first = nullptr;
    int file_count = 0;

    for (int i = 1; i < argc; ++i) {
        char* a = argv[i];
        if (a[0] == '@') {
            if (run_startup_file(a + 1) == TRUE) startup_done = true;
            continue;
        }
        if (a[0] == '+') {
            goto_requested = true;
            goto_line_n = arg_number(a + 1);
            continue;
        }
        if (a[0] == '-') {
            char letter = a[1];
            if (letter >= 'A' && letter <= 'Z') letter = (char)(letter - 'A' + 'a');
            char* value = a[1] ? a + 2 : a + 1;
            switch (letter) {
            case 'c': view = false; break;
            case 'e': error_file = true; break;
            case 'g': goto_requested = true; goto_line_n = arg_number(value); break;
            case 'i':
                if (i + 1 >= argc) {
                    msg_write("%%No value given for -i");
                    break;
                }
                if (set_variable_from_command_line(value, argv[i + 1]) != TRUE)
                    msg_write("%%No such variable as '%s'", value);
                ++i;
                break;
            case 'k': {
                // the field keeps its terminator: at most NKEYLEN - 1 bytes
                size_t len = std::strlen(value);
                size_t keep = len < sizeof key ? len : sizeof key - 1;
                if (keep < len) msg_write("%%Encryption key cut to %d characters", (int)keep);
                std::memcpy(key, value, keep);
                key[keep] = 0;
                crypt = true;   // an empty key is asked for when the file is read
                // the key must not stay visible in the process's arguments
                std::memset(value, 0, len);
                break;
            }
            case 'p': goto_requested = true; goto_pos = arg_number(value); break;
            case 'r': ed->loop.restricted_mode = true; break;
            case 's':
                search_requested = true;
                std::snprintf(ed->search.search_pattern, sizeof ed->search.search_pattern, "%s", value);
                build_skip_tables();
                break;
            case 'v': view = true; break;
            default: break;
            }
            continue;
        }

        // a file to edit
        char bname[NBUFN];
        make_buffer_name(bname, a);
        if (!make_unique_name(bname)) continue;
        Buffer* bp = buffer_find(bname, true, 0);
        if (!bp) continue;
        if (std::strlen(a) >= sizeof bp->file_name) {
            msg_write("%%File name too long");
            continue;
        }
        std::strcpy(bp->file_name, a);
        bp->is_active = 0;
        if (view) bp->modes |= VIEW;
        if (crypt) {
            bp->modes |= CRYPT;
            cipher_store_key(bp, key);
        }
        if (!first) first = bp;
        ++file_count;
    }
    std::memset(key, 0, sizeof key);

    if (error_file && run_startup_file("error.cmd") == TRUE) startup_done = true;
    if (!startup_done) run_startup_file("");

    Buffer* mainb = buffer_find("main", false, 0);
    if (file_count == 0) {
        if (mainb) mainb->modes |= ed->global_modes;
        journal_startup_listing();
    } else if (ed->set.gflags & GF_FIRST_FILE) {
        buffer_switch(first);
        first->modes |= ed->global_modes;
        ed->disp.redraw_all_pending = true;
        update_display(true);
        char last[sizeof ed->disp.last_message];
        std::memcpy(last, ed->disp.last_message, sizeof last);
        if (last[0]) msg_write("%s", last);
        if (mainb && mainb != ed->cur_buffer) buffer_delete(mainb);
    } else if (mainb) {
        mainb->modes |= ed->global_modes;
    }

    if (goto_requested) {
        if (search_requested) {
            update_display(false);
            msg_write("%s", "[Can not search and goto at the same time!]");
        } else {
            int s = goto_line(TRUE, goto_line_n);
            if (s == TRUE && goto_pos > 1) s = forward_character(TRUE, goto_pos - 1);
            if (s != TRUE) {
                update_display(false);
                msg_write("%s", "[Bogus goto argument]");
            }
        }
    } else if (search_requested) {
        if (hunt_forward(FALSE, 1) != TRUE) update_display(false);
    }
    return TRUE;
}

void show_first_screen_hint() {
    if (ed->loop.startup_file_found || ed->loop.error_wait || ed->disp.message_shown) return;
    // the screen first, since its first full redraw clears the message line
    update_display(true);
    msg_write("%s", first_screen_hint);
}

int editor_session() {
    for (;;) {
        int status = edit_loop();
        ed->loop.quit_requested = false;
        run_hook(HOOK_EXIT, FALSE, 1);
        // with the terminal gone there is nothing left to keep running for,
        // nor anyone to tell: leave gives the locks back quietly
        if (ed->term->hung_up()) return status;
        if (ed->set.gflags & GF_EXIT) {
            give_back_locks();
            return status;
        }
    }
}

[[noreturn]] static void leave(int status) {
    if (ed) unlock_all_quietly();
    // a session that ends by the user's wish leaves no journal; one whose
    // terminal went away keeps them for the next visit
    if (ed && !(ed->term && ed->term->hung_up())) journal_end_clean();
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
    // Once the locks are given back, the terminal is restored and no file
    // is open, freeing millions of lines one by one would only keep the
    // user waiting. Debug and sanitizer builds free everything, so that a
    // leak still shows.
    if (ed) {
        if (ed->term) ed->term->close();
        fio_close();
        std::exit(status);
    }
#endif
    Terminal* t = ed ? ed->term : nullptr;
    editor_close();
    delete t;
    std::exit(status);
}

[[noreturn]] void start_editor(int argc, char** argv) {
    // the usage text and the version need no terminal
    int info = info_switch_status(argc, argv);
    if (info >= 0) std::exit(info);
    Terminal* t = make_termcap_terminal();
    if (!editor_open(t)) {
        // the driver or editor_open has said why on the standard error
        delete t;
        std::exit(1);
    }
    utf8_init_from_locale();
    // pastes are marked while the editor owns the screen
    t->bracketed_paste(true);
    parse_command_line(argc, argv);
    show_first_screen_hint();
    leave(editor_session());
}
