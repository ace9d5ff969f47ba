// The binding list (describe-bindings, apropos), the help command and the
// search for start-up, command and help files.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "core/commands.h"
#include "core/editor.h"
#include "app/help.h"
#include "files/findfile.h"
#include "core/keytext.h"
#include "core/report.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/window.h"
#include "files/fileio.h"
#include "files/bufswitch.h"
#include "text/buffer.h"
#include "text/line.h"

namespace {

const char* const help_file_name = "ormle.hlp";
constexpr int NAME_COLUMN = 25;  // key text starts here in the binding list

bool name_matches(const char* name, bool all, const char* pattern) {
    return all || std::strstr(name, pattern) != nullptr;
}

// One line per binding of the entry: the name padded to the key column
// before the first key text, blanks before each further one; a name with no
// binding gets a line of its own. first_proc adds the separating empty
// line before that name-only line.
int add_entry_lines(Buffer* lb, const char* name, int kind, CommandFn fn, Buffer* proc,
                    bool first_proc) {
    char line[NBUFN + NAME_COLUMN + KEYTEXT_LEN];
    bool any = false;
    for (const KeyBinding* b = ed->bind.table; b->kind != BIND_NONE; ++b) {
        if (b->kind != kind) continue;
        if (kind == BIND_COMMAND ? b->fn != fn : b->proc != proc) continue;
        char text[KEYTEXT_LEN];
        key_to_text(b->key_code, text);
        std::snprintf(line, sizeof line, "%-*s%s", NAME_COLUMN, any ? "" : name, text);
        if (line_append(lb, line) != TRUE) return FALSE;
        any = true;
    }
    if (first_proc && line_append(lb, "") != TRUE) return FALSE;
    if (!any && line_append(lb, name) != TRUE) return FALSE;
    return TRUE;
}

// The directory of the running binary, with its final "/", in out; false
// when it cannot be known or would not fit.
bool binary_dir(char* out, size_t size) {
    ssize_t n = readlink("/proc/self/exe", out, size - 1);
    if (n <= 0 || (size_t)n >= size - 1) return false;
    out[n] = 0;
    char* slash = std::strrchr(out, '/');
    if (!slash) return false;
    slash[1] = 0;
    return true;
}

const char* find_help_file() {
    if (const char* p = find_file_on_path(help_file_name, false)) return p;
    // beside the binary (the build tree's copy), then where an installed
    // binary's prefix keeps it, then the configured prefix
    char dir[NFILEN];
    if (binary_dir(dir, sizeof dir)) {
        size_t len = std::strlen(dir);
        if (const char* p = try_file_path(dir, len, "", help_file_name)) return p;
        if (const char* p = try_file_path(dir, len, "../share/ormle/", help_file_name)) return p;
    }
#ifdef ORMLE_INSTALL_DATA
    if (const char* p = try_file_path(ORMLE_INSTALL_DATA, std::strlen(ORMLE_INSTALL_DATA), "/",
                                 help_file_name))
        return p;
#endif
    return nullptr;
}

}  // namespace


int fill_binding_list(Buffer* lb, bool all, const char* pattern) {
    for (const CommandName* cn = command_table; cn->fn; ++cn)
        if (name_matches(cn->name, all, pattern) &&
            add_entry_lines(lb, cn->name, BIND_COMMAND, cn->fn, nullptr, false) != TRUE)
            return FALSE;
    bool first = true;
    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next) {
        if (bp->buf_name[0] != '[' || !name_matches(bp->buf_name, all, pattern)) continue;
        if (add_entry_lines(lb, bp->buf_name, BIND_PROCEDURE, nullptr, bp, first) != TRUE)
            return FALSE;
        first = false;
    }
    return TRUE;
}

int build_binding_list(bool all, const char* pattern) {
    Buffer* lb = prepare_list_buffer("Binding list");
    if (!lb) {
        msg_write("%s", "Can not display binding list");
        return FALSE;
    }
    msg_write("%s", "[Building binding list]");
    if (fill_binding_list(lb, all, pattern) != TRUE) return FALSE;
    int s = show_list_buffer(lb);
    if (s != TRUE) return s;
    msg_erase();
    return TRUE;
}

int describe_bindings(int, int) { return build_binding_list(true, ""); }

int apropos(int, int) {
    char pattern[128];  // at most 127 characters
    int s = get_reply("Apropos string: ", pattern, sizeof pattern);
    if (s != TRUE) return s;
    return build_binding_list(false, pattern);
}

int help(int, int) {
    Buffer* bp = buffer_find(help_file_name, false, 0);
    char path[sizeof ed->bind.path_result];
    if (!bp) {
        const char* found = find_help_file();
        if (!found) {
            msg_write("%s", "[Help file is not online]");
            return FALSE;
        }
        if (std::strlen(found) >= NFILEN) {
            msg_write("%%File name too long");
            return FALSE;
        }
        std::snprintf(path, sizeof path, "%s", found);
    }
    if (split_current_window(FALSE, 1) != TRUE) return FALSE;
    if (bp) {
        if (buffer_switch(bp) != TRUE) return FALSE;
    } else if (file_visit(path, false) != TRUE) {
        return FALSE;
    }
    Buffer* cb = ed->cur_window->buffer;
    cb->modes |= VIEW;
    cb->buf_flags |= B_INVISIBLE;
    mark_all_modelines();
    return TRUE;
}
