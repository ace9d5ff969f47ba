// C-mode typing: closing braces lined up with their opening brace,
// preprocessor lines at column 0, the matching fence shown after a closing
// one, and the indenting line break.
#include "commands/cmode.h"

#include <cstring>

#include "commands/chars.h"
#include "commands/motion.h"
#include "core/commands.h"
#include "core/editor.h"
#include "display/keyread.h"
#include "core/report.h"
#include "display/redisplay.h"
#include "terminal/terminal.h"
#include "text/line.h"

// Adjusts indentation and shows matching fences as C text is typed at the dot. The brace and '#'
// handlers re-indent only when nothing but blanks precedes the dot, and do so before inserting
// their character. Fence matching walks back a position at a time and counts nesting by bytes
// alone, so fences inside strings and comments count too. Where a column or the display is needed
// elsewhere, the window's dot is moved there and then put back.
static bool only_blanks_before_dot() {
    const Window* wp = ed->cur_window;
    const unsigned char* t = wp->dot_line->text();
    for (int i = 0; i < wp->dot_off; ++i)
        if (t[i] != ' ' && t[i] != '\t') return false;
    return true;
}

int insert_brace(int n, int c) {
    if (in_view_mode()) return refuse_in_view();
    if (!only_blanks_before_dot()) return insert_repeated(n, c);

    // find the '{' this brace closes
    const CharPos dot = dot_pos();
    CharPos p = dot;
    bool found = false;
    if (pos_back(p)) {
        // The new brace is not in the text yet, so it is counted here. Going back over "{ { }" the
        // count runs 2, 1, 0 and stops at the outer '{'.
        int count = 1;
        for (;;) {
            int b = pos_byte(p);
            if (b == '}') ++count;
            if (b == '{') --count;
            if (count == 0) {
                found = true;
                break;
            }
            if (!pos_back(p)) break;
        }
    }
    if (!found) return insert_repeated(n, c);

    // target: the column where the text of the '{' line begins
    Window* wp = ed->cur_window;
    TextLine* lp = p.line;
    int off = 0;
    while (off < lp->used_len && (lp->text()[off] == ' ' || lp->text()[off] == '\t')) ++off;
    // dot_column measures at the window's dot, so the dot visits the '{' line and returns before
    // any edit.
    wp->dot_line = lp;
    wp->dot_off = off;
    const int target = dot_column(false);
    wp->dot_line = dot.line;
    wp->dot_off = dot.off;

    int col = dot_column(false);
    // Removing a tab can drop several columns at once, so the column is measured again each time;
    // any overshoot is filled in below.
    while (col > target && wp->dot_off > 0) {
        int s = line_delete(-1, false);
        if (s != TRUE) return s;
        col = dot_column(false);
    }
    const int tab = ed->set.hardtab;
    if (col < target && tab > 0) {
        // With tab 8, column 0 and target 20, tabs reach 8 and 16, and the last 4 columns become
        // spaces.
        while (target - col >= tab) {
            int s = line_insert(1, '\t');
            if (s != TRUE) return s;
            col += tab - col % tab;
        }
    }
    if (col < target) {
        int s = line_insert(target - col, ' ');
        if (s != TRUE) return s;
    }
    return insert_repeated(n, c);
}

int insert_pound() {
    if (in_view_mode()) return refuse_in_view();
    if (only_blanks_before_dot()) {
        while (ed->cur_window->dot_off > 0 && dot_column(false) > 0) {
            int s = line_delete(-1, false);
            if (s != TRUE) return s;
        }
    }
    return line_insert(1, '#');
}

int fence_blink(int c) {
    update_display(false);
    Window* wp = ed->cur_window;
    const CharPos dot = dot_pos();
    const int open = c == ')' ? '(' : c == '}' ? '{' : '[';
    const TextLine* first = ed->cur_buffer->header->succ();
    // the scan stays inside the window
    const TextLine* limit = wp->top_line->pred();

    CharPos p = dot;
    int count = 1;
    // This first step lands on the fence just typed, which count already includes; the loop starts
    // with the byte before it.
    if (pos_back(p)) {
        while (count > 0 && p.line != limit) {
            if (!pos_back(p)) break;
            int b = pos_byte(p);
            if (b == c) ++count;
            if (b == open) --count;
            if (p.off == 0 && p.line == first) break;
        }
    }
    if (count == 0 && ed->term->pause > 0) {
        wp->dot_line = p.line;
        wp->dot_off = p.off;
        wp->win_flags |= W_MOVED;
        // a waiting key ends the pause: the updates would draw nothing more
        for (int i = 0; i < ed->term->pause && !ed->term->input_waiting(); ++i)
            update_display(false);
        wp->dot_line = dot.line;
        wp->dot_off = dot.off;
        wp->win_flags |= W_MOVED;
    }
    return TRUE;
}

int cmode_newline() {
    Window* wp = ed->cur_window;
    while (wp->dot_off > 0) {
        unsigned char b = wp->dot_line->text()[wp->dot_off - 1];
        if (b != ' ' && b != '\t') break;
        int s = delete_previous_character(FALSE, 1);
        if (s != TRUE) return s;
    }
    // Looked up before the split, which moves the dot to the new line.
    const bool brace = wp->dot_off > 0 && wp->dot_line->text()[wp->dot_off - 1] == '{';
    if (line_split() != TRUE) return FALSE;
    // Text carried down from after the dot gets no added indentation.
    if (wp->dot_line->used_len != 0) return TRUE;

    // the indentation of the nearest non-empty line above
    const TextLine* hp = ed->cur_buffer->header;
    const TextLine* lp = wp->dot_line->pred();
    while (lp != hp && lp->used_len == 0) lp = lp->pred();
    if (lp != hp) {
        char indent[128];
        int k = 0;
        // Stopping at 127 blanks leaves room for the terminating null.
        while (k < lp->used_len && k < 127 && (lp->text()[k] == ' ' || lp->text()[k] == '\t')) {
            indent[k] = (char)lp->text()[k];
            ++k;
        }
        indent[k] = 0;
        int s = line_insert_str(indent);
        if (s != TRUE) return s;
    }
    // A count of 1 inserts a tab step; any other non-negative count would set the soft tab width
    // instead.
    if (brace) return handle_tab(FALSE, 1);
    return TRUE;
}
