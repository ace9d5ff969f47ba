// Cursor motion by characters, lines, pages and paragraphs, the marks, and
// the column rules shared with redisplay and the editing commands.
#include "commands/motion.h"

#include <climits>

#include "text/charclass.h"
#include "core/commands.h"
#include "core/editor.h"
#include "display/interrupt.h"
#include "core/report.h"
#include "display/message.h"
#include "core/numbers.h"
#include "text/colcache.h"
#include "text/linenum.h"
#include "text/unicode.h"
#include "text/utf8.h"

// ---- columns -----------------------------------------------------------------

// Columns are added up in 64 bits (no line or $hardtab value overflows
// them) and given out saturated. Long lines have their columns remembered
// (text/colcache.h), so none of these walks the line from its start.
static int clamp_col(int64_t col) { return col > INT_MAX ? INT_MAX : (int)col; }

int dot_column(bool stop_at_text) {
    const Window* wp = ed->cur_window;
    const TextLine* lp = wp->dot_line;
    int end = wp->dot_off < lp->used_len ? wp->dot_off : lp->used_len;
    if (!stop_at_text) return clamp_col(line_column(lp, end, COL_DOT));
    int64_t col = 0;
    for (int i = 0; i < end;) {
        unsigned char b = lp->text()[i];
        if (b != ' ' && b != '\t') break;
        col = column_step(col, lp->text(), lp->used_len, &i, COL_DOT);
    }
    return clamp_col(col);
}

int dot_column() { return dot_column(false); }

int column_at(const TextLine* lp, int offset) { return clamp_col(line_column(lp, offset, COL_PLAIN)); }

int offset_at_column(const TextLine* lp) {
    const int64_t goal = ed->cmds.goal_column;
    ColumnPoint p = column_point_below(lp, goal + 1, COL_PLAIN);
    int64_t col = p.col;
    for (int i = p.off; i < lp->used_len;) {
        int start = i;
        col = column_step(col, lp->text(), lp->used_len, &i, COL_PLAIN);
        if (col > goal) return start;
    }
    return lp->used_len;
}

int move_to_column(int col) {
    Window* wp = ed->cur_window;
    const TextLine* lp = wp->dot_line;
    if (lp->used_len == 0 || col <= 0) {
        wp->dot_off = 0;
        return col <= 0 ? TRUE : FALSE;
    }
    ColumnPoint p = column_point_below(lp, col, COL_PLAIN);
    int64_t c = p.col;
    int i = p.off;
    while (i < lp->used_len && c < col) c = column_step(c, lp->text(), lp->used_len, &i, COL_PLAIN);
    wp->dot_off = i;
    return c >= col ? TRUE : FALSE;
}

bool at_buffer_edge(const TextLine* lp, int offset, bool reverse) {
    const TextLine* hp = ed->cur_buffer->header;
    if (reverse) return offset == 0 && lp->pred() == hp;
    return offset == lp->used_len && lp->succ() == hp;
}

// ---- characters and lines -------------------------------------------------------

// Counts are taken as long so that negating any int argument is defined.
// Inside a line a step is one character (a whole UTF-8 sequence while the
// text is UTF-8) or, for the byte movers, one byte; a line end is one step.
static int step_chars(long n, bool forward, bool by_bytes) {
    Window* wp = ed->cur_window;
    const TextLine* hp = ed->cur_buffer->header;
    const bool bytes = by_bytes || !utf8_on();
    while (n > 0) {
        TextLine* lp = wp->dot_line;
        int room = forward ? lp->used_len - wp->dot_off : wp->dot_off;
        if (room > 0) {
            if (bytes) {
                // many steps inside one line at once
                long k = n < room ? n : room;
                wp->dot_off += forward ? (int)k : -(int)k;
                n -= k;
                continue;
            }
            const unsigned char* t = lp->text();
            while (n > 0 && (forward ? wp->dot_off < lp->used_len : wp->dot_off > 0)) {
                wp->dot_off = forward ? wp->dot_off + cluster_len(t, lp->used_len, wp->dot_off)
                                      : cluster_start_before(t, lp->used_len, wp->dot_off);
                --n;
                if ((n & 0xFFF) == 0 && long_run_interrupted()) return ABORTED;
            }
            continue;
        }
        if (forward) {
            if (lp == hp) return FALSE;
            wp->dot_line = lp->succ();
            wp->dot_off = 0;
        } else {
            if (lp->pred() == hp) return FALSE;
            wp->dot_line = lp->pred();
            wp->dot_off = wp->dot_line->used_len;
        }
        wp->win_flags |= W_MOVED;
        --n;
        if ((n & 0xFFF) == 0 && long_run_interrupted()) return ABORTED;
    }
    return TRUE;
}

int forward_bytes(long n) { return n < 0 ? step_chars(-n, false, true) : step_chars(n, true, true); }
int backward_bytes(long n) { return n < 0 ? step_chars(-n, true, true) : step_chars(n, false, true); }

static int forward_chars(long n) { return step_chars(n, true, false); }
static int backward_chars(long n) { return step_chars(n, false, false); }

int forward_character(int, int n) { return n < 0 ? backward_chars(-(long)n) : forward_chars(n); }

int backward_character(int, int n) { return n < 0 ? forward_chars(-(long)n) : backward_chars(n); }

int beginning_of_line(int, int) {
    ed->cur_window->dot_off = 0;
    return TRUE;
}

int end_of_line(int, int) {
    ed->cur_window->dot_off = ed->cur_window->dot_line->used_len;
    return TRUE;
}

int beginning_of_file(int, int) {
    Window* wp = ed->cur_window;
    wp->dot_line = ed->cur_buffer->header->succ();
    wp->dot_off = 0;
    wp->win_flags |= W_MOVED;
    return TRUE;
}

int end_of_file(int, int) {
    Window* wp = ed->cur_window;
    wp->dot_line = ed->cur_buffer->header;
    wp->dot_off = 0;
    wp->win_flags |= W_MOVED;
    return TRUE;
}

// A run of vertical motions keeps the column the first of them started at.
static void take_goal_column() {
    if (!(ed->prev_cmd_flags & C_GOALCOL)) ed->cmds.goal_column = dot_column(false);
    ed->cmd_flags |= C_GOALCOL;
}

static int lines_down(long n) {
    Window* wp = ed->cur_window;
    TextLine* hp = ed->cur_buffer->header;
    if (wp->dot_line == hp) return FALSE;
    take_goal_column();
    TextLine* lp = wp->dot_line;
    for (; n > 0 && lp != hp; --n) lp = lp->succ();
    wp->dot_line = lp;
    wp->dot_off = offset_at_column(lp);
    wp->win_flags |= W_MOVED;
    return TRUE;
}

static int lines_up(long n) {
    Window* wp = ed->cur_window;
    TextLine* hp = ed->cur_buffer->header;
    if (wp->dot_line->pred() == hp) return FALSE;
    take_goal_column();
    TextLine* lp = wp->dot_line;
    for (; n > 0 && lp->pred() != hp; --n) lp = lp->pred();
    wp->dot_line = lp;
    wp->dot_off = offset_at_column(lp);
    wp->win_flags |= W_MOVED;
    return TRUE;
}

int next_line(int, int n) { return n < 0 ? lines_up(-(long)n) : lines_down(n); }

int previous_line(int, int n) { return n < 0 ? lines_down(-(long)n) : lines_up(n); }

int goto_line(int f, int n) {
    if (!f) {
        char reply[128] = "";
        int status = get_reply("Line to GOTO: ", reply, sizeof reply);
        if (status != TRUE) {
            msg_write("%s", "[Aborted]");
            return status;
        }
        n = text_to_int(reply);
    }
    if (n <= 0) return FALSE;
    Window* wp = ed->cur_window;
    Buffer* bp = ed->cur_buffer;
    wp->dot_line = bp->header->succ();
    wp->dot_off = 0;
    if (wp->dot_line == bp->header) return FALSE;
    take_goal_column();
    // from the nearest known line; the target's number is remembered, so
    // the first change there does not count the lines above it again
    TextLine* lp = line_by_number(bp, n);
    wp->dot_line = lp;
    wp->dot_off = offset_at_column(lp);
    wp->win_flags |= W_MOVED;
    return TRUE;
}

// ---- pages ------------------------------------------------------------------

static long page_count(int f, int n) {
    if (f) return n;
    long count = (long)ed->cur_window->text_rows - ed->set.overlap;
    if (!ed->set.modeflag) ++count;
    return count <= 0 ? 1 : count;
}

static int page(long count) {
    Window* wp = ed->cur_window;
    TextLine* hp = ed->cur_buffer->header;
    TextLine* lp = wp->top_line;
    if (count >= 0) {
        for (; count > 0 && lp != hp; --count) lp = lp->succ();
    } else {
        for (; count < 0 && lp->pred() != hp; ++count) lp = lp->pred();
    }
    wp->top_line = lp;
    wp->dot_line = lp;
    wp->dot_off = 0;
    wp->win_flags |= W_FULL;
    return TRUE;
}

int next_page(int f, int n) { return page(page_count(f, n)); }

int previous_page(int f, int n) { return page(-page_count(f, n)); }

// ---- paragraphs ---------------------------------------------------------------

static bool in_set(const char* set, unsigned char c) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(set); *p; ++p)
        if (*p == c) return true;
    return false;
}

static bool first_char_in(const TextLine* lp, const char* set) {
    return lp->used_len > 0 && in_set(set, lp->text()[0]);
}

static void paragraph_back() {
    Window* wp = ed->cur_window;
    const TextLine* hp = ed->cur_buffer->header;
    bool ok = backward_chars(1) == TRUE;
    while (!dot_in_word() && ok) ok = backward_chars(1) == TRUE;

    wp->dot_off = 0;
    TextLine* lp = wp->dot_line;
    if (lp->pred() != hp && lp->used_len != 0) {
        for (;;) {
            if (first_char_in(lp, ed->set.paralead)) break;
            if (lp->pred()->used_len != 0 && first_char_in(lp->pred(), ed->set.fmtlead)) break;
            lp = lp->pred();
            if (lp->pred() == hp || lp->used_len == 0) break;
        }
        wp->dot_line = lp;
    }
    while (!dot_in_word())
        if (forward_chars(1) != TRUE) break;
}

static void paragraph_forward() {
    Window* wp = ed->cur_window;
    const TextLine* hp = ed->cur_buffer->header;
    bool ok = forward_chars(1) == TRUE;
    while (!dot_in_word() && ok) ok = forward_chars(1) == TRUE;

    wp->dot_off = 0;
    if (ok) wp->dot_line = wp->dot_line->succ();
    TextLine* lp = wp->dot_line;
    if (lp != hp && lp->used_len != 0) {
        for (;;) {
            if (first_char_in(lp, ed->set.paralead) || first_char_in(lp, ed->set.fmtlead)) break;
            lp = lp->succ();
            if (lp == hp || lp->used_len == 0) break;
        }
        wp->dot_line = lp;
    }
    ok = backward_chars(1) == TRUE;
    while (ok && !dot_in_word()) ok = backward_chars(1) == TRUE;
    wp->dot_off = wp->dot_line->used_len;
}

// Runs one paragraph step count times. A step that leaves the dot where it
// was would do the same again, so the repetition ends there.
static int paragraphs(void (*step)(), long count) {
    Window* wp = ed->cur_window;
    for (; count > 0; --count) {
        const TextLine* lp = wp->dot_line;
        int off = wp->dot_off;
        step();
        if (wp->dot_line == lp && wp->dot_off == off) break;
    }
    wp->win_flags |= W_MOVED;
    return TRUE;
}

int previous_paragraph(int, int n) {
    return n < 0 ? paragraphs(paragraph_forward, -(long)n) : paragraphs(paragraph_back, n);
}

int next_paragraph(int, int n) {
    return n < 0 ? paragraphs(paragraph_back, -(long)n) : paragraphs(paragraph_forward, n);
}

// ---- marks ------------------------------------------------------------------

// A mark's line is remembered with its number, so that jumping to the mark
// and changing the text there counts no lines. When the number is not
// known it is found from the nearest known line, which costs no more than
// the motion that brought the dot there.
static void remember_number(TextLine* lp) {
    Buffer* bp = ed->cur_buffer;
    int32_t n;
    if (lnum_known(bp, lp, &n)) lnum_note(bp, lp, n);
    else (void)line_number(bp, lp);
}

// Mark 0 without an argument, else n modulo 16 (a negative count counts
// back from 15).
static int mark_number(int f, int n) {
    if (!f) return 0;
    int m = n % NMARKS;
    return m < 0 ? m + NMARKS : m;
}

int set_mark(int f, int n) {
    int m = mark_number(f, n);
    Window* wp = ed->cur_window;
    wp->mark_line[m] = wp->dot_line;
    wp->mark_off[m] = wp->dot_off;
    remember_number(wp->dot_line);
    msg_write("[Mark %d set]", m);
    return TRUE;
}

int remove_mark(int f, int n) {
    int m = mark_number(f, n);
    Window* wp = ed->cur_window;
    wp->mark_line[m] = nullptr;
    wp->mark_off[m] = 0;
    msg_write("[Mark %d removed]", m);
    return TRUE;
}

int exchange_point_and_mark(int f, int n) {
    int m = mark_number(f, n);
    Window* wp = ed->cur_window;
    if (!wp->mark_line[m]) {
        msg_write("No mark %d in this window", m);
        return FALSE;
    }
    TextLine* lp = wp->dot_line;
    int off = wp->dot_off;
    wp->dot_line = wp->mark_line[m];
    wp->dot_off = wp->mark_off[m];
    wp->mark_line[m] = lp;
    wp->mark_off[m] = off;
    wp->win_flags |= W_MOVED;
    // both ends stay known: the dot's line first, typing happens there
    remember_number(lp);
    remember_number(wp->dot_line);
    return TRUE;
}

int goto_mark(int f, int n) {
    int m = mark_number(f, n);
    Window* wp = ed->cur_window;
    if (!wp->mark_line[m]) {
        msg_write("No mark %d in this window", m);
        return FALSE;
    }
    wp->dot_line = wp->mark_line[m];
    wp->dot_off = wp->mark_off[m];
    wp->win_flags |= W_MOVED;
    remember_number(wp->dot_line);
    return TRUE;
}
