// The commands on the region as a whole: kill, copy, change case, narrow
// to it and widen again.
#include <cstring>
#include <vector>

#include "text/charclass.h"
#include "core/changes.h"
#include "core/commands.h"
#include "core/editor.h"
#include "core/report.h"
#include "text/charindex.h"
#include "text/colcache.h"
#include "text/killring.h"
#include "text/line.h"
#include "text/linenum.h"
#include "text/region.h"
#include "text/undo.h"

int kill_region(int, int) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    Region r;
    int s = compute_region(&r);
    if (s != TRUE) return s;
    kill_begin();
    // Records the old dot before it moves to the region's start. Undo replays the newest record
    // first, so the text comes back and then this record returns the dot to where it was.
    undo_push(UNDO_CPOS, 0, nullptr);
    ed->cur_window->dot_line = r.start_line;
    ed->cur_window->dot_off = r.start_off;
    if (r.size == 0) return TRUE;
    return line_delete(r.size, true);
}

// Reads the text without changing it or moving the dot, so there is no view-mode test as in
// kill_region. Line breaks are appended as '\r'.
int copy_region(int, int) {
    Region r;
    int s = compute_region(&r);
    if (s != TRUE) return s;
    kill_begin();
    TextLine* hp = ed->cur_buffer->header;
    TextLine* lp = r.start_line;
    int off = r.start_off;
    for (long n = r.size; n > 0 && lp != hp; --n) {
        int c;
        if (off >= lp->used_len) {
            c = '\r';
            lp = lp->succ();
            off = 0;
        } else {
            c = lp->text()[off++];
        }
        if ((s = kill_append(KILL_FORWARD, c)) != TRUE) return s;
    }
    msg_write("%s", "[region copied]");
    return TRUE;
}

static int case_region(bool upper) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    Region r;
    int s = compute_region(&r);
    if (s != TRUE) return s;
    line_mark_changed(W_FULL);
    Buffer* bp = ed->cur_buffer;
    TextLine* hp = bp->header;
    TextLine* lp = r.start_line;
    int32_t off = r.start_off;
    bool rec = undo_recording();
    // Looked up once and then stepped along with lp, which holds because changing case adds and
    // removes no lines.
    int32_t lnum = rec ? line_number(bp, lp) : 0;
    // line by line: the stretch from the first to the last byte changed is
    // recorded once, as its old bytes taken out and the new put in
    for (long n = r.size; n > 0 && lp != hp; lp = lp->succ(), off = 0, ++lnum) {
        int32_t end = lp->used_len;
        // Clips the last line to what is left of the region. n then drops by the old length, so a
        // mapping that changes the byte count does not shift the region's end. With off 1 in a
        // 3-byte line and n at 6, end stays 3 and n becomes 3.
        if (int64_t{end} - off > n) end = static_cast<int32_t>(off + n);
        n -= end - off + 1;  // the line break counts too
        unsigned char* t = lp->text();
        if (ed->set.utf8) {
            // every script's letters by their simple mappings; a stretch
            // whose bytes change in length is replaced as one piece
            std::vector<unsigned char> mapped(2 * (size_t)(end - off) + 1);
            int len = case_map_text(t + off, end - off, upper, false, mapped.data());
            // Trims the bytes that stay the same at both ends; the bounds on tail keep it from
            // overlapping head. Raising "1ab2" gives "1AB2", so head and tail are 1 and only the
            // two middle bytes are replaced.
            int32_t head = 0, tail = 0;
            while (head < len && off + head < end && mapped[head] == t[off + head]) ++head;
            if (head == len && off + head == end) continue;
            while (tail < len - head && tail < end - off - head && mapped[len - 1 - tail] == t[end - 1 - tail]) ++tail;
            int32_t from = off + head, old_end = end - tail, new_len = len - head - tail;
            if (new_len == old_end - from) {
                // The old bytes must be recorded before the copy overwrites them. Undo then takes
                // the UNDO_ISTR record first, deleting the new bytes, and UNDO_DSTR puts the old
                // ones back at the same offset.
                if (rec) undo_push_at(UNDO_DSTR, new_len, t + from, lnum, from);
                std::memcpy(t + from, mapped.data() + head, (size_t)new_len);
                colcache_edit(lp, lp, from);
                note_replaced(bp, lp, from, new_len);
                if (rec) undo_push_at(UNDO_ISTR, new_len, nullptr, lnum, from);
            } else {
                LineEdit e{from, old_end, new_len};
                // Fetched before the call, while lp is still known to be good. On the last line
                // this is the header, whose pred() works just as well.
                TextLine* next = lp->succ();
                if (line_replace_pieces(lp, &e, 1, mapped.data() + head, new_len) != TRUE) return FALSE;
                // the line may have been moved to a new place
                lp = next->pred();
            }
            continue;
        }
        // One span covers everything from the first to the last letter to change, including bytes
        // between them that already have the right case: lowering "xAbCx" gives first 1, last 3
        // and a span of 3.
        int32_t first = -1, last = -1;
        for (int32_t i = off; i < end; ++i)
            if (upper ? is_lower(t[i]) : is_upper(t[i])) {
                if (first < 0) first = i;
                last = i;
            }
        if (first < 0) continue;
        int32_t span = last - first + 1;
        if (rec) undo_push_at(UNDO_DSTR, span, t + first, lnum, first);
        for (int32_t i = first; i <= last; ++i) t[i] = upper ? to_upper(t[i]) : to_lower(t[i]);
        colcache_edit(lp, lp, first);
        note_replaced(bp, lp, first, span);
        if (rec) undo_push_at(UNDO_ISTR, span, nullptr, lnum, first);
    }
    return TRUE;
}

int case_region_lower(int, int) { return case_region(false); }
int case_region_upper(int, int) { return case_region(true); }

static void flag_windows_of(Buffer* bp, int flags) {
    for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next)
        for (Window* wp = sp->first_window; wp; wp = wp->win_next)
            if (wp->buffer == bp) wp->win_flags |= flags;
}

// Keeps whole lines only: from the start of the region's first line up to, but not including, the
// line that holds its end. The other lines are unlinked, not freed, and wait in cut_above and
// cut_below for widen_from_region.
int narrow_to_region(int, int) {
    char_index_note_change();
    Buffer* bp = ed->cur_window->buffer;
    if (bp->buf_flags & B_NARROWED) {
        msg_write("%%This buffer is already narrowed");
        return FALSE;
    }
    Region r;
    int s = compute_region(&r);
    if (s != TRUE) return s;
    Window* wp = ed->cur_window;
    TextLine* hp = bp->header;
    wp->dot_line = r.start_line;
    wp->dot_off = 0;
    long total = r.size + r.start_off;
    // The region must take in the first line's break. This also ensures that end lies beyond
    // start_line, so at least one line stays in the ring after the cuts.
    if (r.start_line == hp || total <= r.start_line->used_len) {
        msg_write("%%Must narrow at least 1 full line");
        return FALSE;
    }
    // line numbers change under the history: it could replay at the wrong
    // lines, so narrowing starts a fresh history
    undo_free_all(bp);
    lnum_forget(bp);
    bp->line_count = -1;  // counted again when next needed

    // find the line holding the region's end before cutting anything
    TextLine* end = r.start_line;
    long t = total;
    // For lines of 3, 4 and 5 bytes and a total of 11, t goes 11, 7, 2 and end is the third line,
    // so the first two are kept. A region reaching the buffer's end can leave end at the header,
    // with nothing to hide below.
    while (end != hp && t > end->used_len) {
        t -= end->used_len + 1;
        end = end->succ();
    }

    if (r.start_line != hp->succ()) {
        bp->cut_above = hp->succ();
        // The hidden chain is closed with null through start_line's old predecessor, so this must
        // come before set_pred replaces that link. Widening finds the chain's last line by this
        // null.
        r.start_line->pred()->set_succ(nullptr);
        hp->set_succ(r.start_line);
        r.start_line->set_pred(hp);
    }
    if (end != hp) {
        bp->cut_below = end;
        TextLine* last_kept = end->pred();
        hp->pred()->set_succ(nullptr);
        last_kept->set_succ(hp);
        hp->set_pred(last_kept);
    }
    // Any window on this buffer, on whatever screen, may point at a line now hidden, so its top,
    // dot and marks all go to the first kept line. Marks that were unset become set there too.
    for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next)
        for (Window* w = sp->first_window; w; w = w->win_next) {
            if (w->buffer != bp) continue;
            w->top_line = r.start_line;
            w->dot_line = r.start_line;
            w->dot_off = 0;
            for (int m = 0; m < NMARKS; ++m) {
                w->mark_line[m] = r.start_line;
                w->mark_off[m] = 0;
            }
            w->win_flags |= W_FULL | W_MODELINE;
        }
    bp->buf_flags |= B_NARROWED;
    note_narrowed(bp);
    msg_write("%s", "[Buffer is narrowed]");
    return TRUE;
}

// Links the hidden lines back around the text as it stands now, so edits made while narrowed are
// kept. The history goes because its line numbers count from the narrowed top and would be off by
// the number of lines restored above.
int widen_from_region(int, int) {
    char_index_note_change();
    Buffer* bp = ed->cur_window->buffer;
    if (!(bp->buf_flags & B_NARROWED)) {
        msg_write("%%This buffer is not narrowed");
        return FALSE;
    }
    undo_free_all(bp);
    lnum_forget(bp);
    bp->line_count = -1;  // counted again when next needed
    TextLine* hp = bp->header;
    if (TextLine* above = bp->cut_above) {
        TextLine* last = above;
        while (last->succ()) last = last->succ();
        // Both uses of the header's old successor must come before it is set to above. If the
        // narrowed text has become empty, that successor is the header itself and the links still
        // close the ring.
        last->set_succ(hp->succ());
        hp->succ()->set_pred(last);
        hp->set_succ(above);
        above->set_pred(hp);
        bp->cut_above = nullptr;
    }
    if (TextLine* below = bp->cut_below) {
        Window* wp = ed->cur_window;
        // At the header the dot stood just after the narrowed text. Moving it to the first line
        // restored below keeps that place; left alone, it would jump to the end of the whole
        // buffer. The marks are treated alike.
        if (wp->dot_line == hp) {
            wp->dot_line = below;
            wp->dot_off = 0;
        }
        for (int m = 0; m < NMARKS; ++m)
            if (wp->mark_line[m] == hp) {
                wp->mark_line[m] = below;
                wp->mark_off[m] = 0;
            }
        TextLine* last = below;
        while (last->succ()) last = last->succ();
        last->set_succ(hp);
        // Read before the header's pred is changed to the end of the restored chain, or the
        // narrowed text could not be joined to below.
        TextLine* last_narrowed = hp->pred();
        last_narrowed->set_succ(below);
        below->set_pred(last_narrowed);
        hp->set_pred(last);
        bp->cut_below = nullptr;
    }
    flag_windows_of(bp, W_FULL | W_MODELINE);
    bp->buf_flags &= ~B_NARROWED;
    note_widened(bp);
    msg_write("%s", "[Buffer is widened]");
    return TRUE;
}
