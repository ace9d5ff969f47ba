// Name prompts shared by the buffer and file commands.
#include "files/nameprompt.h"

#include <cstring>
#include <string>

#include "core/status.h"
#include "display/message.h"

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

int ask_name(const char* prompt, const char* dflt, char* buf, int size) {
    std::string p = prompt;
    bool has_default = dflt && *dflt;
    if (has_default) {
        p += '[';
        p += dflt;
        p += "]: ";
    } else {
        p += ": ";
    }
    int s = ask_plain(p.c_str(), buf, size);
    if (s == ABORTED) return ABORTED;
    if (s != TRUE || !buf[0]) {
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
