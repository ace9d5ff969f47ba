// Typing a character that no key binding takes: abbreviations, the wrap
// hook, overwrite and replace modes, C-mode braces, fences and auto-save.
#include "commands/selfinsert.h"

#include "commands/abbrev.h"
#include "commands/chars.h"
#include "text/charclass.h"
#include "commands/cmode.h"
#include "commands/motion.h"
#include "core/commands.h"
#include "core/editor.h"
#include "display/keyread.h"
#include "core/report.h"
#include "display/redisplay.h"
#include "terminal/terminal.h"
#include "text/line.h"
#include "text/undo.h"
#include "text/unicode.h"
#include "text/utf8.h"

// One character of the self-insert path, through the C-mode routines.
static int insert_typed(int c, int n) {
    Buffer* bp = ed->cur_buffer;
    if (bp->modes & CMODE) {
        if (c == '}') return insert_brace(n, c);
        if (c == '#') return insert_pound();
    }
    return insert_repeated(n, c);
}

// In ASAVE mode every typed character counts down to a save.
static void count_for_auto_save(Buffer* bp) {
    if (!(bp->modes & ASAVE) || --ed->set.acount > 0) return;
    update_display(false);
    save_file(FALSE, 0);
    ed->set.acount = ed->set.asave;
}

// Typed text of more than one byte (a UTF-8 character), n times, as the
// self-insert path inserts one byte: over the character under the dot in
// OVER and REP modes, as one insertion otherwise.
static int insert_typed_sequence(const unsigned char* seq, int len, int n) {
    Buffer* bp = ed->cur_buffer;
    int s = TRUE;
    for (; n > 0 && s == TRUE; --n) {
        Window* wp = ed->cur_window;
        TextLine* lp = wp->dot_line;
        if ((bp->modes & (OVER | REP)) && lp != bp->header && wp->dot_off < lp->used_len) {
            if (bp->modes & VIEW) return refuse_in_view();
            undo_push(UNDO_CPOS, 0, nullptr);
            line_delete(cluster_len(lp->text(), lp->used_len, wp->dot_off), false);
        }
        s = line_insert_bytes(seq, len);
    }
    return s;
}

int self_insert(KeyCode c, int n) {
    // A word character is noted as part of the typed word once it is in
    // the text (below); any other character ends the word first.
    unsigned char low = (unsigned char)(c & 0xFF);
    // a UTF-8 character is taken whole first, so that it is a word
    // character by what it is (a letter or digit of any script), not by
    // its lead byte
    unsigned char seq[4];
    int seq_len = c >= 0x80 && c <= 0xFF ? get_utf8_rest(c, seq) : 1;
    bool word_char;
    if (seq_len > 1) {
        uint32_t cp = 0;
        utf8_decode(seq, seq_len, &cp);
        word_char = cp_is_letter(cp) || cp_is_digit(cp);
    } else {
        seq[0] = low;
        word_char = c <= 0xFF && is_word_char(low);
    }
    if (!word_char) expand_typed_word();

    Buffer* bp = ed->cur_buffer;
    if (c == ' ' && (bp->modes & WRAP) && ed->set.fillcol > 0 && n >= 0 &&
        dot_column() > ed->set.fillcol && !(bp->modes & VIEW))
        run_hook(HOOK_WRAP, FALSE, 1);

    if (c < 0x20 || c > 0xFF) {
        ed->term->beep();
        msg_write("%s", "[Key not bound]");
        ed->prev_cmd_flags = 0;
        return FALSE;
    }
    if (seq_len > 1 && n > 0) {
        ed->cmd_flags = 0;
        int s = insert_typed_sequence(seq, seq_len, n);
        // a letter's bytes all belong to the typed word
        if (s != TRUE)
            forget_typed_word();
        else if (word_char)
            for (int i = 0; i < n && (i + 1) * seq_len <= TYPED_WORD_MAX; ++i)
                for (int k = 0; k < seq_len; ++k) note_typed_char(seq[k]);
        Buffer* cb = ed->cur_buffer;
        if ((cb->modes & ABBREV) && ed->set.abquick) abbrev_quick();
        count_for_auto_save(cb);
        ed->prev_cmd_flags = ed->cmd_flags;
        return s;
    }
    if (n <= 0) {
        ed->prev_cmd_flags = 0;
        return n == 0 ? TRUE : FALSE;
    }
    ed->cmd_flags = 0;

    // the buffer may have changed under the wrap hook
    bp = ed->cur_buffer;
    const int count = n;
    int s = TRUE;
    if ((bp->modes & (OVER | REP)) && ed->cur_window->dot_off < ed->cur_window->dot_line->used_len &&
        ed->cur_window->dot_line != bp->header) {
        for (;;) {
            Window* wp = ed->cur_window;
            unsigned char under = wp->dot_line->text()[wp->dot_off];
            int tab = ed->set.hardtab;
            bool keep_tab = (bp->modes & OVER) && !(bp->modes & REP) && under == '\t' && tab > 0 &&
                            dot_column() % tab != tab - 1;
            if (!keep_tab) {
                if (bp->modes & VIEW) return refuse_in_view();
                undo_push(UNDO_CPOS, 0, nullptr);
                // the whole character under the dot as the user sees it
                line_delete(cluster_len(wp->dot_line->text(), wp->dot_line->used_len, wp->dot_off), false);
            }
            s = insert_typed(c, 1);
            --n;
            wp = ed->cur_window;
            if (n == 0 || s != TRUE || wp->dot_line == bp->header || wp->dot_off >= wp->dot_line->used_len)
                break;
        }
    }
    if (n > 0 && s == TRUE) {
        if ((bp->modes & CMODE) && c == '}')
            s = insert_brace(n, c);
        else if ((bp->modes & CMODE) && c == '#')
            s = insert_pound();
        else
            s = insert_repeated(n, c);
    }
    if (word_char) {
        // only what was inserted belongs to the typed word
        if (s == TRUE)
            for (int i = 0; i < count && i < TYPED_WORD_MAX; ++i) note_typed_char(low);
        else
            forget_typed_word();
    }
    if ((bp->modes & ABBREV) && ed->set.abquick) abbrev_quick();
    if ((c == '}' || c == ')' || c == ']') && (bp->modes & CMODE)) fence_blink(c);
    count_for_auto_save(bp);
    ed->prev_cmd_flags = ed->cmd_flags;
    return s;
}
