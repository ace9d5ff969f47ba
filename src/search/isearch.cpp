// Incremental search: the string grows with each key typed and the dot
// follows its first match.
#include <cstring>

#include "text/charclass.h"
#include "commands/motion.h"
#include "core/bindings.h"
#include "core/commands.h"
#include "core/editor.h"
#include "display/keyread.h"
#include "core/report.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "search/pattern.h"
#include "search/scan.h"
#include "terminal/terminal.h"
#include "text/utf8.h"

namespace {

// A line end is held as this character in the search string, and check_next reads it when the
// offset has reached the end of a line.
const int BREAK = '\r';
// isearch_keys needs one entry more than this, because a zero is written after the last recorded
// key.
constexpr int MAX_KEYS = 255;

enum Dir { FORWARD, REVERSE };

bool bound_to(KeyCode k, CommandFn fn) {
    const KeyBinding* b = find_binding(k);
    return b && b->kind == BIND_COMMAND && b->fn == fn;
}

CommandFn command_of(KeyCode k) {
    const KeyBinding* b = find_binding(k);
    return b && b->kind == BIND_COMMAND ? b->fn : nullptr;
}

// The next key of the search: a recorded one while replaying, else one
// typed (and recorded), prefix keys composed.
KeyCode next_key() {
    SearchState& s = ed->search;
    if (s.isearch_replay >= 0) {
        KeyCode k = s.isearch_keys[s.isearch_replay];
        // A zero ends the recording. Replay is then switched off and the same call goes on to read
        // a live key, so the caller sees one unbroken stream.
        if (k != 0) {
            ++s.isearch_replay;
            return k;
        }
        s.isearch_replay = -1;
    }
    update_display(false);
    if (ed->set.posflag) mark_all_modelines();
    // A full recording answers as if the terminating key had been typed, so the search ends where
    // it stands.
    if (s.isearch_key_count >= MAX_KEYS) {
        msg_write("%s", "? command too long");
        return ed->loop.isearch_term_key;
    }
    KeyCode k = get_key();
    if (k == ed->loop.isearch_term_key) return k;
    int prefix = bound_to(k, meta_prefix) ? META : bound_to(k, ctlx_prefix) ? CTLX : 0;
    if (prefix) {
        KeyCode k2 = get_key();
        // The second key keeps its own flag bits and its letter is made upper case, so a and A
        // after a prefix give the same key. The pair is recorded as one entry, which lets a
        // deletion drop it as one.
        k = prefix | (k2 & ~0xFF) | to_upper((unsigned char)(k2 & 0xFF));
    }
    s.isearch_keys[s.isearch_key_count++] = k;
    s.isearch_keys[s.isearch_key_count] = 0;
    return k;
}

// The character a key stands for: a control key as its control byte.
int char_of(KeyCode k) {
    int c = k & 0xFF;
    // CTRL with 'M' (0x4D) gives 0x0D, and CTRL with '?' gives 0x7F.
    if (k & CTRL) c = c == '?' ? 0x7F : (c ^ 0x40) & 0xFF;
    return c;
}

int last_column() { return ed->term->cols - 1; }

// The index of the first key of the character whose last byte is the key
// at n: further back than n only over the plain keys of one UTF-8 sequence.
int first_key_of_char(int n) {
    const KeyCode* keys = ed->search.isearch_keys;
    unsigned char bytes[4];
    int first = n;
    while (first > 0 && n - first < 3 && (keys[first - 1] & ~0xFF) == 0) --first;
    // At most four keys are gathered, the longest UTF-8 sequence. If the key at n itself carries
    // flag bits it stands alone and n is returned. With the keys 'a', 0xC3, 0xA9 and n = 2, the
    // bytes begin at key 0 and the character at key 1.
    for (int i = first; i <= n; ++i) {
        if ((keys[i] & ~0xFF) != 0) return n;
        bytes[i - first] = (unsigned char)keys[i];
    }
    int len = n - first + 1;
    return first + char_start_before(bytes, len, len);
}

int scan_more(Dir d) {
    // The search string may have grown since the last scan, so the tables are rebuilt before they
    // are used.
    build_skip_tables();
    SearchState& s = ed->search;
    int st = d == FORWARD ? scan(s.plain_forward, false, true, 1) : scan(s.plain_reverse, true, false, 1);
    if (st == FALSE) ed->term->beep();
    return st;
}

// The search string ends inside a UTF-8 character whose other bytes are
// still to come.
bool string_ends_early() {
    const auto* p = reinterpret_cast<const unsigned char*>(ed->search.search_pattern);
    int len = (int)std::strlen(ed->search.search_pattern);
    for (int k = 1; k <= 3 && k <= len; ++k) {
        unsigned char b = p[len - k];
        if ((b & 0xC0) == 0x80) continue;
        return utf8_lead_length(b) > k;
    }
    return false;
}

// check_next for UTF-8 text, once a whole character has come: the string
// must match where the match began (the dot, in reverse).
int check_next_char(Dir d) {
    Window* wp = ed->cur_window;
    bool first = std::strlen(ed->search.search_pattern) == (size_t)char_len(
        reinterpret_cast<const unsigned char*>(ed->search.search_pattern),
        (int)std::strlen(ed->search.search_pattern), 0);
    TextLine* lp = d == FORWARD && !first ? wp->mark_line[10] : wp->dot_line;
    int32_t off = d == FORWARD && !first ? wp->mark_off[10] : wp->dot_off;
    TextLine* end_lp;
    int32_t end_off;
    if (!lp || at_buffer_edge(lp, off, false) ||
        !literal_matches_at(lp, off, ed->search.search_pattern, &end_lp, &end_off))
        return scan_more(d);
    if (d == FORWARD) {
        wp->mark_line[10] = lp;
        wp->mark_off[10] = off;
        wp->dot_line = end_lp;
        wp->dot_off = end_off;
        wp->mark_line[11] = end_lp;
        wp->mark_off[11] = end_off;
        wp->win_flags |= W_MOVED;
        return TRUE;
    }
    wp->mark_line[10] = end_lp;
    wp->mark_off[10] = end_off;
    wp->mark_line[11] = wp->dot_line;
    wp->mark_off[11] = wp->dot_off;
    return TRUE;
}

int check_next(int c, Dir d) {
    if (utf8_on()) {
        if (string_ends_early()) return TRUE;
        return check_next_char(d);
    }
    Window* wp = ed->cur_window;
    TextLine* hp = ed->cur_buffer->header;
    TextLine* lp = wp->dot_line;
    int32_t off = wp->dot_off;
    if (d == FORWARD) {
        if (lp == hp || at_buffer_edge(lp, off, false)) return scan_more(d);
        int ch = off < lp->used_len ? lp->text()[off] : BREAK;
        if (!char_equal(ch, c)) return scan_more(d);
        if (std::strlen(ed->search.search_pattern) == 1) {
            wp->mark_line[10] = lp;
            wp->mark_off[10] = off;
        }
        if (off < lp->used_len) {
            ++wp->dot_off;
        } else {
            wp->dot_line = lp->succ();
            wp->dot_off = 0;
        }
        wp->mark_line[11] = wp->dot_line;
        wp->mark_off[11] = wp->dot_off;
        wp->win_flags |= W_MOVED;
        return TRUE;
    }
    // reverse: the dot is at the start of the match; the whole string must
    // still match there
    for (const char* p = ed->search.search_pattern; *p; ++p) {
        if (lp == hp) return scan_more(d);
        int ch;
        if (off < lp->used_len) {
            ch = lp->text()[off++];
        } else {
            ch = BREAK;
            lp = lp->succ();
            off = 0;
        }
        if (!char_equal(ch, (unsigned char)*p)) return scan_more(d);
    }
    wp->mark_line[10] = lp;
    wp->mark_off[10] = off;
    wp->mark_line[11] = wp->dot_line;
    wp->mark_off[11] = wp->dot_off;
    return TRUE;
}

bool echoing() { return !ed->macro.executing_line && ed->set.discmd; }

// Where a search began: the string searched for before it and the dot.
struct SearchStart {
    Window* wp;
    char saved[NPAT];
    TextLine* line;
    int32_t off;

    SearchStart() : wp(ed->cur_window), line(wp->dot_line), off(wp->dot_off) {
        std::memcpy(saved, ed->search.search_pattern, sizeof saved);
    }
    void restore_string() {
        std::memcpy(ed->search.search_pattern, saved, sizeof saved);
        build_skip_tables();
    }
    void back_to_start() {
        wp->dot_line = line;
        wp->dot_off = off;
        wp->win_flags |= W_MOVED;
    }
};

// The direction of a key's search command; false for any other command.
bool search_direction(CommandFn fn, Dir* d) {
    if (fn == search_forward || fn == hunt_forward || fn == incremental_search) {
        *d = FORWARD;
        return true;
    }
    if (fn == search_reverse || fn == hunt_backward || fn == reverse_incremental_search) {
        *d = REVERSE;
        return true;
    }
    return false;
}

// A search key before anything is typed takes up the last string, shown
// after the prompt; false when there is none.
bool take_up_last_string(int& len, int& col) {
    len = (int)std::strlen(ed->search.search_pattern);
    if (echoing()) {
        int lim = last_column() < 64 ? last_column() : 64;
        col = show_limited(ed->search.search_pattern, col, lim);
    }
    return len != 0;
}

// Drops the last key and the character before it (with its quote), and
// sets the rest to be replayed from the start.
void drop_last_char() {
    SearchState& s = ed->search;
    int n = first_key_of_char(s.isearch_key_count - 2);
    if (n > 0 && s.isearch_keys[n - 1] == ed->loop.quote_key) --n;
    s.isearch_key_count = n;
    s.isearch_keys[n] = 0;
    s.isearch_replay = 0;
}

// Adds a character to the search string (which has room) and echoes it.
void append_char(int c, int& len, int& col) {
    SearchState& s = ed->search;
    s.search_pattern[len++] = (char)c;
    s.search_pattern[len] = 0;
    if (echoing()) {
        Terminal* t = ed->term;
        t->set_fg(ed->global_fg);
        t->set_bg(ed->global_bg);
        move_cursor(t->rows, col);
        col += echo_char(c);
    }
}

int isearch(Dir start_dir) {
    SearchState& s = ed->search;
    s.isearch_replay = -1;
    s.isearch_key_count = 0;
    s.isearch_keys[0] = 0;
    SearchStart start;
    clear_pattern();

    Dir d = start_dir;
    for (;;) {   // each pass is a start (again, after a deletion)
        int col = echoing() ? prompt_with_default("ISearch: ", s.search_pattern, ed->loop.isearch_term_key) : 0;
        int len = 0;
        int state = TRUE;
        bool restart = false;
        while (!restart) {
            KeyCode k = next_key();
            int c = char_of(k);
            bool add = false;
            if (k == ed->loop.isearch_term_key) {
                build_skip_tables();
                return TRUE;
            }
            if (k == ed->loop.abort_key) {
                start.back_to_start();
                update_display(false);
                build_skip_tables();
                return FALSE;
            }
            if (k == ed->loop.quote_key) {
                c = char_of(next_key());
                add = true;
            } else if ((k & ~0xFF) == 0 && k != 0) {
                add = true;
            } else if (c == '\t' || c == '\r') {
                add = true;
            } else {
                CommandFn fn = command_of(k);
                if (search_direction(fn, &d)) {
                    if (len == 0 && !take_up_last_string(len, col)) continue;
                    state = scan_more(d);
                    if (state == ABORTED) {
                        start.back_to_start();
                        build_skip_tables();
                        return FALSE;
                    }
                    continue;
                }
                if (fn == delete_previous_character) {
                    if (s.isearch_key_count <= 1) {
                        build_skip_tables();
                        return TRUE;
                    }
                    drop_last_char();
                    start.back_to_start();
                    start.restore_string();
                    d = start_dir;
                    restart = true;
                    continue;
                }
                // any other key ends the search and runs as a command
                hand_back_key(k);
                build_skip_tables();
                return TRUE;
            }
            if (!add) continue;
            if (c == 0) {
                // a NUL cannot live in the search string
                ed->term->beep();
                continue;
            }

            if (len >= NPAT - 1) {
                msg_write("%s", "? Search string too long");
                start.restore_string();
                return FALSE;
            }
            append_char(c, len, col);
            if (state == FALSE) {
                if (!utf8_on() || !string_ends_early()) ed->term->beep();
                continue;
            }
            state = check_next(c, d);
            if (state == ABORTED) {
                start.back_to_start();
                build_skip_tables();
                return FALSE;
            }
        }
    }
}

int finish(int st) {
    if (st == FALSE)
        msg_write("%s", "[search failed]");
    else
        msg_erase();
    return st;
}

}  // namespace

int incremental_search(int, int) { return finish(isearch(FORWARD)); }

int reverse_incremental_search(int, int) {
    // The step back comes before isearch notes its starting dot, so the search begins, and an
    // abort ends, at the stepped-back place.
    backward_character(FALSE, 1);
    return finish(isearch(REVERSE));
}
