// The next argument of a command line: its token, evaluated.
#include "macro/args.h"

#include <cstring>
#include <vector>

#include "core/editor.h"
#include "core/report.h"
#include "macro/evaluate.h"
#include "macro/tokens.h"
#include "macro/values.h"

int command_line_argument(char* buf, int size) {
    MacroState& m = ed->macro;
    // the token may be as long as the caller's reply (never shorter than a
    // token buffer, which a "@" or "#" token is evaluated in); one byte
    // more shows whether it was cut
    size_t cap = size > NSTRING ? (size_t)size : (size_t)NSTRING;
    std::vector<char> raw(cap + 1);
    next_token(raw.data(), (int)raw.size());
    size_t len = std::strlen(raw.data());
    if (len >= cap) {
        // cut as well: no caller may take the emptied buffer for an
        // empty argument (and a default, or an empty value)
        if (size > 0) buf[0] = 0;
        m.arg_cut = true;
        msg_write("%%Argument too long");
        return FALSE;
    }
    std::vector<char> tok(raw.begin(), raw.begin() + (long)len + 1);
    tok.resize(cap);
    const char* v = eval_token(tok.data());
    if (!v) {
        copy_cut(buf, size > 0 ? (size_t)size : 0, raw.data());
        return FALSE;
    }
    if (size <= 0) return TRUE;
    m.arg_cut = std::strlen(v) >= (size_t)size;
    copy_cut(buf, (size_t)size, v);
    return TRUE;
}
