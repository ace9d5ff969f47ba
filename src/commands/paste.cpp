// Pasted text inserted in one step (display/keyread reads it).
#include "commands/paste.h"

#include "commands/abbrev.h"
#include "core/editor.h"
#include "display/keyread.h"
#include "core/report.h"
#include "terminal/terminal.h"
#include "text/line.h"
#include "text/undo.h"

int paste_into_buffer() {
    std::string text;
    read_pasted_text(text);
    // the word typed before the paste is no abbreviation to expand
    forget_typed_word();
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    if (text.empty()) return TRUE;
    ed->cmd_flags = 0;
    // a group of its own: one undo takes back the paste and only it
    undo_boundary();
    int s = line_insert_bytes(reinterpret_cast<const unsigned char*>(text.data()), (int)text.size());
    undo_boundary();
    ed->prev_cmd_flags = ed->cmd_flags;
    return s;
}
