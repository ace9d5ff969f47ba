// Shell commands, the captured-output window, filters and suspension.
#include "system/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/commands.h"
#include "core/editor.h"
#include "display/keyread.h"
#include "files/lock.h"
#include "core/report.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/resize.h"
#include "files/diskstate.h"
#include "files/fileio.h"
#include "system/filter.h"
#include "system/lines_in.h"
#include "system/scratch.h"
#include "terminal/terminal.h"
#include "files/bufswitch.h"
#include "text/buffer.h"

namespace {

// The name of the buffer that shows captured output.
constexpr const char* OUTPUT_BUFFER = "command";

// A size that changed while the terminal was away goes through the
// resize path, so the screen is drawn at the new size.
void honour_size_change(int old_rows, int old_cols) {
    Terminal* t = ed->term;
    bool changed = t->rows != old_rows || t->cols != old_cols;
    if (t->take_resize() || changed) apply_terminal_resize();
}

[[noreturn]] void lost_terminal() {
    // the line is in its start-up settings already: the unsaved text is
    // saved, the scratch files and locks go, and the editor ends
    ed->term->kbd_close();
    ed->term->restore_line_settings();
    std::fputs("** Error reopening terminal device **\n", stdout);
    std::fflush(stdout);
    if (ed->hooks.end_if_requested) ed->hooks.end_if_requested();
    if (ed->hooks.end_in_emergency) ed->hooks.end_in_emergency(1);
    unlock_all_quietly();
    std::exit(1);
}

// The screen is drawn anew once a command has had the terminal, and that
// drawing clears the message line: a message written since (the outcome of
// a filter, the lines read) is written again after it, so it stays in sight.
void redraw_keeping_message() {
    DisplayState& D = ed->disp;
    if (!D.redraw_all_pending) return;
    char last[sizeof D.last_message];
    std::memcpy(last, D.last_message, sizeof last);
    bool shown = D.message_shown;
    update_display(true);
    if (shown && last[0]) msg_write("%s", last);
}

// Reads a command line for prompt into line.
int ask_line(const char* prompt, char* line) { return get_reply(prompt, line, NSHELL_REPLY); }

}  // namespace

void release_terminal() {
    Terminal* t = ed->term;
    t->move(t->rows, 0);
    t->flush();
    t->kbd_close();
    t->restore_line_settings();
}

void reclaim_terminal() {
    Terminal* t = ed->term;
    ed->disp.redraw_all_pending = true;
    // what the command wrote moved the cursor where the driver cannot know
    ed->disp.term_row = ed->disp.term_col = 1000;
    t->kbd_open();
    if (t->install_raw_settings() != TRUE) lost_terminal();
    honour_size_change(t->rows, t->cols);
}

int run_shell_command(const char* text) {
    release_terminal();
    int r = std::system(text);
    int e = errno;
    reclaim_terminal();
    if (r == -1) msg_write("%%Cannot run the shell: %s", std::strerror(e));
    return r == 0 ? TRUE : FALSE;
}

std::string interactive_shell() {
    const char* sh = std::getenv("SHELL");
    if (sh && *sh) return sh;
    if (access("/bin/csh", X_OK) == 0) return "/bin/csh";
    return "/bin/sh";
}

// ---- the commands -----------------------------------------------------------------

int shell_command(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    char line[NSHELL_REPLY];
    int s = ask_line("!", line);
    if (s != TRUE) return s;
    bool waits = !ed->macro.executing_line;
    // the output is read on the terminal's own screen, below it "[End]"
    if (waits) ed->term->own_screen(false);
    s = run_shell_command(line);
    if (waits) {
        msg_write("%s", "[End]");
        ed->term->flush();
        // straight from the terminal: neither run nor recorded
        read_terminal_key();
        ed->term->own_screen(true);
    }
    return s;
}

int execute_program(int f, int n) { return shell_command(f, n); }

int i_shell(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    std::string sh = interactive_shell();
    return run_shell_command(sh.c_str());
}

// The buffer that shows captured output, once it may be emptied (after
// "Discard changes" when it was edited); null when there is none yet, and
// also when it may not be emptied, with the status in *s.
static Buffer* output_buffer(int* s) {
    *s = TRUE;
    Buffer* bp = buffer_find(OUTPUT_BUFFER, false, 0);
    if (!bp) return nullptr;
    if (bp->exec_count > 0) {
        msg_write("%%Can not clear an executing buffer");
        *s = FALSE;
        return nullptr;
    }
    if (buffer_is_modified(bp)) {
        *s = yes_no("Discard changes");
        if (*s != TRUE) return nullptr;
    }
    return bp;
}

static bool shown_on_screen(const Buffer* bp) {
    for (Window* wp = ed->window_list; wp; wp = wp->win_next)
        if (wp->buffer == bp) return true;
    return false;
}

// Runs line with its output into a scratch file, shown in a window.
static int capture_output(const char* line) {
    int s;
    Buffer* old = output_buffer(&s);
    if (s != TRUE) return s;
    if (old && shown_on_screen(old)) delete_other_windows(FALSE, 1);

    ScratchFile out;
    if (out.create(OUTPUT_BUFFER) != TRUE) return FALSE;
    out.close_fd();
    int ran = run_shell_command(grouped_command(line, "", out.path()).c_str());
    // drawn now, so that the count of lines read stays in sight
    redraw_keeping_message();
    if (ran != TRUE) return FALSE;

    Buffer* bp = old;
    if (!bp || ed->cur_window->buffer != bp) {
        if (split_current_window(TRUE, 1) != TRUE) return FALSE;
        if (!bp) bp = buffer_find(OUTPUT_BUFFER, true, 0);
        if (!bp) {
            msg_write("%s", "Cannot create buffer");
            return FALSE;
        }
        buffer_switch(bp);
    }
    // the scratch file holds plain text, whatever the global modes say
    bp->modes &= ~(CRYPT | VIEW);
    bp->buf_flags &= ~B_CHANGED;
    s = file_read_into(bp, out.path().c_str(), false);
    out.remove();
    bp->file_name[0] = 0;
    // the scratch file is not the buffer's file: nothing to compare a save with
    forget_disk_state(bp);
    bp->modes |= VIEW;
    mark_all_modelines();
    return s == TRUE ? TRUE : FALSE;
}

int pipe_command(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    char line[NSHELL_REPLY];
    int s = ask_line("@", line);
    if (s != TRUE) return s;
    s = capture_output(line);
    redraw_keeping_message();
    return s;
}

// Passes the text of bp through line; it is replaced by the output only
// when the command succeeded and its output was read whole.
static int filter_through(Buffer* bp, const char* line) {
    int s;
    LineCollector lines;
    bool exited_ok = false;
    if (bp->modes & CRYPT) {
        // enciphered text is never stored in the clear: pipes only
        release_terminal();
        s = pipe_text_through(bp, line, lines, &exited_ok);
        reclaim_terminal();
    } else {
        ScratchFile in, out;
        if (in.create("fltinp") != TRUE || out.create("fltout") != TRUE) return FALSE;
        bool written = write_buffer_text(bp, in.fd());
        if (!in.finish_writing()) written = false;
        if (!written) {
            msg_write("%s", "[Cannot write filter file]");
            return FALSE;
        }
        out.close_fd();
        exited_ok = run_shell_command(grouped_command(line, in.path(), out.path()).c_str()) == TRUE;
        s = TRUE;
        if (exited_ok) {
            int fd = open(out.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            s = fd >= 0 && lines.read_all(fd) ? TRUE : FALSE;
            if (fd >= 0) close(fd);
        }
    }
    if (s != TRUE || !exited_ok) {
        msg_write("%s", "[Execution failed]");
        return FALSE;
    }
    replace_buffer_text(bp, lines);
    return TRUE;
}

int filter_buffer(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    Buffer* bp = ed->cur_buffer;
    if (bp->modes & VIEW) return refuse_in_view();
    char line[NSHELL_REPLY];
    int s = ask_line("#", line);
    if (s != TRUE) return s;
    if (bp->exec_count > 0) {
        msg_write("%%Can not clear an executing buffer");
        return FALSE;
    }
    s = filter_through(bp, line);
    redraw_keeping_message();
    return s;
}

int suspend_ormle(int, int) {
    Terminal* t = ed->term;
    msg_erase();
    t->move(t->rows, 0);
    t->flush();
    t->close();
    t->kbd_close();
    // the whole process group, so a program that started the editor stops
    // with it; execution goes on here once the job is continued
    int rows = t->rows, cols = t->cols;
    if (t->job_control()) kill(0, SIGTSTP);
    ed->disp.term_row = ed->disp.term_col = 1000;
    // the terminal's type, size and settings are read anew
    if (t->open() != TRUE) lost_terminal();
    ed->cur_window->win_flags = W_FULL;
    ed->disp.redraw_all_pending = true;
    honour_size_change(rows, cols);
    return TRUE;
}
