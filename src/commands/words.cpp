// Moving by words, changing the case of words, deleting words and counting
// the words of the region.
#include <cstdio>
#include <cstring>

#include "text/charclass.h"
#include "commands/motion.h"
#include "commands/words.h"
#include "core/commands.h"
#include "core/changes.h"
#include "core/editor.h"
#include "display/keyread.h"
#include "core/report.h"
#include "text/colcache.h"
#include "text/killring.h"
#include "text/line.h"
#include "text/region.h"
#include "text/undo.h"
#include "text/unicode.h"
#include "text/utf8.h"

// ---- steps ---------------------------------------------------------------------

bool word_step_forward() { return forward_character(FALSE, 1) == TRUE; }

bool word_step_back() { return backward_character(FALSE, 1) == TRUE; }

int move_forward_by(long n) { return forward_bytes(n); }

int move_back_by(long n) { return backward_bytes(n); }

// The end of a line counts as blank, which lets delete_next_word run on across line breaks.
// Testing the offset first keeps the read inside the used bytes.
static bool dot_on_blank_or_eol() {
    const Window* wp = ed->cur_window;
    const TextLine* lp = wp->dot_line;
    if (wp->dot_off >= lp->used_len) return true;
    unsigned char c = lp->text()[wp->dot_off];
    return c == ' ' || c == '\t';
}

// ---- word motion ------------------------------------------------------------------

static int words_forward(long n);
static int words_back(long n);

// Leaves the word under the dot, if any, then crosses the gap to the next word's first character,
// n times. A zero count succeeds without moving.
static int words_forward(long n) {
    if (n < 0) return words_back(-n);
    while (n-- > 0) {
        while (dot_in_word())
            if (!word_step_forward()) return FALSE;
        while (!dot_in_word())
            if (!word_step_forward()) return FALSE;
    }
    return TRUE;
}

// Steps back once first, so that a dot already on a word's first character goes to the word
// before. Each pass then stops just ahead of a word, and the last step forward returns onto it.
// When that word opens the buffer, the step off it fails and the result is FALSE, although the dot
// has reached the word's start.
static int words_back(long n) {
    if (n < 0) return words_forward(-n);
    if (!word_step_back()) return FALSE;
    while (n-- > 0) {
        while (!dot_in_word())
            if (!word_step_back()) return FALSE;
        while (dot_in_word())
            if (!word_step_back()) return FALSE;
    }
    return word_step_forward() ? TRUE : FALSE;
}

// Crosses the gap first and the word second, so the dot stops just past the last character: from
// the a of "ab cd", a count of 1 stops at offset 2. A negative count goes to word starts, through
// words_back.
static int words_end(long n) {
    if (n < 0) return words_back(-n);
    while (n-- > 0) {
        while (!dot_in_word())
            if (!word_step_forward()) return FALSE;
        while (dot_in_word())
            if (!word_step_forward()) return FALSE;
    }
    return TRUE;
}

int next_word(int, int n) { return words_forward(n); }

int previous_word(int, int n) { return words_back(n); }

int end_of_word(int, int n) { return words_end(n); }

// ---- case of words ------------------------------------------------------------------

enum class WordCase { upper, lower, capitalize };

// The character at the dot in its new case; false when memory ran out.
// A UTF-8 one is replaced whole, the same way whatever its new length.
static bool case_at_dot(bool up, bool title) {
    Window* wp = ed->cur_window;
    TextLine* lp = wp->dot_line;
    unsigned char* p = lp->text() + wp->dot_off;
    unsigned char c = *p;
    if (c < 0x80 || !utf8_on()) {
        unsigned char to = up ? (is_lower(c) ? to_upper(c) : c) : (is_upper(c) ? to_lower(c) : c);
        if (to != c) {
            // The old byte goes to the undo record before the store; the change is reported after
            // it, since note_replaced reads the new byte from the line.
            undo_push(UNDO_REPC, 1, &c);
            *p = to;
            colcache_edit(lp, lp, wp->dot_off);
            note_replaced(wp->buffer, lp, wp->dot_off, 1);
            line_mark_changed(W_FULL);
        }
        // Moves on even when the byte stayed the same, or the loop in case_words would never end.
        ++wp->dot_off;
        return true;
    }
    unsigned char out[2 * CLUSTER_MAX_BYTES];
    int off = wp->dot_off;
    int k = cluster_len(lp->text(), lp->used_len, off);
    int len = case_map_text(lp->text() + off, k, up, title, out);
    if (len != k || std::memcmp(out, lp->text() + off, (size_t)k) != 0) {
        // Start, end and new length: a 2-byte character at offset 4 that becomes 3 bytes gives {4,
        // 6, 3}.
        LineEdit e{off, off + k, len};
        if (line_replace_pieces(lp, &e, 1, out, len) != TRUE) return false;
        line_mark_changed(W_FULL);
    }
    wp->dot_off = off + len;
    return true;
}

// A dot inside a word changes it only from there on. Running out of buffer returns FALSE but keeps
// the words already changed.
static int case_words(int n, WordCase how) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    if (n < 0) return FALSE;
    while (n-- > 0) {
        while (!dot_in_word())
            if (!word_step_forward()) return FALSE;
        bool first = true;
        while (dot_in_word()) {
            // Capitalizing raises only the first character and lowers the rest: hELLO becomes
            // Hello.
            bool up = how == WordCase::upper || (how == WordCase::capitalize && first);
            if (!case_at_dot(up, how == WordCase::capitalize && first)) return FALSE;
            first = false;
        }
    }
    return TRUE;
}

int case_word_upper(int, int n) { return case_words(n, WordCase::upper); }

int case_word_lower(int, int n) { return case_words(n, WordCase::lower); }

int case_word_capitalize(int, int n) { return case_words(n, WordCase::capitalize); }

// ---- deleting words ---------------------------------------------------------------------

int delete_next_word(int, int n) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    if (n < 0) return FALSE;
    kill_begin();
    Window* wp = ed->cur_window;
    // The steps below only measure; the dot comes back here before the deletion.
    TextLine* start_line = wp->dot_line;
    int32_t start_off = wp->dot_off;
    long size = 0;
    // each step is counted; a failing one ends the command with nothing deleted
    auto step = [&]() {
        if (!word_step_forward()) return false;
        ++size;
        return true;
    };
    while (!dot_in_word())
        if (!step()) return FALSE;
    // A zero count stops at the word's end and keeps the blanks after it.
    if (n == 0) {
        while (dot_in_word())
            if (!step()) return FALSE;
    } else {
        for (int i = 0; i < n; ++i) {
            while (dot_in_word())
                if (!step()) return FALSE;
            if (i < n - 1)
                while (!dot_in_word())
                    if (!step()) return FALSE;
        }
        // Only blanks and line ends go with the last word, so in "one, two" the comma stays. The
        // word is already found, so the buffer's end just stops the loop.
        while (dot_on_blank_or_eol())
            if (!step()) break;
    }
    wp->dot_line = start_line;
    wp->dot_off = start_off;
    return line_delete(size, true);
}

// Walks back counting, returns to where it began and deletes backwards. The first step back and
// the last step forward are uncounted and cancel out: at the end of "one two" the dot goes from 7
// to 6, three counted steps reach 3, one forward gives 4, and 4 + 3 is 7 again.
int delete_previous_word(int, int n) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    if (n <= 0) return FALSE;
    kill_begin();
    undo_push(UNDO_CPOS, 0, nullptr);
    if (!word_step_back()) return FALSE;
    // Each attempted step counts, so that when the word starts the buffer
    // (the step off its first character fails) the count still reaches the
    // dot from the dot's final place.
    long size = 0;
    for (int i = 0; i < n; ++i) {
        while (!dot_in_word()) {
            ++size;
            if (!word_step_back()) return FALSE;
        }
        while (dot_in_word()) {
            ++size;
            // A word that opens the buffer ends the work early, whatever is left of n, and what
            // was counted is deleted. A gap that reaches the buffer's start returns FALSE above
            // with nothing deleted.
            if (!word_step_back()) {
                int s = move_forward_by(size);
                return s == TRUE ? line_delete(-size, true) : s;
            }
        }
    }
    if (!word_step_forward()) return FALSE;
    int s = move_forward_by(size);
    return s == TRUE ? line_delete(-size, true) : s;
}

// ---- counting ---------------------------------------------------------------------------------

int count_words(int, int) {
    Region r;
    int s = compute_region(&r);
    if (s != TRUE) return s;
    const TextLine* hp = ed->cur_buffer->header;
    const TextLine* lp = r.start_line;
    int32_t off = r.start_off;
    // wide counts: a large region would overflow 32 bits, the average's
    // hundredfold product first of all
    long long chars = 0, words = 0, line_ends = 0;
    bool in_word = false;
    for (long k = r.size; k > 0 && lp != hp; --k) {
        bool letter;
        // A line end uses up one of the region's characters and closes any word, so no word spans
        // two lines.
        if (off >= lp->used_len) {
            ++line_ends;
            letter = false;
            lp = lp->succ();
            off = 0;
        } else {
            unsigned char c = lp->text()[off];
            letter = ed->set.utf8 && c >= 0x80 ? word_char_at(lp->text(), lp->used_len, off)
                                               : char_is_letter(c) || (c >= '0' && c <= '9');
            ++off;
        }
        ++chars;
        if (letter && !in_word) ++words;
        in_word = letter;
    }
    // Hundredths in whole numbers: 17 characters in 3 words give 1700 / 3 = 566, shown as 5.66.
    // The test avoids a division by zero.
    long long avg = words > 0 ? 100 * chars / words : 0;
    char avg_text[32];
    std::snprintf(avg_text, sizeof avg_text, "%lld.%02lld", avg / 100, avg % 100);
    msg_write("Words %D Chars %D Lines %D Avg chars/word %s", (long)words, (long)chars, (long)(line_ends + 1),
              avg_text);
    return TRUE;
}
