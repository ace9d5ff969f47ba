// Commands that change characters and lines one at a time: deleting,
// opening and breaking lines, tabs, spaces before the dot, transposing,
// quoting, inserting strings, deleting blank lines and matching fences.
#include "commands/chars.h"

#include <climits>
#include <cstring>

#include "commands/cmode.h"
#include "commands/motion.h"
#include "core/commands.h"
#include "core/changes.h"
#include "core/editor.h"
#include "core/keytext.h"
#include "display/interrupt.h"
#include "display/keyread.h"
#include "commands/paste.h"
#include "core/report.h"
#include "display/message.h"
#include "terminal/keydecode.h"
#include "terminal/terminal.h"
#include "text/killring.h"
#include "text/colcache.h"
#include "text/line.h"
#include "text/undo.h"
#include "text/unicode.h"
#include "text/utf8.h"

// ---- positions ---------------------------------------------------------------

CharPos dot_pos() { return CharPos{ed->cur_window->dot_line, ed->cur_window->dot_off}; }

void move_dot_to(CharPos p) {
    Window* wp = ed->cur_window;
    if (wp->dot_line != p.line) wp->win_flags |= W_MOVED;
    wp->dot_line = p.line;
    wp->dot_off = p.off;
}

int pos_byte(CharPos p) {
    if (p.off >= p.line->used_len) return '\r';
    return p.line->text()[p.off];
}

bool pos_back(CharPos& p) {
    if (p.off > 0) {
        --p.off;
        return true;
    }
    TextLine* hp = ed->cur_buffer->header;
    if (p.line->pred() == hp) return false;
    p.line = p.line->pred();
    p.off = p.line->used_len;
    return true;
}

bool pos_forward(CharPos& p) {
    TextLine* hp = ed->cur_buffer->header;
    if (p.line == hp) return false;
    if (p.off < p.line->used_len) {
        ++p.off;
        return true;
    }
    p.line = p.line->succ();
    p.off = 0;
    return true;
}

bool in_view_mode() { return (ed->cur_buffer->modes & VIEW) != 0; }

// ---- deleting characters ------------------------------------------------------

int insert_repeated(int n, int c) {
    constexpr int BLOCK = 1 << 20;
    while (n > BLOCK) {
        int s = line_insert(BLOCK, c);
        if (s != TRUE) return s;
        n -= BLOCK;
        if (long_step_interrupted()) return ABORTED;
    }
    return line_insert(n, c);
}

static int delete_backward(int f, long n);

// Bytes taken by n characters from the dot onward (a line end is one), or
// back from it; steps past either end of the buffer count one byte each,
// so that the deletion fails there as it would byte by byte. -1 when the
// abort key stopped the count.
static long char_bytes_from_dot(long n, bool forward) {
    if (!utf8_on()) return n;
    CharPos p = dot_pos();
    TextLine* hp = ed->cur_buffer->header;
    long bytes = 0, i = 0;
    for (; i < n; ++i) {
        if ((i & 0xFFF) == 0xFFF && long_run_interrupted()) return -1;
        int k = 1;
        if (forward) {
            if (p.line == hp) break;
            if (p.off < p.line->used_len) {
                k = cluster_len(p.line->text(), p.line->used_len, p.off);
                p.off += k;
            } else {
                p = CharPos{p.line->succ(), 0};
            }
        } else if (p.off > 0) {
            int start = cluster_start_before(p.line->text(), p.line->used_len, p.off);
            k = p.off - start;
            p.off = start;
        } else if (!pos_back(p)) {
            break;
        }
        bytes += k;
    }
    return bytes + (n - i);
}

static int delete_forward(int f, long n) {
    if (n < 0) return delete_backward(f, -n);
    if (in_view_mode()) return refuse_in_view();
    if (f) kill_begin();
    long bytes = char_bytes_from_dot(n, true);
    if (bytes < 0) return ABORTED;
    return line_delete(bytes, f != FALSE);
}

static int delete_backward(int f, long n) {
    if (n < 0) return delete_forward(f, -n);
    if (in_view_mode()) return refuse_in_view();
    if (f) kill_begin();
    undo_push(UNDO_CPOS, 0, nullptr);
    // A count that reaches past the start of the buffer deletes nothing.
    CharPos p = dot_pos();
    for (long i = 0; i < n; ++i) {
        if (!pos_back(p)) return FALSE;
        if ((i & 0xFFF) == 0xFFF && long_run_interrupted()) return ABORTED;
    }
    // Deleted backward, so that a kill reads in text order when it is
    // added to the front of a kill that a forward deletion began.
    long bytes = char_bytes_from_dot(n, false);
    if (bytes < 0) return ABORTED;
    return line_delete(-bytes, f != FALSE);
}

int delete_next_character(int f, int n) { return delete_forward(f, n); }

int delete_previous_character(int f, int n) { return delete_backward(f, n); }

// ---- opening and breaking lines -------------------------------------------------

int open_line(int, int n) {
    if (n < 0) return FALSE;
    if (n == 0) return TRUE;
    if (in_view_mode()) return refuse_in_view();
    int status = TRUE;
    for (int i = 0; i < n; ++i) {
        int s = line_split();
        if (s != TRUE) return s;
        if (i + 1 < n && long_run_interrupted()) {
            n = i + 1;   // the dot goes back over the lines made
            status = ABORTED;
        }
    }
    CharPos p = dot_pos();
    for (int i = 0; i < n && pos_back(p); ++i) {
    }
    move_dot_to(p);
    return status;
}

int newline(int, int n) {
    if (n < 0) return FALSE;
    if (in_view_mode()) return refuse_in_view();
    Buffer* bp = ed->cur_buffer;
    if (n == 1 && (bp->modes & CMODE) && ed->cur_window->dot_line != bp->header)
        return cmode_newline();
    if ((bp->modes & WRAP) && ed->set.fillcol > 0 && dot_column(false) > ed->set.fillcol)
        run_hook(HOOK_WRAP, FALSE, 1);
    for (int i = 0; i < n; ++i) {
        int s = line_split();
        if (s != TRUE) return s;
        if (i + 1 < n && long_run_interrupted()) return ABORTED;
    }
    return TRUE;
}

// Inserts blanks reaching column col from column 0: tabs then spaces, or
// spaces only when tab stops are off.
static int insert_indentation(long col) {
    int tab = ed->set.hardtab;
    if (col <= 0) return TRUE;
    if (tab <= 0) return line_insert(col > INT_MAX ? INT_MAX : (int)col, ' ');
    // Whole tabs first, the rest in spaces: column 20 with tabs of 8 gives two tabs and four
    // spaces. This adds up only when the dot starts at column 0.
    int s = line_insert((int)(col / tab), '\t');
    if (s != TRUE) return s;
    return line_insert((int)(col % tab), ' ');
}

int newline_and_indent(int, int n) {
    if (n < 0) return FALSE;
    if (n == 0) return TRUE;
    if (in_view_mode()) return refuse_in_view();
    int tab = ed->set.hardtab;
    for (int i = 0; i < n; ++i) {
        const TextLine* lp = ed->cur_window->dot_line;
        long col = 0;
        for (int k = 0; k < lp->used_len; ++k) {
            unsigned char c = lp->text()[k];
            if (c == ' ')
                ++col;
            else if (c == '\t' && tab > 0)
                col += tab - col % tab;
            else
                break;
        }
        if (line_split() != TRUE) return FALSE;
        if (insert_indentation(col) != TRUE) return FALSE;
        if (i + 1 < n && long_step_interrupted()) return ABORTED;
    }
    return TRUE;
}

int handle_tab(int, int n) {
    if (n < 0) return FALSE;
    if (n != 1) {
        ed->set.softtab = n;
        return TRUE;
    }
    if (in_view_mode()) return refuse_in_view();
    int soft = ed->set.softtab;
    if (soft <= 0) return line_insert(1, '\t');
    return insert_repeated(soft - dot_column(false) % soft, ' ');
}

// ---- blank lines, transposing ---------------------------------------------------

int delete_blank_lines(int, int) {
    if (in_view_mode()) return refuse_in_view();
    TextLine* hp = ed->cur_buffer->header;
    TextLine* lp = ed->cur_window->dot_line;
    while (lp->used_len == 0 && lp->pred() != hp) lp = lp->pred();
    long count = 0;
    for (TextLine* p = lp->succ(); p != hp && p->used_len == 0; p = p->succ()) ++count;
    if (count == 0) return TRUE;
    move_dot_to(CharPos{lp->succ(), 0});
    return line_delete(count, false);
}

int transpose_characters(int, int) {
    if (in_view_mode()) return refuse_in_view();
    Window* wp = ed->cur_window;
    TextLine* lp = wp->dot_line;
    const int saved = wp->dot_off;
    unsigned char* t = lp->text();
    const int len = lp->used_len;
    // the characters before and at the dot; at the line's end, its last two
    int off = saved;
    if (off >= len) {
        if (len == 0) return FALSE;
        off = cluster_start_before(t, len, len);
    }
    if (off == 0) return FALSE;
    int a = cluster_start_before(t, len, off);
    int b_end = off + cluster_len(t, len, off);
    unsigned char swapped[2 * CLUSTER_MAX_BYTES];
    int blen = b_end - off, alen = off - a;
    std::memcpy(swapped, t + off, (size_t)blen);
    std::memcpy(swapped + blen, t + a, (size_t)alen);
    // each replaced byte is recorded at its own offset
    for (int i = 0; i < alen + blen; ++i) {
        wp->dot_off = a + i;
        undo_push(UNDO_REPC, 1, &t[a + i]);
        t[a + i] = swapped[i];
    }
    colcache_edit(lp, lp, a);
    note_replaced(wp->buffer, lp, a, alen + blen);
    // the dot stays between the two characters, or at the line's end
    wp->dot_off = saved < len ? a + blen : saved;
    line_mark_changed(W_LINE_EDIT);
    return TRUE;
}

// ---- quoting and strings -----------------------------------------------------------

int quote_character(int, int n) {
    KeyCode k = get_key();
    // the mouse is not quoted: the key quoted is the next one typed
    while (is_mouse_key(k) && !ed->loop.quit_requested) k = get_key();
    // a quoted paste is the text as it was copied
    if (k == PASTE_BEGIN) return paste_into_buffer();
    // a UTF-8 character is quoted whole
    unsigned char seq[4];
    int seq_len = get_utf8_rest(k, seq);
    if (n < 0) return FALSE;
    if (n == 0) return TRUE;
    if (in_view_mode()) return refuse_in_view();
    if (seq_len > 1) {
        for (int i = 0; i < n; ++i) {
            int s = line_insert_bytes(seq, seq_len);
            if (s != TRUE) return s;
            if (i + 1 < n && long_run_interrupted()) return ABORTED;
        }
        return TRUE;
    }
    if (k & (SPEC | MOUS)) {
        char name[32];
        key_to_text(k, name);
        for (int i = 0; i < n; ++i) {
            int s = line_insert_str(name);
            if (s != TRUE) return s;
            if (i + 1 < n && long_run_interrupted()) return ABORTED;
        }
        return TRUE;
    }
    int c = k & 0xFF;
    if (k & CTRL) {
        if (c == ' ')
            c = 0;
        else {
            if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
            c ^= 0x40;
        }
    }
    return insert_repeated(n, c);
}

static int repeat_string(const char* prompt, int (*put)(const char*), int f, int n) {
    if (in_view_mode()) return refuse_in_view();
    char buf[128];
    buf[0] = 0;
    int s = take_argument(prompt, buf, sizeof buf, ed->loop.search_term_key);
    if (s != TRUE) return s;
    // Without an argument the string goes in once; a negative count is taken as its size, -3 as 3,
    // and zero inserts nothing.
    long count = f ? (n < 0 ? -(long)n : n) : 1;
    for (long i = 0; i < count; ++i) {
        s = put(buf);
        if (s != TRUE) return s;
        if (long_run_interrupted()) return ABORTED;
    }
    return TRUE;
}

int insert_string(int f, int n) { return repeat_string("String to insert: ", line_insert_str, f, n); }

int overwrite_string(int f, int n) {
    return repeat_string("String to overwrite: ", line_overwrite_str, f, n);
}

// ---- fences -------------------------------------------------------------------------

int goto_matching_fence(int, int) {
    CharPos p = dot_pos();
    int start = pos_byte(p);
    int mate;
    bool reverse;
    switch (start) {
    case '(': mate = ')'; reverse = false; break;
    case '[': mate = ']'; reverse = false; break;
    case '{': mate = '}'; reverse = false; break;
    case ')': mate = '('; reverse = true; break;
    case ']': mate = '['; reverse = true; break;
    case '}': mate = '{'; reverse = true; break;
    default:
        ed->term->beep();
        return FALSE;
    }
    // The fence under the dot counts as one, and each turn steps before it reads. In "(a(b)c)"
    // from offset 0 the count goes to 2 at offset 2, 1 at 4 and 0 at 6.
    int count = 1;
    while (!at_buffer_edge(p.line, p.off, reverse)) {
        if (!(reverse ? pos_back(p) : pos_forward(p))) break;
        int c = pos_byte(p);
        if (c == start) ++count;
        if (c == mate) --count;
        if (count == 0) break;
    }
    if (count != 0) {
        ed->term->beep();
        return FALSE;
    }
    move_dot_to(p);
    // move_dot_to raises this flag only for a change of line, and the mate may be on the same
    // line.
    ed->cur_window->win_flags |= W_MOVED;
    return TRUE;
}

int insert_space(int f, int n) {
    int s = insert_repeated(n, ' ');
    if (s == TRUE) s = backward_character(f, n);
    return s;
}
