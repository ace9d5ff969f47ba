// Pasted text: read whole from the terminal, then inserted in one step.
#include "core/paste.h"

#include "commands/abbrev.h"
#include "core/editor.h"
#include "core/loop.h"
#include "display/message.h"
#include "terminal/terminal.h"
#include "text/line.h"
#include "text/undo.h"

namespace {

constexpr unsigned char BREAK = 13;
// More than this is not kept: a line holds at most 2 GiB, and memory ends.
constexpr size_t MAX_PASTE = size_t(1) << 30;

// The key a byte is typed as.
KeyCode typed_key(unsigned char c) {
    if (c == BREAK) return CTRL | 'M';
    if (c < 0x20 || c == 0x7F) return CTRL | (c ^ 0x40);
    return c;
}

}  // namespace

void read_pasted_text(std::string& text) {
    text.clear();
    unsigned char buf[4096];
    bool after_cr = false, cut = false;
    for (;;) {
        int n = ed->term->read_paste(buf, (int)sizeof buf);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) {
            unsigned char c = buf[i];
            if (c == '\n' && after_cr) {
                after_cr = false;   // the LF of a CR LF
                continue;
            }
            after_cr = c == '\r';
            if (c == 0) continue;
            if (text.size() >= MAX_PASTE) {
                cut = true;
                continue;
            }
            text += (char)(c == '\n' || c == '\r' ? BREAK : c);
        }
    }
    if (cut) msg_write("%s", "%Pasted text too long: only its first GiB is kept");
    if (ed->loop.macro_state == MACRO_RECORDING)
        for (unsigned char c : text) {
            if (ed->loop.macro_state != MACRO_RECORDING) break;   // the store filled up
            kbd_record(typed_key(c));
        }
}

void drop_pasted_text() {
    std::string text;
    read_pasted_text(text);
}

int paste_into_buffer() {
    std::string text;
    read_pasted_text(text);
    // the word typed before the paste is no abbreviation to expand
    forget_typed_word();
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    if (text.empty()) return TRUE;
    ed->cmd_flags = 0;
    // a group of its own: one undo takes back the paste and only it
    undo_push(UNDO_CMND, 1, nullptr);
    int s = line_insert_bytes(reinterpret_cast<const unsigned char*>(text.data()), (int)text.size());
    undo_push(UNDO_CMND, 1, nullptr);
    ed->prev_cmd_flags = ed->cmd_flags;
    return s;
}
