// Word wrap at the fill column, refilling a paragraph and killing
// paragraphs.
#include <climits>
#include <cstring>
#include <vector>

#include "text/charclass.h"
#include "commands/motion.h"
#include "commands/words.h"
#include "core/commands.h"
#include "core/editor.h"
#include "display/interrupt.h"
#include "display/keyread.h"
#include "core/report.h"
#include "text/line.h"
#include "text/linenum.h"
#include "text/mem.h"
#include "text/undo.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace {

const unsigned char BREAK = '\r';

bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }

// A scrolled window shows the start of the lines again after a break.
void unscroll() {
    Window* wp = ed->cur_window;
    if (wp->first_col != 0) {
        wp->first_col = 0;
        wp->win_flags |= W_MOVED | W_FULL | W_MODELINE;
    }
}

// The line-breaking pass over the joined text: each blank that is to end a
// line becomes a BREAK. Columns count a tab to the next multiple of 8, a
// UTF-8 character (in UTF-8 text) as its cells, every other byte as one.
void break_lines(unsigned char* text, long len, long fillcol) {
    long col = 0;
    long after_blank = 0;  // just after the last blank seen; 0 while none
    for (long i = 0; i < len;) {
        unsigned char c = text[i];
        if (is_blank(c)) {
            col = c == '\t' ? (col / 8 + 1) * 8 : col + 1;
            if (col > fillcol) {
                text[i] = BREAK;
                col = 0;
            }
            after_blank = ++i;
            continue;
        }
        // a character as the user sees it counts its cells
        int step = 1, cells = 1;
        if (utf8_on()) {
            int window = len - i < 1024 ? (int)(len - i) : 1024;
            uint32_t cp = c;
            int n = c >= 0x80 ? utf8_decode(text + i, window, &cp) : 1;
            if (n) {
                step = cluster_len(text + i, window, 0);
                cells = step > n ? cluster_cells(text + i, step) : (c < 0x80 ? 1 : char_cells(cp));
            }
        }
        col += cells;
        // (the byte before after_blank is a blank or the break made of it)
        if (col > fillcol && after_blank > 0 && text[after_blank - 1] != BREAK) {
            text[after_blank - 1] = BREAK;
            col = 0;
            i = after_blank;  // the word is counted again on its new line
            continue;
        }
        i += step;
    }
}

// Bytes of filled text put in at a time: the abort key is looked for
// between such pieces.
constexpr long FILL_PIECE = 4 << 10;

// Inserts the filled text at the dot through the recorded primitives, its
// BREAKs as line breaks and the bytes at the offsets in literal (carriage
// returns of the old text) as themselves: a piece at a time, each ending
// after a line break where it can, so that the history gets one record a
// piece. The dot is on a line of its own, so that nothing after it is moved
// for each line put in. When stoppable, looks for the abort key between
// pieces.
int insert_filled(const unsigned char* text, long len, const std::vector<long>& literal, bool stoppable) {
    long i = 0;
    size_t k = 0;  // the next literal carriage return
    for (;;) {
        long stop = k < literal.size() ? literal[k] : len;
        while (i < stop) {
            long j = stop - i > FILL_PIECE ? i + FILL_PIECE : stop;
            if (j < stop) {
                long b = j;
                while (b > i && text[b - 1] != BREAK) --b;
                if (b > i) j = b;
            }
            int s = line_insert_bytes(text + i, (int)(j - i));
            if (s != TRUE) return s;
            i = j;
            if (stoppable && i < len && long_run_interrupted()) return ABORTED;
        }
        if (i >= len) return TRUE;
        int s = line_insert(1, BREAK);  // a carriage return of the old text
        if (s != TRUE) return s;
        ++i;
        ++k;
    }
}

bool in_set(const char* set, unsigned char c) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(set); *p; ++p)
        if (*p == c) return true;
    return false;
}

bool first_char_in(const TextLine* lp, const char* set) {
    return lp->used_len > 0 && in_set(set, lp->text()[0]);
}

// Offset of the last word character of a line, -1 when it has none.
int32_t last_word_char(const TextLine* lp) {
    for (int32_t i = lp->used_len - 1; i >= 0; --i)
        if (word_char_at(lp->text(), lp->used_len, i)) return i;
    return -1;
}

// The lines [*first, *end) of the paragraph to fill; leaves the dot on its
// first word character.
//
// next-paragraph looks for the next word character after the dot before it
// looks at line boundaries, so from the last word of a paragraph it reaches
// the end of the following one. A dot line that holds a word character
// therefore has its own paragraph found here: its start by
// previous-paragraph from just after that character, its end by the line
// rules of next-paragraph from the dot line down. A dot line without one
// (an empty line between paragraphs) takes the following paragraph.
void find_paragraph(TextLine** first, TextLine** end) {
    Window* wp = ed->cur_window;
    TextLine* hp = ed->cur_buffer->header;
    TextLine* dl = wp->dot_line;
    int32_t w = dl == hp ? -1 : last_word_char(dl);
    if (w < 0) {
        next_paragraph(FALSE, 1);
        *end = wp->dot_line == hp ? hp : wp->dot_line->succ();
        previous_paragraph(FALSE, 1);
        *first = wp->dot_line;
        return;
    }
    const char* paralead = ed->set.paralead;
    const char* fmtlead = ed->set.fmtlead;
    TextLine* lp = dl->succ();
    if (lp != hp && lp->used_len != 0) {
        for (;;) {
            if (first_char_in(lp, paralead) || first_char_in(lp, fmtlead)) break;
            lp = lp->succ();
            if (lp == hp || lp->used_len == 0) break;
        }
    }
    // the paragraph ends with its last line that holds a word character
    while (lp->pred() != dl && last_word_char(lp->pred()) < 0) lp = lp->pred();
    *end = lp;
    wp->dot_off = w + 1;
    previous_paragraph(FALSE, 1);
    *first = wp->dot_line;
}

// Deletes the n bytes of old lines after the dot a line at a time; when
// stoppable, looks for the abort key between lines.
int delete_old_lines(long n, bool stoppable) {
    Window* wp = ed->cur_window;
    while (n > 0) {
        long line = long{wp->dot_line->used_len} - wp->dot_off + 1;
        long chunk = line < n ? line : n;
        int s = line_delete(chunk, false);
        if (s != TRUE) return s;
        n -= chunk;
        if (n > 0 && stoppable && long_run_interrupted()) return ABORTED;
    }
    return TRUE;
}

}  // namespace

int wrap_word(int, int) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    Window* wp = ed->cur_window;
    // Undo of the wrap ends with the dot where the wrap found it.
    undo_push(UNDO_CPOS, 0, nullptr);
    if (!word_step_back()) return FALSE;
    long count = 0;
    for (;;) {
        // A blank at the start of a line is never a break: such a line is
        // left whole and the typed character begins the next one.
        if (wp->dot_off == 0) {
            wp->dot_off = wp->dot_line->used_len;
            return line_split();
        }
        const TextLine* lp = wp->dot_line;
        if (wp->dot_off < lp->used_len && is_blank(lp->text()[wp->dot_off])) break;
        ++count;
        if (!word_step_back()) return FALSE;
    }
    if (delete_next_character(FALSE, 1) != TRUE) return FALSE;
    if (line_split() != TRUE) return FALSE;
    if (move_forward_by(count) != TRUE) return FALSE;
    unscroll();
    return TRUE;
}

// A fill that failed part way (out of memory, or stopped by the abort key)
// leaves the old lines and part of the filled text: the changes recorded
// since start are taken back, so the paragraph is as it was. Without that
// record (history given up for memory) nothing is taken back, and no text
// is lost either.
// True when all of it was taken back.
static bool take_back_since(Buffer* bp, UndoRecord* start) {
    bool found = false;
    for (UndoRecord* r = bp->undo_list; r && !found; r = r->undo_next) found = r == start;
    if (!start || !found) return false;
    while (bp->undo_list && bp->undo_list != start)
        if (undo_take_back() != TRUE) return false;
    return true;
}

int fill_paragraph(int, int) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    long fillcol = ed->set.fillcol;
    if (fillcol == 0) {
        msg_write("%s", "No fill column set");
        return FALSE;
    }
    Window* wp = ed->cur_window;
    Buffer* bp = ed->cur_buffer;
    TextLine* hp = bp->header;
    // One undo gives back the paragraph with the dot where it was.
    undo_push(UNDO_CPOS, 0, nullptr);
    UndoRecord* start = bp->undo_list;
    TextLine* dot_line = wp->dot_line;
    int32_t dot_off = wp->dot_off;

    TextLine* first;
    TextLine* end_line;
    find_paragraph(&first, &end_line);

    long total = 0;
    TextLine* lp = first;
    for (; lp != end_line && lp != hp; lp = lp->succ()) total += long{lp->used_len} + 1;
    end_line = lp;
    if (total == 0) return TRUE;
    if (total > INT_MAX - 16) {
        msg_write("%%Out of memory");
        return FALSE;
    }

    auto* text = static_cast<unsigned char*>(mem_get(static_cast<size_t>(total + 10)));
    if (!text) {
        msg_write("%%Out of memory");
        return FALSE;
    }
    long len = 0;
    long d = 0;
    bool past_dot = false;
    for (lp = first; lp != end_line; lp = lp->succ()) {
        if (long_run_interrupted()) {
            wp->dot_line = dot_line;
            wp->dot_off = dot_off;
            mem_free(text);
            return ABORTED;
        }
        std::memcpy(text + len, lp->text(), static_cast<size_t>(lp->used_len));
        len += lp->used_len;
        text[len++] = ' ';
        if (lp == dot_line) {
            past_dot = true;
            d += long{lp->used_len} - dot_off + 1;
        } else if (past_dot) {
            d += long{lp->used_len} + 1;
        }
    }
    --len;  // the final space ends the text
    // carriage returns in the text stay themselves; the breaks chosen are
    // written over blanks as BREAKs
    std::vector<long> literal;
    for (const unsigned char* p = text; (p = static_cast<const unsigned char*>(
                                             std::memchr(p, BREAK, static_cast<size_t>(text + len - p))));
         ++p)
        literal.push_back(p - text);
    break_lines(text, len, fillcol);

    // Once the text changes, the abort key can stop the fill only when the
    // changes can be taken back: without undo it runs to the end.
    bool stoppable = start != nullptr && undo_recording();
    int32_t dot_no = line_number(bp, dot_line);
    // The filled text goes in first and the old lines are deleted after it,
    // both through the recorded primitives: a failure part way loses no
    // text, and undo puts the paragraph back.
    // The break comes first, leaving an empty line before the paragraph
    // for the filled text: inserting in front of the old lines would move
    // all of the first line's text again for every line made.
    wp->dot_line = first;
    wp->dot_off = 0;
    int s = line_split();
    if (s == TRUE) {
        wp->dot_line = first->pred();
        wp->dot_off = 0;
        s = insert_filled(text, len, literal, stoppable);
        wp->dot_line = first;
        wp->dot_off = 0;
    }
    if (s == TRUE) s = delete_old_lines(total, stoppable);
    if (s != TRUE && take_back_since(bp, start)) {
        // the old lines are made anew: the dot goes back by its number
        wp->dot_line = line_by_number(bp, dot_no);
        wp->dot_off = dot_off <= wp->dot_line->used_len ? dot_off : wp->dot_line->used_len;
    }
    if (s == TRUE) s = move_back_by(d);
    unscroll();
    mem_free(text);
    return s;
}

// At the end of the buffer's text: nothing after it can be deleted.
static bool past_text(const TextLine* lp, int off) {
    return lp == ed->cur_buffer->header || at_buffer_edge(lp, off, false);
}

int kill_paragraph(int, int n) {
    if (n <= 0) return TRUE;
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    Window* wp = ed->cur_window;
    while (n-- > 0) {
        next_paragraph(FALSE, 1);
        wp->mark_line[0] = wp->dot_line;
        wp->mark_off[0] = wp->dot_off;
        previous_paragraph(FALSE, 1);
        wp->dot_off = 0;
        // both ends past the last text that can go: another round would
        // only start an empty kill over the ones just made
        if (past_text(wp->mark_line[0], wp->mark_off[0]) && past_text(wp->dot_line, wp->dot_off))
            break;
        int s = kill_region(FALSE, 1);
        if (s != TRUE) return s;
        line_delete(2, true);
    }
    return TRUE;
}
