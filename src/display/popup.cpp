// The full-screen pager used for list buffers.
#include <cstring>

#include "core/editor.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/vscreen.h"
#include "terminal/terminal.h"
#include "text/line.h"

static const char END_LINE[] = "------------------------------------------";  // 42

// The key that ended the pager runs as the next command (core/loop.h:
// handed back, not recorded a second time).

// Reads the key that continues the pager: true for a space.
static bool wait_for_space() {
    KeyCode k = get_key();
    if (k == ' ') return true;
    hand_back_key(k);
    return false;
}

// "--- more ---" belongs to the page just left; it was shown whatever
// $discmd says, and goes the same way.
static void erase_prompt() {
    int saved = ed->set.discmd;
    ed->set.discmd = TRUE;
    msg_erase();
    ed->set.discmd = saved;
}

static void put_page_row(int row, const unsigned char* text, int len) {
    ScreenRow* v = vrow(row);
    if (!v) return;
    vs_move(row, 0);
    vs_put_text(text, len);
    vs_clear_rest();
    v->req_fg = ed->global_fg;
    v->req_bg = ed->global_bg;
    v->hl_left = NO_HL_LEFT;
    v->hl_right = NO_HL_RIGHT;
    v->row_flags |= V_CHANGED;
}

// A list shown again without being filled anew keeps its one closing line.
static bool ends_with_end_line(const Buffer* bp) {
    const TextLine* last = bp->header->pred();
    int len = (int)std::strlen(END_LINE);
    return last != bp->header && last->used_len == len && std::memcmp(last->text(), END_LINE, len) == 0;
}

static int lines_per_page() {
    int per_page = ed->term->rows - (ed->set.modeflag ? 1 : 0);
    if (per_page > vs_rows()) per_page = vs_rows();
    return per_page < 1 ? 1 : per_page;
}

static bool at_end(const Buffer* bp, const PagerPlace& p) { return p.line == bp->header && !p.extra; }

// Draws the page that starts at `from` in the rows the terminal has now,
// with "--- more ---" when lines follow it; a page after the first blanks
// the rows below its last line. Gives the place after the page. Unless
// forced, the drawing gives way to keys already typed.
static PagerPlace draw_page(Buffer* bp, PagerPlace from, bool paged, bool force = false) {
    const int per_page = lines_per_page();
    PagerPlace p = from;
    int row = 0;
    while (row < per_page && !at_end(bp, p)) {
        if (p.line != bp->header) {
            put_page_row(row++, p.line->text(), p.line->used_len);
            p.line = p.line->succ();
        } else {
            put_page_row(row++, reinterpret_cast<const unsigned char*>(END_LINE),
                         (int)std::strlen(END_LINE));
            p.extra = false;
        }
    }
    // a last partial page must not show lines of the page before
    if (paged)
        while (row < per_page) put_page_row(row++, nullptr, 0);
    update_physical(force);
    if (!at_end(bp, p)) msg_force("--- more ---");
    ed->term->flush();
    return p;
}

void redraw_waiting_pager() {
    PagerWait& w = ed->disp.pager;
    if (!w.bp) return;
    w.next = draw_page(w.bp, w.page, w.paged, true);
}

int show_popup(Buffer* bp) {
    // Only the editor's own list buffers get the closing line as text; a
    // user's buffer shown this way must not gain a line a save would write.
    bool extra_line = !(bp->buf_flags & B_INVISIBLE);
    if (!extra_line && !ends_with_end_line(bp)) line_append(bp, END_LINE);

    PagerWait& w = ed->disp.pager;
    PagerWait outer = w;  // a pager under this one (none, in practice)
    w.bp = bp;
    w.page = {bp->header->succ(), extra_line};
    w.paged = false;
    for (;;) {
        w.next = draw_page(bp, w.page, w.paged);
        if (!ed->set.popwait) {
            if (at_end(bp, w.next)) break;
        } else {
            // a size change meanwhile draws the page again and moves w.next
            bool space = wait_for_space();
            if (!space || at_end(bp, w.next)) break;
        }
        erase_prompt();
        w.page = w.next;
        w.paged = true;
    }
    w = outer;
    mark_all_windows();
    return TRUE;
}
