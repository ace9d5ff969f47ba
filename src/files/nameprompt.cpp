// Name prompts shared by the buffer and file commands.
#include "files/nameprompt.h"

#include <cstring>
#include <string>

#include "core/status.h"
#include "core/editor.h"
#include "core/records.h"
#include "core/report.h"
#include "display/message.h"
#include "files/complete.h"

// Prompts are message formats: a '%' coming from data must show as itself.
static std::string as_format(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

int ask_plain(const char* prompt, char* buf, int size) {
    buf[0] = 0;
    int s = get_reply(as_format(prompt).c_str(), buf, size);
    if (s != TRUE) buf[0] = 0;
    return s;
}

int ask_completed_name(const char* prompt, const char* dflt, int kind, char* buf, int size) {
    bool has_default = dflt && *dflt;
    int s = complete_into(prompt, dflt, kind, buf, size);
    if (s == ABORTED) return ABORTED;
    if (ed->macro.arg_cut) return FALSE;  // a name too long is refused, not replaced
    if (s != TRUE || !buf[0]) {
        // a command line's empty argument takes the default too
        if (!has_default) return FALSE;
        size_t len = std::strlen(dflt);
        if (len >= (size_t)size) {
            msg_write("%%Name too long");
            return FALSE;
        }
        std::memcpy(buf, dflt, len + 1);
    }
    return TRUE;
}

int ask_name(const char* prompt, const char* dflt, char* buf, int size) {
    return ask_completed_name(prompt, dflt, size >= NFILEN ? CMPL_FILE : CMPL_BUFFER, buf, size);
}
