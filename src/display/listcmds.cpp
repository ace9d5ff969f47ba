// list-undos: the current buffer's undo history, newest first, in the list
// window "[Undos]".
#include <cstdio>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/editor.h"
#include "core/keytext.h"
#include "display/window.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/undo.h"

namespace {

const char* const type_words[] = {"????", "CMND", "DELC", "INSC", "DSTR", "ISTR", "REPC", "CPOS", "STEP"};

// One record's line: its number, position, count, type and data.
std::string record_line(const UndoRecord* r, int32_t seq) {
    int t = r->undo_type >= 1 && r->undo_type <= UNDO_NTYPES ? r->undo_type : 0;
    char head[96];
    std::snprintf(head, sizeof head, "%7d %7d/%-6d %-3d %s  ", seq, r->undo_line, r->undo_off, r->undo_span,
                  type_words[t]);
    std::string line = head;
    if (undo_stores_char(t)) {
        unsigned char c = r->data()[0];
        KeyCode k = c < 0x20 ? (CTRL | (c + 0x40)) : c == 0x7F ? (CTRL | '?') : c;
        char key[16];
        line += key_to_text(k, key);
    } else if (t == UNDO_DSTR) {
        int32_t shown = r->undo_span < 19 ? r->undo_span : 19;
        line += '"';
        line.append(reinterpret_cast<const char*>(r->data()), static_cast<size_t>(shown));
        if (r->undo_span >= 19) line += '+';
        line += '"';
    }
    return line;
}

}  // namespace

int list_undos(int, int) {
    int s;
    Buffer* bp = reset_list_buffer("[Undos]", &s);
    if (!bp) return s;

    // The lines are built before any is appended: appending may shed the
    // very history being listed.
    std::vector<std::string> lines;
    lines.emplace_back("           Line/Pos  REP   Type  Data");
    lines.emplace_back("           --------  ---   ----  ----");
    Buffer* src = ed->cur_window->buffer;
    int32_t seq = src->undo_count;
    for (const UndoRecord* r = src->undo_list; r; r = r->undo_next, --seq) lines.push_back(record_line(r, seq));
    if (src->redo_list) {
        // what redo would replay, in the order it would
        lines.emplace_back("");
        lines.emplace_back("Redo, next first:");
        lines.emplace_back("           Line/Pos  REP   Type  Data");
        lines.emplace_back("           --------  ---   ----  ----");
        int32_t step = 1;
        for (const UndoRecord* r = src->redo_list; r; r = r->undo_next, ++step) lines.push_back(record_line(r, step));
    }
    for (const std::string& l : lines) {
        s = line_append_bytes(bp, reinterpret_cast<const unsigned char*>(l.data()), static_cast<int>(l.size()));
        if (s != TRUE) return s;
    }
    return show_list_buffer(bp);
}
