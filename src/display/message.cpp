// The message line: messages with their conversions, the record of the last
// message, the yes/no question, the reply editor and the prompt forms. It is
// drawn directly through the terminal, outside the screen images.
#include "display/message.h"

#include <cstdarg>
#include <cstring>

#include "text/charclass.h"
#include "core/bindings.h"
#include "core/commands.h"
#include "core/editor.h"
#include "core/keytext.h"
#include "core/report.h"
#include "display/keyread.h"
#include "display/keyread.h"
#include "display/redisplay.h"
#include "terminal/terminal.h"
#include "text/unicode.h"
#include "text/utf8.h"

// ---- writing ----------------------------------------------------------------------

static void record(int c) {
    DisplayState& D = ed->disp;
    if (c == 8) {
        if (D.last_len > 0) D.last_message[--D.last_len] = 0;
        return;
    }
    if (D.last_len < (int)sizeof D.last_message - 1) {
        D.last_message[D.last_len++] = (char)c;
        D.last_message[D.last_len] = 0;
    }
}

// Sends bytes taking `cells` cells of the message line, when they fit
// before its last column; the column moves on either way.
static void send_cells(const unsigned char* s, int n, int cells) {
    Terminal* t = ed->term;
    DisplayState& D = ed->disp;
    if (D.term_col + cells < t->cols || (cells == 0 && D.term_col + 1 < t->cols))
        for (int i = 0; i < n; ++i) t->put_char(s[i]);
    D.term_col += cells;
}

// A placeholder's text, a cell for each of its bytes.
static void send_placeholder(const char* ph, int n) {
    for (int i = 0; i < n; ++i) send_cells(reinterpret_cast<const unsigned char*>(ph + i), 1, 1);
}

// A byte that is no character (or a C1 control byte) as its value: "<9b>".
static void send_byte_form(unsigned char c) {
    char ph[8];
    send_placeholder(ph, byte_placeholder(c, ph));
}

// The bytes of a UTF-8 character held so far that will not be completed.
static void drop_held_sequence() {
    DisplayState& D = ed->disp;
    for (int i = 0; i < D.msg_seq_len; ++i) send_byte_form(D.msg_seq[i]);
    D.msg_seq_len = 0;
}

// A byte 0x80-0xFF of a message in UTF-8 text: a character goes out whole
// once its last byte comes, with its width, or as its placeholder when the
// terminal could act on it; a byte of no character as its value.
static void msg_out_utf8(unsigned char c) {
    DisplayState& D = ed->disp;
    if (D.msg_seq_len > 0 && (c & 0xC0) == 0x80) {
        D.msg_seq[D.msg_seq_len++] = c;
        if (D.msg_seq_len < utf8_lead_length(D.msg_seq[0])) return;
        uint32_t cp;
        int n = utf8_decode(D.msg_seq, D.msg_seq_len, &cp);
        if (n && cp_is_active(cp)) {
            char ph[12];
            send_placeholder(ph, cp_placeholder(cp, ph));
            D.msg_seq_len = 0;
        } else if (n) {
            send_cells(D.msg_seq, n, char_cells(cp));
            D.msg_seq_len = 0;
        } else {
            drop_held_sequence();
        }
        return;
    }
    drop_held_sequence();
    if (utf8_lead_length(c) >= 2) {
        D.msg_seq[D.msg_seq_len++] = c;
        return;
    }
    send_byte_form(c);
}

void msg_out(int ci) {
    Terminal* t = ed->term;
    DisplayState& D = ed->disp;
    unsigned char c = (unsigned char)ci;
    if (utf8_on()) {
        if (c >= 0x80) {
            msg_out_utf8(c);
            record(c);
            return;
        }
        drop_held_sequence();
    } else if (c >= 0x80 && c <= 0x9F) {
        // a C1 control byte is never sent
        send_byte_form(c);
        record(c);
        return;
    }
    if (c == 8) {
        // the cursor only goes back over a column that was written
        if (D.term_col > 0) {
            --D.term_col;
            if (D.term_col + 1 < t->cols) t->put_char(8);
        }
    } else if (c == '\n') {
        // recorded only: sent on the bottom row it would scroll the screen
    } else {
        // the last column stays empty so that a message never wraps
        if (D.term_col + 1 < t->cols) t->put_char(c);
        ++D.term_col;
    }
    record(c);
}

void msg_erase() {
    Terminal* t = ed->term;
    DisplayState& D = ed->disp;
    D.msg_seq_len = 0;   // what was held belonged to the line erased
    move_cursor(t->rows, 0);
    if (!ed->set.discmd) return;
    t->set_fg(ed->global_fg);
    t->set_bg(ed->global_bg);
    if (t->can_erase_eol) {
        t->erase_eol();
    } else {
        for (int i = 0; i < t->cols - 1; ++i) t->put_char(' ');
        t->move(t->rows, 0);
        D.term_row = t->rows;
        D.term_col = 0;
    }
    t->flush();
    D.message_shown = false;
}

// Text from data (a file name, a reply, a value): a control byte is shown as
// ^X, never sent, so no text can move the cursor or command the terminal.
static void out_text(const char* s) {
    for (; *s; ++s) {
        unsigned char c = (unsigned char)*s;
        if ((c < 0x20 && c != '\n') || c == 0x7F) {
            msg_out('^');
            msg_out(c ^ 0x40);
        } else {
            msg_out(c);
        }
    }
}

static void out_unsigned(unsigned long long v, unsigned radix) {
    static const char digits[] = "0123456789ABCDEF";
    char buf[72];
    int n = 0;
    do {
        buf[n++] = digits[v % radix];
        v /= radix;
    } while (v);
    while (n > 0) msg_out((unsigned char)buf[--n]);
}

static void out_signed(long long v) {
    if (v < 0) {
        msg_out('-');
        out_unsigned(0ULL - (unsigned long long)v, 10);
    } else {
        out_unsigned((unsigned long long)v, 10);
    }
}

void show_message(const char* fmt, va_list ap) {
    Terminal* t = ed->term;
    DisplayState& D = ed->disp;
    if (!ed->set.discmd || !fmt) return;
    ++D.message_serial;
    t->set_fg(ed->global_fg);
    t->set_bg(ed->global_bg);
    if (!t->can_erase_eol) {
        msg_erase();
        t->flush();
    }
    move_cursor(t->rows, 0);
    D.last_len = 0;
    D.last_message[0] = 0;
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') {
            msg_out((unsigned char)*p);
            continue;
        }
        char d = *++p;
        if (!d) break;
        switch (d) {
        case 'd':
            out_signed(va_arg(ap, int));
            break;
        case 'D':
            out_signed(va_arg(ap, long));
            break;
        case 'o':
            out_unsigned((unsigned)va_arg(ap, int), 8);
            break;
        case 'x':
            out_unsigned((unsigned)va_arg(ap, int), 16);
            break;
        case 's':
            if (const char* s = va_arg(ap, const char*)) out_text(s);
            break;
        case 'f': {
            long long v = va_arg(ap, int);
            if (v < 0) {
                msg_out('-');
                v = -v;
            }
            out_unsigned((unsigned long long)(v / 100), 10);
            msg_out('.');
            msg_out('0' + (int)(v % 100 / 10));
            msg_out('0' + (int)(v % 10));
            break;
        }
        default:
            msg_out((unsigned char)d);
            break;
        }
    }
    drop_held_sequence();   // a character the message cut short
    if (t->can_erase_eol) t->erase_eol();
    t->flush();
    D.message_shown = true;
}

void msg_force(const char* text) {
    int saved = ed->set.discmd;
    ed->set.discmd = TRUE;
    msg_write("%s", text);
    ed->set.discmd = saved;
}

// ---- keys -----------------------------------------------------------------------------

static bool bound_to(KeyCode k, CommandFn fn) {
    const KeyBinding* b = find_binding(k);
    return b && b->kind == BIND_COMMAND && b->fn == fn;
}

KeyCode get_command_key() {
    KeyCode k = get_key();
    int prefix = bound_to(k, meta_prefix) ? META : bound_to(k, ctlx_prefix) ? CTLX : 0;
    if (!prefix) return k;
    KeyCode k2 = get_key();
    skip_utf8_rest(k2);
    unsigned char c = (unsigned char)(k2 & 0xFF);
    if (is_lower(c)) c = to_upper(c);
    return prefix | (k2 & ~0xFF) | c;
}

PromptScope::PromptScope() { ++ed->disp.prompt_depth; }
PromptScope::~PromptScope() { --ed->disp.prompt_depth; }

void redraw_waiting_prompt(const char* shown) {
    if (ed->disp.prompt_depth <= 0) return;
    // the text is what the line showed: data, never a format
    msg_write("%s", shown);
    ed->term->flush();
}

int ask_yes_no(const char* question) {
    PromptScope waiting;
    msg_write("%s [y/n]? ", question ? question : "");
    KeyCode k = get_command_key();
    // a paste or the mouse is no answer: the question waits on
    while ((k == PASTE_BEGIN || is_mouse_key(k)) && !ed->loop.quit_requested) {
        if (k == PASTE_BEGIN) {
            drop_pasted_text();
            ed->term->beep();
        }
        k = get_command_key();
    }
    if (k == ed->loop.abort_key) return ABORTED;
    if (k == 'y' || k == 'Y') return TRUE;
    return FALSE;
}

// ---- replies --------------------------------------------------------------------------

// Screen columns a reply byte takes when echoed (in UTF-8 text a
// character's lead byte counts its one cell, the others none).
int echo_width(unsigned char c) {
    if (c == '\r') return 4;
    if (c < 0x20 || c == 0x7F) return 2;
    if (c >= 0x80 && c <= 0xBF && utf8_on()) return 0;
    if (c >= 0x80 && c <= 0x9F) return 4;   // "<9b>"
    return 1;
}

int echo_char(int ci) {
    unsigned char c = (unsigned char)ci;
    if (c >= 0x80 && utf8_on()) {
        // the cells a UTF-8 character took, counted when its last byte came
        int before = ed->disp.term_col;
        msg_out(c);
        ed->term->flush();
        return ed->disp.term_col - before;
    }
    if (c == '\r') {
        out_text("<NL>");
    } else if (c < 0x20 || c == 0x7F) {
        msg_out('^');
        msg_out(c ^ 0x40);
    } else {
        msg_out(c);
    }
    ed->term->flush();
    return echo_width(c);
}

// Echoes a reply byte, or only counts its columns when echo is off.
void show_reply_char(unsigned char c) {
    if (ed->set.disinp)
        echo_char(c);
    else
        ed->disp.term_col += echo_width(c);
}

static void unshow_reply_char(unsigned char c);

void unshow_last_reply_char(const char* buf, int* len) {
    const unsigned char* t = reinterpret_cast<const unsigned char*>(buf);
    int start = char_start_before(t, *len, *len);
    uint32_t cp;
    if (*len - start > 1 && utf8_decode(t + start, *len - start, &cp)) {
        int w = char_cells(cp);
        *len = start;
        if (!ed->set.disinp) {
            ed->disp.term_col -= 1;   // as echo_width counted it
            return;
        }
        for (int i = 0; i < w; ++i) {
            msg_out(8);
            msg_out(' ');
            msg_out(8);
        }
        return;
    }
    unshow_reply_char(t[--*len]);
}

static void unshow_reply_char(unsigned char c) {
    int w = echo_width(c);
    if (!ed->set.disinp) {
        // nothing was shown: sending erasures would eat the prompt
        ed->disp.term_col -= w;
        return;
    }
    for (int i = 0; i < w; ++i) {
        msg_out(8);
        msg_out(' ');
        msg_out(8);
    }
}

static int char_form(KeyCode k) {
    int low = k & 0xFF;
    if (k & CTRL) return low == ' ' ? 0 : (low ^ 0x40);
    return low;
}

int take_argument(const char* prompt, char* buf, int size, KeyCode terminator) {
    ed->macro.arg_cut = false;
    if (ed->macro.executing_line && ed->hooks.command_line_argument)
        return ed->hooks.command_line_argument(buf, size);
    if (ed->set.discmd && prompt && *prompt)
        msg_write(prompt);
    else
        move_cursor(ed->term->rows, 0);
    return edit_reply(buf, size, terminator);
}

int get_reply(const char* prompt, char* buf, int size) {
    return take_argument(prompt, buf, size, CTRL | 'M');
}

int edit_reply(char* buf, int size, KeyCode terminator) {
    PromptScope waiting;
    Terminal* t = ed->term;
    const LoopState& L = ed->loop;
    int cap = (buf && size > 0) ? size - 1 : 0;
    int len = 0;
    bool quote = false;
    if (buf && size > 0) buf[0] = 0;
    for (;;) {
        KeyCode k = get_key();
        int c = char_form(k);
        if (!quote) {
            if (k == terminator) {
                if (buf && size > 0) buf[len] = 0;
                msg_erase();
                return len ? TRUE : FALSE;
            }
            if (k == L.abort_key) {
                abort_command(FALSE, 0);
                t->flush();
                return ABORTED;
            }
            if (k == PASTE_BEGIN) {
                // typed characters, line ends among them: none ends the reply
                std::string text;
                read_pasted_text(text);
                for (unsigned char pc : text)
                    if (len < cap) {
                        buf[len++] = (char)pc;
                        show_reply_char(pc);
                    }
                t->flush();
                continue;
            }
            if (k & (SPEC | MOUS)) continue;
            if (c == 0x7F || c == 8) {
                if (len > 0) unshow_last_reply_char(buf, &len);
                t->flush();
                continue;
            }
            if (c == 0x0B) {
                len = 0;
                if (buf && size > 0) buf[0] = 0;
                msg_write("%s", "");
                t->flush();
                return TRUE;
            }
            if (c == 0x15) {
                while (len > 0) unshow_last_reply_char(buf, &len);
                t->flush();
                continue;
            }
            if (k == L.quote_key) {
                quote = true;
                continue;
            }
        } else if (is_mouse_key(k)) {
            continue;   // the mouse is not quoted: the quote waits for a key
        } else if (k & (SPEC | MOUS)) {
            quote = false;
            char name[32] = "";
            key_to_text(k, name);
            for (const char* p = name; *p && len < cap; ++p) {
                buf[len++] = *p;
                show_reply_char((unsigned char)*p);
            }
            t->flush();
            continue;
        }
        quote = false;
        // a NUL cannot live in the reply text: it would cut it short
        if (c != 0 && len < cap) {
            buf[len++] = (char)c;
            show_reply_char((unsigned char)c);
        }
        t->flush();
    }
}

int show_limited(const char* text, int col, int limit) {
    int row = ed->term->rows;
    // the mark of a cut text must land on a column that is drawn: the
    // message line leaves its last column empty
    int most = ed->term->cols - 2;
    if (limit > most) limit = most;
    for (const char* p = text; *p; ++p) {
        if (col + echo_width((unsigned char)*p) > limit) {
            move_cursor(row, col);
            msg_out('$');
            ++col;
            break;
        }
        move_cursor(row, col);
        col += echo_char((unsigned char)*p);
    }
    move_cursor(row, col);
    return col;
}

int prompt_with_default(const char* prompt, const char* dflt, KeyCode terminator) {
    if (!ed->set.discmd) return 0;
    Terminal* t = ed->term;
    char name[32];
    const char* kname;
    if (terminator == (CTRL | 'M'))
        kname = "NL";
    else if (terminator == (CTRL | '['))
        kname = "META";
    else
        kname = key_to_text(terminator, name);
    msg_write(prompt);
    int col = ed->disp.term_col;
    if (dflt && *dflt) {
        msg_out('[');
        // the default gives way to what follows it ("]<" key ">: "), so
        // that its cut mark and the prompt's end stay in sight
        int tail = 2 + (int)std::strlen(kname) + 3;
        int limit = t->cols - 2 - tail;
        col = show_limited(dflt, col + 1, limit < 64 ? limit : 64);
        msg_out(']');
        ++col;
    }
    msg_out('<');
    ++col;
    for (const char* p = kname; *p; ++p, ++col) msg_out((unsigned char)*p);
    for (const char* p = ">: "; *p; ++p, ++col) msg_out((unsigned char)*p);
    move_cursor(t->rows, col);
    t->flush();
    return col;
}
