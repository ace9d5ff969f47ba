// The next argument of a command line: its token, evaluated.
#include "macro/args.h"

#include <cstring>

#include "core/editor.h"
#include "core/report.h"
#include "macro/evaluate.h"
#include "macro/tokens.h"
#include "macro/values.h"

int command_line_argument(char* buf, int size) {
    MacroState& m = ed->macro;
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
