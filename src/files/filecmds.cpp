// The file commands.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/commands.h"
#include "core/editor.h"
#include "display/keyread.h"
#include "core/report.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/window.h"
#include "files/diskstate.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "files/nameprompt.h"
#include "files/dirlist.h"
#include "text/buffer.h"
#include "text/line.h"

// Asks for a file name, offering the current buffer's file.
static int ask_file(const char* prompt, char* buf) {
    return ask_name(prompt, ed->cur_buffer->file_name, buf, NFILEN);
}

// Asks before a write that would leave text out of the file; "[Aborted]"
// and false on any answer but yes.
static bool confirm_write(const char* question) {
    if (yes_no(question) == TRUE) return true;
    msg_write("%s", "[Aborted]");
    return false;
}

constexpr const char* NARROWED_QUESTION = "Narrowed Buffer..write it out";

// Whether writing bp to name would replace another file than its own: name
// exists and is not the file bp is bound to (under any of its names).
static bool replaces_another_file(const Buffer* bp, const char* name) {
    struct stat there, own;
    if (stat(name, &there) != 0) return false;
    if (!bp->file_name[0] || stat(bp->file_name, &own) != 0) return true;
    return there.st_dev != own.st_dev || there.st_ino != own.st_ino;
}

int read_file(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    char name[NFILEN];
    int s = ask_file("Read file", name);
    if (s != TRUE) return s == ABORTED ? ABORTED : FALSE;
    s = file_read_into(ed->cur_buffer, name, true);
    if (!journal_offer_recovery(ed->cur_buffer)) show_recovery_hint(name);
    return s;
}

int find_file(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    char name[NFILEN];
    int s = ask_file("Find file", name);
    if (s != TRUE) return s == ABORTED ? ABORTED : FALSE;
    return file_visit(name, true);
}

int view_file(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    char name[NFILEN];
    int s = ask_file("View file", name);
    if (s != TRUE) return s == ABORTED ? ABORTED : FALSE;
    s = file_visit(name, false);
    if (s == TRUE) {
        ed->cur_window->buffer->modes |= VIEW;
        mark_all_modelines();
    }
    return s;
}

int insert_file(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    char name[NFILEN];
    int s = ask_file("Insert file", name);
    if (s != TRUE) return s == ABORTED ? ABORTED : FALSE;
    // the line before the insertion point stays; the new lines follow it
    TextLine* before = ed->cur_window->dot_line->pred();
    s = file_insert(name);
    if (ed->set.yankflag && s == TRUE) {
        Window* wp = ed->cur_window;
        wp->dot_line = before->succ();
        wp->dot_off = 0;
        ed->cur_buffer->saved.dot_line = wp->dot_line;
        ed->cur_buffer->saved.dot_off = 0;
    }
    return s;
}

int write_file(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    char name[NFILEN];
    int s = ask_file("Write file: ", name);
    if (s != TRUE) return s == ABORTED ? ABORTED : FALSE;
    Buffer* bp = ed->cur_buffer;
    // the hidden lines would be missing from the file the buffer is then
    // bound to, with nothing left marked changed
    if ((bp->buf_flags & B_NARROWED) && !confirm_write(NARROWED_QUESTION)) return FALSE;
    // a name mistyped at the prompt must not replace a file unasked; a
    // command line writes where it says
    if (!ed->macro.executing_line && replaces_another_file(bp, name) &&
        !confirm_write("File exists, overwrite"))
        return FALSE;
    s = file_write(name, "w");
    if (s == TRUE) {
        std::strcpy(bp->file_name, name);
        remember_disk_state(bp, name);
        journal_saved(bp, name, ed->files.written_hash);
        bp->buf_flags &= ~B_CHANGED;
        mark_all_modelines();
    }
    return s;
}

int append_file(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    // the cipher runs as one stream from the start of a file: an enciphered
    // tail could never be read back
    if (ed->cur_buffer->modes & CRYPT) {
        msg_write("%%Cannot append a CRYPT buffer: write the whole file instead");
        return FALSE;
    }
    char name[NFILEN];
    int s = ask_file("Append file: ", name);
    if (s != TRUE) return s == ABORTED ? ABORTED : FALSE;
    s = file_write(name, "a");
    if (s == TRUE) {
        ed->cur_buffer->buf_flags &= ~B_CHANGED;
        mark_all_modelines();
    }
    return s;
}

int save_file(int, int) {
    Buffer* bp = ed->cur_buffer;
    if (bp->modes & VIEW) return refuse_in_view();
    if (!(bp->buf_flags & B_CHANGED)) return TRUE;
    if (!bp->file_name[0]) {
        msg_write("%s", "No file name");
        return FALSE;
    }
    if ((bp->buf_flags & B_TRUNCATED) && !confirm_write("Truncated file..write it out")) return FALSE;
    if ((bp->buf_flags & B_NARROWED) && !confirm_write(NARROWED_QUESTION)) return FALSE;
    char name[NFILEN];
    std::strcpy(name, bp->file_name);
    int s = file_write(name, "w");
    if (s == TRUE) {
        bp->buf_flags &= ~B_CHANGED;
        mark_all_modelines();
    }
    return s;
}

int change_file_name(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    char name[NFILEN];
    int s = ask_plain("Name: ", name, sizeof name);
    if (s == ABORTED) return ABORTED;
    Buffer* bp = ed->cur_buffer;
    std::strcpy(bp->file_name, s == TRUE ? name : "");
    mark_all_modelines();
    bp->modes &= ~VIEW;
    return TRUE;
}

int show_files(int, int) {
    char reply[128];
    int s = ask_plain("Directory to show: ", reply, sizeof reply);
    if (s == ABORTED) return ABORTED;
    // A directory named without its final '/' is listed itself, not its
    // parent; an empty reply lists the current directory.
    std::string dir = s == TRUE ? reply : "";
    if (!dir.empty() && dir.back() != '/') {
        struct stat st;
        if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) dir += '/';
    }
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "" : dir.substr(0, slash + 1);

    Buffer* bp = prepare_list_buffer("File List");
    if (!bp) {
        msg_write("%s", "Can not display file list");
        return FALSE;
    }
    msg_write("%s", "[Building File List]");
    for (const char* path = dir_first(dir.c_str()); path; path = dir_next())
        if (line_append(bp, path) != TRUE) return FALSE;
    show_list_buffer(bp);
    msg_erase();
    return TRUE;
}
