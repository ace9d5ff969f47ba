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
#include "files/threadread.h"
#include "macro/procs.h"
#include "macro/startup_vars.h"
#include "terminal/termcap_terminal.h"
#include "terminal/terminal.h"
#include "files/bufswitch.h"
#include "text/buffer.h"
#include "text/linepool.h"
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

namespace {

// What the command line asks for, gathered as its words are read.
struct StartRequest {
    bool view = false, crypt = false, error_file = false, startup_done = false;
    bool goto_requested = false, search_requested = false;
    int goto_line_n = 1, goto_pos = 0;
    char key[NKEYLEN] = "";
    Buffer* first = nullptr;
    int file_count = 0;
};

// The switch argv[i] ("-" and a letter, in either case, and its value);
// returns the index of the last word it used.
int take_switch(StartRequest& r, int i, int argc, char** argv) {
    char* a = argv[i];
    char letter = a[1];
    if (letter >= 'A' && letter <= 'Z') letter = (char)(letter - 'A' + 'a');
    char* value = a[1] ? a + 2 : a + 1;
    switch (letter) {
    case 'c': r.view = false; break;
    case 'e': r.error_file = true; break;
    case 'g': r.goto_requested = true; r.goto_line_n = arg_number(value); break;
    case 'i':
        if (i + 1 >= argc) {
            msg_write("%%No value given for -i");
            break;
        }
        if (set_variable_from_command_line(value, argv[i + 1]) != TRUE)
            msg_write("%%No such variable as '%s'", value);
        return i + 1;
    case 'k': {
        // the field keeps its terminator: at most NKEYLEN - 1 bytes
        size_t len = std::strlen(value);
        size_t keep = len < sizeof r.key ? len : sizeof r.key - 1;
        if (keep < len) msg_write("%%Encryption key cut to %d characters", (int)keep);
        std::memcpy(r.key, value, keep);
        r.key[keep] = 0;
        r.crypt = true;   // an empty key is asked for when the file is read
        // the key must not stay visible in the process's arguments
        std::memset(value, 0, len);
        break;
    }
    case 'p': r.goto_requested = true; r.goto_pos = arg_number(value); break;
    case 'r': ed->loop.restricted_mode = true; break;
    case 's':
        r.search_requested = true;
        std::snprintf(ed->search.search_pattern, sizeof ed->search.search_pattern, "%s", value);
        build_skip_tables();
        break;
    case 'v': r.view = true; break;
    default: break;
    }
    return i;
}

// A buffer for the file named a, to be read when it is first shown.
void add_file_buffer(StartRequest& r, const char* a) {
    char bname[NBUFN];
    make_buffer_name(bname, a);
    if (!make_unique_name(bname)) return;
    Buffer* bp = buffer_find(bname, true, 0);
    if (!bp) return;
    if (std::strlen(a) >= sizeof bp->file_name) {
        msg_write("%%File name too long");
        return;
    }
    std::strcpy(bp->file_name, a);
    bp->is_active = 0;
    if (r.view) bp->modes |= VIEW;
    if (r.crypt) {
        bp->modes |= CRYPT;
        cipher_store_key(bp, r.key);
    }
    if (!r.first) r.first = bp;
    ++r.file_count;
}

// Shows the first file named (reading it), or gives "main" the global
// modes when no file was named.
void show_first_buffer(const StartRequest& r) {
    Buffer* mainb = buffer_find("main", false, 0);
    if (r.file_count == 0) {
        if (mainb) mainb->modes |= ed->global_modes;
        journal_startup_listing();
    } else if (ed->set.gflags & GF_FIRST_FILE) {
        buffer_switch(r.first);
        r.first->modes |= ed->global_modes;
        ed->disp.redraw_all_pending = true;
        update_display(true);
        char last[sizeof ed->disp.last_message];
        std::memcpy(last, ed->disp.last_message, sizeof last);
        if (last[0]) msg_write("%s", last);
        if (mainb && mainb != ed->cur_buffer) buffer_delete(mainb);
    } else if (mainb) {
        mainb->modes |= ed->global_modes;
    }
}

// The line and position, or the search, asked for.
void go_where_asked(const StartRequest& r) {
    if (r.goto_requested) {
        if (r.search_requested) {
            update_display(false);
            msg_write("%s", "[Can not search and goto at the same time!]");
        } else {
            int s = goto_line(TRUE, r.goto_line_n);
            if (s == TRUE && r.goto_pos > 1) s = forward_character(TRUE, r.goto_pos - 1);
            if (s != TRUE) {
                update_display(false);
                msg_write("%s", "[Bogus goto argument]");
            }
        }
    } else if (r.search_requested) {
        if (hunt_forward(FALSE, 1) != TRUE) update_display(false);
    }
}

}  // namespace

int parse_command_line(int argc, char** argv) {
    StartRequest r;
    for (int i = 1; i < argc; ++i) {
        char* a = argv[i];
        if (a[0] == '@') {
            if (run_startup_file(a + 1) == TRUE) r.startup_done = true;
        } else if (a[0] == '+') {
            r.goto_requested = true;
            r.goto_line_n = arg_number(a + 1);
        } else if (a[0] == '-') {
            i = take_switch(r, i, argc, argv);
        } else {
            add_file_buffer(r, a);
        }
    }
    std::memset(r.key, 0, sizeof r.key);

    if (r.error_file && run_startup_file("error.cmd") == TRUE) r.startup_done = true;
    if (!r.startup_done) run_startup_file("");
    show_first_buffer(r);
    go_where_asked(r);
    return TRUE;
}

void show_first_screen(unsigned serial_before) {
    if (ed->loop.error_wait) return;   // the continue prompt shows the error
    const DisplayState& D = ed->disp;
    bool said = D.message_serial != serial_before && D.last_message[0];
    if (!said && ed->loop.startup_file_found) return;
    // the last start-up message, else the hint; the screen first, since
    // its first full redraw clears the message line
    char text[sizeof D.last_message];
    std::snprintf(text, sizeof text, "%s", said ? D.last_message : first_screen_hint);
    update_display(true);
    msg_write("%s", text);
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
        // (with fewer than 4 CPUs the helpers gain nothing: the kernel's
        // own locks are the limit then)
        int cpus = usable_cpus();
        if (cpus >= 4) linepool_return_pages(cpus < 8 ? cpus : 8, size_t{32} << 20);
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
    // and the mouse reported, unless $msflag is turned off
    t->mouse_reporting(ed->set.msflag != FALSE);
    unsigned serial = ed->disp.message_serial;
    if (*t->open_notice()) msg_write("%s", t->open_notice());
    parse_command_line(argc, argv);
    show_first_screen(serial);
    leave(editor_session());
}
