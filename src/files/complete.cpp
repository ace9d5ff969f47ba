// The completing name prompt: command, buffer and file names typed at the
// message line, completed on request, listed in "[Completion list]", with
// "~" and "$" expansion for file names.
//
// Everything the prompt echoes goes through msg_out and so counts in
// term_col: a long reply is cut at the right edge like any message, and
// erasing walks back over exactly the columns that were counted.
#include "files/complete.h"

#include <pwd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/commands.h"
#include "core/editor.h"
#include "display/keyread.h"
#include "display/keyread.h"
#include "core/report.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/window.h"
#include "files/dirlist.h"
#include "terminal/terminal.h"
#include "text/buffer.h"
#include "text/line.h"

namespace {

const char LIST_NAME[] = "[Completion list]";

struct Reply {
    const char* prompt;
    const char* dflt;  // null when there is no default
    int kind;
    int cap;  // most characters the reply may hold
    char* text;
    int len;
};

int char_form(KeyCode k) {
    int low = k & 0xFF;
    if (k & CTRL) return low == ' ' ? 0 : (low ^ 0x40);
    return low;
}

void show_char(unsigned char c) { show_reply_char(c); }

void append(Reply& r, const std::string& more) {
    for (unsigned char c : more) {
        r.text[r.len++] = (char)c;
        show_char(c);
    }
    r.text[r.len] = 0;
    ed->term->flush();
}

void erase_all(Reply& r) {
    while (r.len > 0) unshow_last_reply_char(r.text, &r.len);
    r.text[0] = 0;
    ed->term->flush();
}

// The prompt, then the text typed so far.
void show_prompt(const Reply& r) {
    move_cursor(ed->term->rows, 0);
    if (r.kind == CMPL_COMMAND)
        msg_write("%s", r.prompt);
    else if (r.dflt)
        msg_write("%s[%s]: ", r.prompt, r.dflt);
    else
        msg_write("%s: ", r.prompt);
    for (int i = 0; i < r.len; ++i) show_char((unsigned char)r.text[i]);
    ed->term->flush();
}

// Calls f with every command or buffer name, in table or list order.
template <class F>
void each_name(int kind, F f) {
    if (kind == CMPL_COMMAND) {
        for (int i = 0; i < NCOMMANDS && command_table[i].name; ++i) f(command_table[i].name);
    } else {
        for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next) f(bp->buf_name);
    }
}

int completion_limit(const Reply& r) { return r.cap < NCOMPLETE ? r.cap : NCOMPLETE; }

// Extends the reply as far as the command or buffer names that begin with
// it agree. True when it names one of them in full and no longer one.
bool complete_names(Reply& r) {
    if (r.len == 0 || r.len > NCOMPLETE) return false;
    std::string t(r.text, r.len);
    bool complete = false;
    for (;;) {
        size_t L = t.size();
        const char* first = nullptr;
        bool disagree = false;
        each_name(r.kind, [&](const char* name) {
            if (disagree || std::strncmp(name, t.c_str(), L) != 0) return;
            if (!first)
                first = name;
            else if (name[L] != first[L])
                disagree = true;
        });
        if (!first) {
            ed->term->beep();  // only before anything was added: later t always matches
            break;
        }
        if (disagree) break;
        if (!first[L]) {
            complete = true;
            break;
        }
        t += first[L];
    }
    // a name longer than the reply may hold is not cut short
    if ((int)t.size() > completion_limit(r)) {
        ed->term->beep();
        return false;
    }
    append(r, t.substr(r.len));
    return complete;
}

// Extends the reply to the text common to the files that begin with it.
// True when exactly one matched and it is not a directory.
bool complete_file(Reply& r) {
    if (r.len == 0 || r.len > NCOMPLETE) return false;
    std::string t(r.text, r.len);
    size_t L = t.size();
    std::string common;
    int count = 0;
    for (const char* e = dir_first(t.c_str()); e; e = dir_next()) {
        if (std::strncmp(e, t.c_str(), L) != 0) continue;
        if (++count == 1) {
            common = e;
            continue;
        }
        if (e[L] != common[L]) return false;  // nothing in common beyond the reply
        size_t i = L;
        while (i < common.size() && common[i] == e[i]) ++i;
        common.resize(i);
    }
    if (count == 0 || (int)common.size() > completion_limit(r)) {
        ed->term->beep();
        return false;
    }
    append(r, common.substr(L));
    return count == 1 && r.text[r.len - 1] != '/';
}

// Fills "[Completion list]" with the candidates that begin with the reply
// and shows it.
void list_candidates(const Reply& r) {
    Buffer* bp = prepare_list_buffer(LIST_NAME);
    if (!bp) {
        abort_command(FALSE, 0);
        ed->term->flush();
        return;
    }
    size_t L = (size_t)r.len;
    bool ok = true;
    auto add = [&](const char* name) {
        if (ok && std::strncmp(name, r.text, L) == 0) ok = line_append(bp, name) == TRUE;
    };
    if (r.kind == CMPL_FILE) {
        for (const char* e = dir_first(r.text); e && ok; e = dir_next()) add(e);
    } else {
        each_name(r.kind, add);
    }
    show_list_buffer(bp);
}

// The reply becomes out, when it fits; the typed text stays otherwise.
void replace_reply(Reply& r, std::string out) {
    if (out.empty() || out.back() != '/') out += '/';
    if ((int)out.size() > r.cap) {
        ed->term->beep();
        return;
    }
    erase_all(r);
    append(r, out);
}

// "~user" followed by '/': the user's home directory. False when the '/'
// is an ordinary character.
bool expand_home(Reply& r) {
    const char* home = std::getenv("HOME");
    std::string name(r.text + 1, r.len - 1);
    if (!home || name.find('/') != std::string::npos) return false;
    const struct passwd* pw = name.empty() ? nullptr : getpwnam(name.c_str());
    std::string out;
    if (pw && pw->pw_dir) {
        out = pw->pw_dir;
    } else {
        out = home;
        if (!name.empty()) {
            // a user not in the database: a directory of that name beside
            // our own home
            while (out.size() > 1 && out.back() == '/') out.pop_back();
            size_t slash = out.rfind('/');
            out.resize(slash == std::string::npos ? 0 : slash + 1);
            out += name;
        }
    }
    replace_reply(r, out);
    return true;
}

// "$NAME" followed by '/': the variable's value (nothing when it is unset).
bool expand_variable(Reply& r) {
    std::string name(r.text + 1, r.len - 1);
    if (name.find('/') != std::string::npos) return false;
    const char* value = std::getenv(name.c_str());
    replace_reply(r, value ? value : "");
    return true;
}

const char* finish(const char* result, int* status, int s) {
    if (status) *status = s;
    return result;
}

std::string escape_percent(const std::string& p) {
    std::string out;
    for (char c : p) {
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

// The prompt as a message format: '%' in it shows as itself.
std::string prompt_format(const char* prompt, const char* dflt, int kind) {
    std::string p = prompt;
    if (kind != CMPL_COMMAND) {
        // a prompt that already ends in ": " ("Write file: ") keeps one
        bool has_colon = p.size() >= 2 && p.compare(p.size() - 2, 2, ": ") == 0;
        if (has_colon && !dflt) return escape_percent(p);
        if (has_colon) p.resize(p.size() - 2);
        if (dflt) p = p + '[' + dflt + ']';
        p += ": ";
    }
    return escape_percent(p);
}

}  // namespace

const char* complete_name(const char* prompt, const char* dflt, int kind, int max,
                          int* status) {
    SystemState& S = ed->sys;
    Terminal* t = ed->term;
    if (!prompt) prompt = "";
    if (dflt && !*dflt) dflt = nullptr;
    int cap = max - 1;
    if (cap > NREPLY_AREA - 1) cap = NREPLY_AREA - 1;
    if (cap < 0) cap = 0;
    S.reply_area[0] = 0;
    ed->macro.arg_cut = false;

    if (ed->macro.executing_line) {
        int s = take_argument(prompt_format(prompt, dflt, kind).c_str(), S.reply_area, cap + 1,
                              CTRL | 'M');
        if (s == TRUE && ed->macro.arg_cut) {
            // a name cut to fit would name something else
            msg_write("%%Name too long");
            return finish(nullptr, status, FALSE);
        }
        return finish(s == TRUE ? S.reply_area : nullptr, status, s);
    }

    PromptScope waiting;
    Reply r{prompt, dflt, kind, cap, S.reply_area, 0};
    show_prompt(r);
    for (;;) {
        KeyCode k = get_key();
        if (k == PASTE_BEGIN) {
            // typed characters, line ends among them: none ends the reply
            std::string text;
            read_pasted_text(text);
            std::string fits = text.substr(0, (size_t)(r.cap - r.len > 0 ? r.cap - r.len : 0));
            append(r, fits);
            r.text[r.len] = 0;
            t->flush();
            continue;
        }
        // before anything else: the abort key may be bound to any key
        // (and lost input reads as it)
        if (k == ed->loop.abort_key) {
            abort_command(FALSE, 0);
            t->flush();
            return finish(nullptr, status, ABORTED);
        }
        if (k & (SPEC | MOUS)) continue;
        int c = char_form(k);
        if (c == '\n' || c == '\r') {
            if (r.dflt && r.len == 0) return finish(r.dflt, status, TRUE);
            return finish(r.text, status, r.len ? TRUE : FALSE);
        }
        if (c == 0x7F || c == 8) {
            if (r.len > 0) {
                unshow_last_reply_char(r.text, &r.len);
                r.text[r.len] = 0;
            }
            t->flush();
            continue;
        }
        if (c == 0x15) {
            erase_all(r);
            continue;
        }
        if (c == ' ' || c == '\t' || k == ed->loop.search_term_key) {
            bool complete = kind == CMPL_FILE ? complete_file(r) : complete_names(r);
            if (complete) return finish(r.text, status, TRUE);
            list_candidates(r);
            update_display(true);
            show_prompt(r);
            continue;
        }
        if (c == '?') {
            list_candidates(r);
            update_display(true);
            show_prompt(r);
            continue;
        }
        if (kind == CMPL_FILE && c == '/' && r.len > 0) {
            if (r.text[0] == '~' && expand_home(r)) continue;
            if (r.text[0] == '$' && r.len > 1 && expand_variable(r)) continue;
        }
        if (c > ' ') {
            if (r.len < r.cap) {
                append(r, std::string(1, (char)c));
            } else {
                t->beep();  // a full reply stays as it is
                t->flush();
            }
        }
    }
}

int complete_into(const char* prompt, const char* dflt, int kind, char* buf, int size) {
    if (!buf || size <= 0) return FALSE;
    buf[0] = 0;
    int s = FALSE;
    const char* reply = complete_name(prompt, dflt, kind, size, &s);
    if (!reply) return s;
    size_t len = std::strlen(reply);
    if (len >= (size_t)size) {
        // only a default can be longer than the reply may be
        msg_write("%%Name too long");
        return FALSE;
    }
    std::memcpy(buf, reply, len + 1);
    return len ? s : FALSE;
}

CommandFn ask_command_name(const char* prompt, int* status) {
    char name[NBUFN];
    int s = complete_into(prompt, nullptr, CMPL_COMMAND, name, sizeof name);
    if (status) *status = s;
    return s == TRUE ? find_command(name) : nullptr;
}

Buffer* ask_buffer_name(const char* prompt, const char* dflt, bool create, int* status) {
    char name[NBUFN];
    int s = complete_into(prompt, dflt, CMPL_BUFFER, name, sizeof name);
    if (status) *status = s;
    if (s != TRUE) return nullptr;
    Buffer* bp = buffer_find(name, create, 0);
    if (!bp && create) msg_write("%s", "Cannot create buffer");
    return bp;
}

const char* ask_file_name(const char* prompt, int* status) {
    return complete_name(prompt, ed->cur_buffer ? ed->cur_buffer->file_name : nullptr,
                         CMPL_FILE, NFILEN, status);
}
