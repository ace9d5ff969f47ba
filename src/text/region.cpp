// The region between the dot and mark 0, and the lines narrowing hides.
#include "text/region.h"

#include <cstring>
#include <initializer_list>

#include "text/charclass.h"
#include "core/editor.h"
#include "core/report.h"
#include "text/charindex.h"
#include "text/killring.h"
#include "text/line.h"
#include "text/linepool.h"
#include "text/mem.h"
#include "text/undo.h"

// Steps outward from the dot in both directions by turns, so the cost follows the distance to the
// mark, not the size of the buffer. r is filled in only when the result is TRUE.
int compute_region(Region* r) {
    Window* wp = ed->cur_window;
    TextLine* mark = wp->mark_line[0];
    if (!mark) {
        msg_write("%s", "No mark set in this window");
        return FALSE;
    }
    TextLine* dot = wp->dot_line;
    if (mark == dot) {
        r->start_line = dot;
        r->start_off = wp->dot_off < wp->mark_off[0] ? wp->dot_off : wp->mark_off[0];
        long d = (long)wp->dot_off - wp->mark_off[0];
        r->size = d < 0 ? -d : d;
        return TRUE;
    }
    TextLine* hp = ed->cur_buffer->header;
    TextLine* fwd = dot;
    TextLine* bwd = dot;
    // fsize counts from the dot through the last line break passed, bsize from the start of bwd to
    // the dot. With the dot at offset 1 of a 3-byte line and the mark at offset 2 of the next,
    // fsize is 3 and the size 3 + 2 = 5.
    long fsize = (long)(dot == hp ? 0 : dot->used_len) - wp->dot_off + 1;
    long bsize = wp->dot_off;
    while (fwd != hp || bwd->pred() != hp) {
        if (fwd != hp) {
            fwd = fwd->succ();
            if (fwd == mark) {
                r->start_line = dot;
                r->start_off = wp->dot_off;
                r->size = fsize + wp->mark_off[0];
                return TRUE;
            }
            fsize += (fwd == hp ? 0 : fwd->used_len) + 1;
        }
        if (bwd->pred() != hp) {
            bwd = bwd->pred();
            bsize += bwd->used_len + 1;
            if (bwd == mark) {
                r->start_line = mark;
                r->start_off = wp->mark_off[0];
                r->size = bsize - wp->mark_off[0];
                return TRUE;
            }
        }
    }
    msg_write("%s", "Bug: lost mark");
    return FALSE;
}

// Also moves the dot to the region's start. t is measured from the start of the first line, so a
// line the region only touches at offset 0 is not counted: 4 characters from the start of a 3-byte
// line give 1.
int count_region_lines() {
    Region r;
    if (compute_region(&r) != TRUE) return 0;
    TextLine* hp = ed->cur_buffer->header;
    long t = r.size + r.start_off;
    int count = 0;
    for (TextLine* lp = r.start_line; t > 0 && lp != hp; lp = lp->succ()) {
        t -= lp->used_len + 1;
        ++count;
    }
    ed->cur_window->dot_line = r.start_line;
    ed->cur_window->dot_off = r.start_off;
    ed->cur_window->win_flags |= W_MOVED;
    return count;
}

char* region_text(char* out) {
    Region r;
    int saved = ed->set.discmd;
    ed->set.discmd = FALSE;  // a variable read shows no message
    int s = compute_region(&r);
    // Restored before s is tested, so the failing path puts it back too.
    ed->set.discmd = saved;
    if (s != TRUE) {
        std::strcpy(out, "ERROR");
        return out;
    }
    TextLine* hp = ed->cur_buffer->header;
    TextLine* lp = r.start_line;
    int off = r.start_off;
    long n = r.size < 127 ? r.size : 127;
    int k = 0;
    while (n-- > 0 && lp != hp) {
        if (off >= lp->used_len) {
            out[k++] = '\r';
            lp = lp->succ();
            off = 0;
        } else {
            out[k++] = (char)lp->text()[off++];
        }
    }
    out[k] = 0;
    return out;
}

// narrow_to_region takes these chains out of the header's ring and ends each with a null
// successor, so a walk over the buffer's lines does not reach them.
void free_cut_lines(Buffer* bp) {
    for (TextLine** chain : {&bp->cut_above, &bp->cut_below}) {
        linepool_free_chain(*chain, nullptr);
        *chain = nullptr;
    }
}
