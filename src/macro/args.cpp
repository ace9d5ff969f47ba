// The argument reader: the next token of a command line, or a reply.
#include "macro/args.h"

#include <cstring>

#include "core/editor.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "macro/evaluate.h"
#include "macro/tokens.h"
#include "macro/values.h"
#include "terminal/terminal.h"

int take_argument(const char* prompt, char* buf, int size, KeyCode terminator) {
    MacroState& m = ed->macro;
    m.arg_cut = false;
    if (m.executing_line) {
        // one byte more than a token may hold shows whether it was cut
        char raw[NSTRING + 1];
        next_token(raw, sizeof raw);
        if (std::strlen(raw) >= NSTRING) {
            // cut as well: no caller may take the emptied buffer for an
            // empty argument (and a default, or an empty value)
            if (size > 0) buf[0] = 0;
            m.arg_cut = true;
            msg_write("%%Argument too long");
            return FALSE;
        }
        char tok[NSTRING];
        std::memcpy(tok, raw, std::strlen(raw) + 1);
        const char* v = eval_token(tok);
        if (!v) {
            copy_cut(buf, size > 0 ? (size_t)size : 0, raw);
            return FALSE;
        }
        if (size <= 0) return TRUE;
        m.arg_cut = std::strlen(v) >= (size_t)size;
        copy_cut(buf, (size_t)size, v);
        return TRUE;
    }
    if (ed->set.discmd && prompt && *prompt)
        msg_write(prompt);
    else
        move_cursor(ed->term->rows, 0);
    return edit_reply(buf, size, terminator);
}
