// Lines and the primitives that change text at the current window's dot.
//
// Every primitive repairs each position that can point into a line it
// changes: the top line, dot and marks of every window on every screen and
// the saved dot and marks of every buffer no window shows. Undo records are
// pushed only once a change has happened, with the position taken before it.
#include "text/line.h"

#include <climits>
#include <cstring>

#include "core/editor.h"
#include "core/changes.h"
#include "core/report.h"
#include "text/charindex.h"
#include "text/colcache.h"
#include "text/killring.h"
#include "text/linemem.h"
#include "text/linepool.h"
#include "text/mem.h"
#include "text/undo.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace {

// Longest line: its allocation, rounded up to 16, must still fit an int32.
constexpr int64_t MAX_LINE = INT32_MAX - 15;

const unsigned char BREAK = '\r';
// An insert of at least this many line breaks packs its new lines.
constexpr int PACKED_INSERT = 1024;

int32_t round16(int64_t u) { return static_cast<int32_t>((u + 15) & ~int64_t{15}); }

// Room for a line that must grow to need bytes: half as much again as it
// holds, so that a line typed or inserted into a byte at a time is copied
// a bounded number of times per byte.
int32_t grown_size(int64_t alloc, int64_t need) {
    int64_t want = alloc + alloc / 2;
    if (want < need) want = need;
    if (want > MAX_LINE) want = MAX_LINE;
    return round16(want);
}

int out_of_memory() {
    ++ed->mem.out_of_memory_reports;
    msg_write("%%Out of memory");
    return FALSE;
}

enum class Pos { top, cur_dot, other };

// Calls f(line, offset or null, kind) for every position of every window
// and for the saved positions of buffers that no window shows.
template <class F>
void each_position(F&& f) {
    auto walk = [&f](Positions& p, Pos dot) {
        f(p.dot_line, &p.dot_off, dot);
        for (int m = 0; m < NMARKS; ++m) f(p.mark_line[m], &p.mark_off[m], Pos::other);
    };
    for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next)
        for (Window* wp = sp->first_window; wp; wp = wp->win_next) {
            f(wp->top_line, static_cast<int32_t*>(nullptr), Pos::top);
            walk(wp->positions(), wp == ed->cur_window ? Pos::cur_dot : Pos::other);
        }
    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next)
        if (bp->window_count == 0) walk(bp->saved, Pos::other);
}

void link_before(TextLine* lp, TextLine* next) {
    char_index_note_change();
    lp->set_succ(next);
    lp->set_pred(next->pred());
    next->pred()->set_succ(lp);
    next->set_pred(lp);
}

// Links a new line of the current buffer before next, telling the index.
void link_kept(TextLine* lp, TextLine* next) {
    lp->set_succ(next);
    lp->set_pred(next->pred());
    next->pred()->set_succ(lp);
    next->set_pred(lp);
    char_index_line_added(lp);
}

void unlink_line(TextLine* lp) {
    char_index_note_change();
    lp->pred()->set_succ(lp->succ());
    lp->succ()->set_pred(lp->pred());
}

bool in_view() { return (ed->cur_buffer->modes & VIEW) != 0; }

// Links N into the ring of bp where L is (L itself is left to the caller).
void take_place(TextLine* L, TextLine* N, Buffer* bp) {
    N->set_succ(L->succ());
    N->set_pred(L->pred());
    L->pred()->set_succ(N);
    L->succ()->set_pred(N);
    lnum_rename(bp, L, N);
}

// Inserts n bytes at the dot (n copies of c, or the bytes of src), without
// undo or change marks. The current window's dot ends after them.
int insert_raw(int32_t n, int c, const unsigned char* src) {
    Window* wp = ed->cur_window;
    Buffer* bp = ed->cur_buffer;
    TextLine* L = wp->dot_line;
    int32_t d = wp->dot_off;
    if (n <= 0) return n == 0 ? TRUE : FALSE;

    if (L == bp->header) {
        if (d != 0) {
            msg_write("%s", "bug: linsert");
            return FALSE;
        }
        if (n > MAX_LINE) return out_of_memory();
        TextLine* N = line_alloc(round16(n));
        if (!N) return FALSE;
        N->used_len = n;
        if (src) std::memcpy(N->text(), src, n);
        else std::memset(N->text(), c, n);
        link_kept(N, L);
        line_count_add(bp, 1);
        // the new line takes the header's number
        lnum_rename(bp, L, N);
        wp->dot_line = N;
        wp->dot_off = n;
        note_new_line(bp, N, N->text(), n);
        return TRUE;
    }

    int32_t used = L->used_len;
    if (d < 0 || d > used) {
        msg_write("%s", "bug: linsert");
        return FALSE;
    }
    int64_t need = int64_t{used} + n;
    if (need > MAX_LINE) return out_of_memory();
    TextLine* N = L;
    if (need > line_capacity(L)) {
        N = line_alloc(grown_size(line_capacity(L), need));
        if (!N) return FALSE;
        std::memcpy(N->text(), L->text(), d);
        std::memcpy(N->text() + d + n, L->text() + d, used - d);
        take_place(L, N, bp);
    } else {
        std::memmove(L->text() + d + n, L->text() + d, used - d);
    }
    N->used_len = static_cast<int32_t>(need);
    char_index_line_resized(L, N, n);
    colcache_edit(L, N, d);
    if (src) std::memcpy(N->text() + d, src, n);
    else std::memset(N->text() + d, c, n);
    note_inserted(bp, N, d, N->text() + d, n);

    each_position([&](TextLine*& ln, int32_t* off, Pos kind) {
        if (ln != L) return;
        ln = N;
        if (off && (kind == Pos::cur_dot || *off > d)) *off += n;
    });
    if (N != L) mem_free(L);
    return TRUE;
}

// Breaks the dot's line at the dot, without undo or change marks; the new
// line comes from pk's chunks when one is given.
int split_raw(LinePack* pk = nullptr) {
    Window* wp = ed->cur_window;
    Buffer* bp = ed->cur_buffer;
    TextLine* L = wp->dot_line;
    int32_t d = wp->dot_off;
    if (L == bp->header) d = 0;
    if (d < 0 || d > L->used_len) return FALSE;
    TextLine* P = pk ? line_alloc_packed(pk, d) : line_alloc(d);
    if (!P) return FALSE;
    std::memcpy(P->text(), L->text(), d);
    colcache_edit(L, P, d);
    if (L != bp->header) {
        std::memmove(L->text(), L->text() + d, L->used_len - d);
        L->used_len -= d;
        char_index_line_resized(L, L, -int64_t{d});
    }
    // P takes L's number and everything from L on moves down one; without
    // L's number it is unknown which remembered lines lie below the split
    int32_t ln;
    if (lnum_known(bp, L, &ln)) lnum_shift(bp, ln, 1);
    else lnum_forget(bp);
    link_kept(P, L);
    line_count_add(bp, 1);
    if (L == bp->header) note_new_line(bp, P, nullptr, 0);
    else note_split(bp, P, d);

    each_position([&](TextLine*& ln, int32_t* off, Pos) {
        if (ln != L) return;
        if (!off) ln = P;
        else if (*off < d) ln = P;
        else *off -= d;
    });
    return TRUE;
}

// Removes k bytes at offset a of line L and repairs the positions on it.
void remove_stretch(TextLine* L, int32_t a, int32_t k) {
    note_deleted(ed->cur_buffer, L, a, k);
    std::memmove(L->text() + a, L->text() + a + k, L->used_len - a - k);
    L->used_len -= k;
    char_index_line_resized(L, L, -int64_t{k});
    colcache_edit(L, L, a);
    each_position([&](TextLine*& ln, int32_t* off, Pos) {
        if (ln != L || !off) return;
        if (*off >= a + k) *off -= k;
        else if (*off > a) *off = a;
    });
}

// Joins the dot's line with the next one. *joined tells whether anything
// changed: at the end of the buffer there may be nothing to join.
int join_raw(bool* joined) {
    *joined = false;
    Buffer* bp = ed->cur_buffer;
    TextLine* hp = bp->header;
    TextLine* L = ed->cur_window->dot_line;
    TextLine* M = L->succ();
    if (L == hp) return TRUE;
    bool rec = undo_recording();
    int32_t lnum = rec ? line_number(bp, L) : 0;
    int32_t lu = L->used_len;

    if (M == hp) {
        if (lu != 0) return TRUE;
        note_line_dropped(bp, L);
        line_free(L);  // a trailing empty line goes
    } else if (lu == 0) {
        // an empty line goes and the next one takes its place as it is,
        // so that deleting whole lines copies none of them
        note_joined(bp, L);
        char_index_empty_line_dropped(L);
        L->pred()->set_succ(M);
        M->set_pred(L->pred());
        colcache_forget(L);
        line_count_add(bp, -1);
        // M takes L's number and everything below it moves up one
        int32_t num;
        if (lnum_known(bp, L, &num) || (lnum_known(bp, M, &num) && --num > 0)) {
            lnum_rename(bp, L, M);
            lnum_shift(bp, num + 1, -1);
        } else {
            lnum_forget(bp);
        }
        each_position([&](TextLine*& ln, int32_t* off, Pos) {
            if (ln != L) return;
            ln = M;
            if (off) *off = 0;
        });
        mem_free(L);
    } else {
        int32_t mu = M->used_len;
        if (int64_t{lu} + mu > MAX_LINE) return out_of_memory();
        note_joined(bp, L);
        TextLine* J = L;
        if (line_capacity(L) - lu < mu) {
            J = line_alloc(lu + mu);
            if (!J) return FALSE;
            std::memcpy(J->text(), L->text(), lu);
            J->set_succ(L->succ());
            J->set_pred(L->pred());
            L->pred()->set_succ(J);
            L->succ()->set_pred(J);
        }
        std::memcpy(J->text() + lu, M->text(), mu);
        J->used_len = lu + mu;
        char_index_line_resized(L, J, mu);
        M->pred()->set_succ(M->succ());
        M->succ()->set_pred(M->pred());
        char_index_line_joined(M, J);
        colcache_edit(L, J, lu);
        colcache_forget(M);
        line_count_add(bp, -1);
        // J takes L's number and everything below M moves up one
        int32_t num;
        if (lnum_known(bp, L, &num) || (lnum_known(bp, M, &num) && --num > 0)) {
            lnum_drop(bp, M);
            lnum_rename(bp, L, J);
            lnum_shift(bp, num + 1, -1);
        } else {
            lnum_forget(bp);
        }
        each_position([&](TextLine*& ln, int32_t* off, Pos) {
            if (ln == L) ln = J;
            else if (ln == M) {
                ln = J;
                if (off) *off += lu;
            }
        });
        if (J != L) mem_free(L);
        mem_free(M);
    }
    *joined = true;
    line_mark_changed(W_FULL);
    // the break lay at the end of L, wherever the dot was on it
    if (rec) undo_push_at(UNDO_DELC, 1, &BREAK, lnum, lu);
    return TRUE;
}

}  // namespace

TextLine* line_alloc(int n) {
    if (n < 0 || n > MAX_LINE) {
        out_of_memory();
        return nullptr;
    }
    size_t bytes = LINE_HEAD + static_cast<size_t>(n);
    if (bytes < sizeof(TextLine)) bytes = sizeof(TextLine);  // the record itself, whole
    auto* lp = static_cast<TextLine*>(mem_get_line(bytes));
    if (!lp) {
        out_of_memory();
        return nullptr;
    }
    lp->set_succ(lp);
    lp->set_pred(lp);
    lp->used_len = n;
    return lp;
}

int32_t line_capacity(const TextLine* lp) {
    size_t bytes = linepool_holds(lp) ? linepool_line_bytes(lp) : linemem_usable(lp);
    size_t room = bytes > LINE_HEAD ? bytes - LINE_HEAD : 0;
    return room > static_cast<size_t>(MAX_LINE) ? static_cast<int32_t>(MAX_LINE) : static_cast<int32_t>(room);
}

TextLine* line_alloc_failed() {
    out_of_memory();
    return nullptr;
}

void line_count_add(Buffer* bp, long delta) {
    if (bp->line_count < 0) return;
    long n = bp->line_count + delta;
    bp->line_count = n >= 0 && n <= INT32_MAX ? static_cast<int32_t>(n) : -1;
}

void line_free(TextLine* lp) {
    TextLine* next = lp->succ();
    each_position([&](TextLine*& ln, int32_t* off, Pos) {
        if (ln != lp) return;
        ln = next;
        if (off) *off = 0;
    });
    // The owner is known when lp is its first or last line (the way lines
    // are freed one by one) or one of its remembered lines; then only its
    // cache and count change. Else every cache of that ring may lie below
    // lp and every count may hold it, so all are dropped.
    Buffer* owner = nullptr;
    int32_t ln = 0;  // lp's number, 0 while unknown
    for (Buffer* bp = ed->buffer_list; bp && !owner; bp = bp->buf_next)
        if (bp->header == lp->pred()) {
            owner = bp;
            ln = 1;
        } else if (bp->header == lp->succ() || lnum_known(bp, lp, &ln)) {
            owner = bp;
        }
    if (owner) {
        // next takes lp's number and the lines below it move up one
        if (ln > 0) {
            lnum_shift(owner, ln + 1, -1);
        } else {
            // lp is the last line: only the header lies below it
            for (int i = 0; i < NLNUM; ++i)
                if (owner->lnum_line[i] == owner->header) --owner->lnum[i];
        }
        lnum_rename(owner, lp, next);
        line_count_add(owner, -1);
    } else {
        for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next) {
            lnum_forget(bp);
            bp->line_count = -1;
        }
    }
    unlink_line(lp);
    colcache_forget(lp);
    mem_free(lp);
}

// Every set mark of a window or of a buffer's saved ones goes to hp.
static void marks_to(TextLine** lines, int32_t* offs, TextLine* hp) {
    for (int m = 0; m < NMARKS; ++m)
        if (lines[m]) {
            lines[m] = hp;
            offs[m] = 0;
        }
}

void line_free_all(Buffer* bp) {
    TextLine* hp = bp->header;
    if (hp->succ() == hp) return;
    // Positions in bp's lines belong to the windows showing bp and to its
    // saved ones: all go to the end, as freeing line by line would leave them.
    for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next)
        for (Window* wp = sp->first_window; wp; wp = wp->win_next) {
            if (wp->buffer != bp) continue;
            wp->top_line = hp;
            wp->dot_line = hp;
            wp->dot_off = 0;
            marks_to(wp->mark_line, wp->mark_off, hp);
        }
    bp->saved.dot_line = hp;
    bp->saved.dot_off = 0;
    marks_to(bp->saved.mark_line, bp->saved.mark_off, hp);
    lnum_forget(bp);
    char_index_note_change();
    TextLine* first = hp->succ();
    hp->set_succ(hp);
    hp->set_pred(hp);
    linepool_free_chain(first, hp);  // the last line still leads to hp
    bp->line_count = 0;
}

void line_mark_changed(int flag) {
    Buffer* bp = ed->cur_buffer;
    if (bp->window_count != 1) flag = W_FULL;
    if (!(bp->buf_flags & B_CHANGED)) {
        bp->buf_flags |= B_CHANGED;
        flag |= W_MODELINE;
    }
    for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next)
        for (Window* wp = sp->first_window; wp; wp = wp->win_next)
            if (wp->buffer == bp) wp->win_flags |= flag;
}

int line_insert(int n, int c) {
    if (in_view()) return refuse_in_view();
    if (n == 0) return TRUE;
    if (n < 0) return FALSE;
    Buffer* bp = ed->cur_buffer;
    Window* wp = ed->cur_window;
    bool rec = undo_recording();
    bool at_end = wp->dot_line == bp->header;
    int32_t lnum = rec ? line_number(bp, wp->dot_line) : 0;
    int32_t d = wp->dot_off;
    int s = insert_raw(n, c, nullptr);
    if (s != TRUE) return s;
    line_mark_changed(W_LINE_EDIT);
    if (rec) {
        unsigned char ch = static_cast<unsigned char>(c);
        // At the end of the buffer a new line was made: undoing deletes
        // its line break too.
        undo_push_at(UNDO_INSC, at_end ? long{n} + 1 : n, &ch, lnum, d);
    }
    return TRUE;
}

int line_insert_run(const unsigned char* s, int len) {
    if (in_view()) return refuse_in_view();
    if (!s || len <= 0) return TRUE;
    int st = insert_raw(len, 0, s);
    if (st == TRUE) line_mark_changed(W_LINE_EDIT);
    return st;
}

int line_insert_bytes(const unsigned char* s, int len, long* inserted) {
    if (inserted) *inserted = 0;
    if (!s || len <= 0) return TRUE;
    if (in_view()) return refuse_in_view();
    Buffer* bp = ed->cur_buffer;
    Window* wp = ed->cur_window;
    bool rec = undo_recording();
    bool at_end = wp->dot_line == bp->header;
    int32_t lnum = rec ? line_number(bp, wp->dot_line) : 0;
    int32_t d = wp->dot_off;

    bool was_replaying = ed->undo.undo_replaying;
    ed->undo.undo_replaying = true;
    long reports = ed->mem.out_of_memory_reports;
    int st = TRUE;
    long done = 0;
    bool split = false;
    // many lines are packed one after another, as a file's are read (a few
    // get blocks of their own, so that no chunk is kept for a line or two)
    int breaks = 0;
    for (const unsigned char* at = s; breaks < PACKED_INSERT; ++at, ++breaks) {
        at = static_cast<const unsigned char*>(std::memchr(at, BREAK, static_cast<size_t>(s + len - at)));
        if (!at) break;
    }
    LinePack pack;
    LinePack* pk = breaks >= PACKED_INSERT ? &pack : nullptr;
    for (int i = 0; i < len;) {
        if (s[i] == BREAK) {
            st = split_raw(pk);
            if (st != TRUE) break;
            split = true;
            ++done;
            ++i;
            continue;
        }
        int j = i;
        while (j < len && s[j] != BREAK) ++j;
        st = insert_raw(j - i, 0, s + i);
        if (st != TRUE) break;
        done += j - i;
        i = j;
    }
    linepool_finish(&pack);
    ed->undo.undo_replaying = was_replaying;
    if (inserted) *inserted = done;
    if (done > 0) line_mark_changed(split ? W_FULL : W_LINE_EDIT);
    // want of memory says so, and stays the message
    if (st != TRUE && ed->mem.out_of_memory_reports == reports) msg_write("%%Can not insert string");
    if (rec && done > 0) {
        // text typed at the end of the buffer left it on a new line
        if (at_end && wp->dot_line != bp->header) ++done;
        undo_push_at(UNDO_ISTR, done, nullptr, lnum, d);
    }
    return st;
}

int line_insert_str(const char* s) {
    if (!s) return TRUE;
    size_t len = std::strlen(s);
    if (len > static_cast<size_t>(MAX_LINE)) return out_of_memory();
    return line_insert_bytes(reinterpret_cast<const unsigned char*>(s), static_cast<int>(len));
}

int line_split() {
    if (in_view()) return refuse_in_view();
    Buffer* bp = ed->cur_buffer;
    Window* wp = ed->cur_window;
    bool rec = undo_recording();
    int32_t lnum = rec ? line_number(bp, wp->dot_line) : 0;
    int32_t d = wp->dot_off;
    int s = split_raw();
    if (s != TRUE) return s;
    line_mark_changed(W_FULL);
    if (rec) undo_push_at(UNDO_INSC, 1, &BREAK, lnum, d);
    return TRUE;
}

// The character ch (n bytes: one, or a UTF-8 sequence) over the one at
// the dot, as line_overwrite puts a byte.
static int overwrite_char(const unsigned char* ch, int n) {
    Window* wp = ed->cur_window;
    TextLine* L = wp->dot_line;
    int32_t d = wp->dot_off;
    if (L != ed->cur_buffer->header && d < L->used_len) {
        int ht = ed->set.hardtab;
        bool keep_tab = L->text()[d] == '\t' && ht > 0 && d % ht != ht - 1;
        if (!keep_tab) {
            int s = line_delete(cluster_len(L->text(), L->used_len, d), false);
            if (s != TRUE) return s;
        }
    }
    return n == 1 ? line_insert(1, ch[0]) : line_insert_bytes(ch, n);
}

int line_overwrite(int c) {
    unsigned char b = (unsigned char)c;
    return overwrite_char(&b, 1);
}

int line_overwrite_str(const char* s) {
    if (!s) return TRUE;
    if (*s && in_view()) return refuse_in_view();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    for (int left = (int)std::strlen(s); left > 0;) {
        int n = *p == BREAK ? 1 : cluster_len(p, left, 0);
        int st = *p == BREAK ? line_split() : overwrite_char(p, n);
        p += n;
        left -= n;
        if (st != TRUE) {
            msg_write("%%Out of memory while overwriting");
            return st;
        }
    }
    return TRUE;
}

int line_delete(long n, bool kill) {
    if (in_view()) return refuse_in_view();
    if (n == LONG_MIN) n = -LONG_MAX;
    Buffer* bp = ed->cur_buffer;
    Window* wp = ed->cur_window;
    TextLine* hp = bp->header;

    while (n > 0) {
        TextLine* L = wp->dot_line;
        int32_t d = wp->dot_off;
        if (L == hp) return FALSE;
        int32_t chunk = static_cast<int32_t>(n < L->used_len - d ? n : L->used_len - d);
        if (chunk <= 0) {
            bool joined;
            int s = join_raw(&joined);
            if (s != TRUE) return s;
            // The last line's end deletes as nothing; more than that is
            // past the end of the buffer.
            if (!joined) return n > 1 ? FALSE : TRUE;
            if (kill && kill_append(KILL_FORWARD, BREAK) != TRUE) return FALSE;
            --n;
            continue;
        }
        if (kill)
            for (int32_t i = 0; i < chunk; ++i)
                if (kill_append(KILL_FORWARD, L->text()[d + i]) != TRUE) return FALSE;
        if (undo_recording()) undo_push_at(UNDO_DSTR, chunk, L->text() + d, line_number(bp, L), d);
        remove_stretch(L, d, chunk);
        line_mark_changed(W_LINE_EDIT);
        n -= chunk;
    }

    while (n < 0) {
        TextLine* L = wp->dot_line;
        int32_t d = wp->dot_off;
        if (d == 0 && L == hp->succ()) return FALSE;
        int32_t chunk = static_cast<int32_t>(-n < d ? -n : d);
        if (chunk <= 0) {
            // to the end of the line before, then join it with this one
            wp->dot_line = L->pred();
            wp->dot_off = L->pred()->used_len;
            wp->win_flags |= W_MOVED;
            bool joined;
            int s = join_raw(&joined);
            if (s != TRUE) return s;
            if (joined && kill && kill_append(KILL_REVERSE, BREAK) != TRUE) return FALSE;
            ++n;
            continue;
        }
        int32_t a = d - chunk;
        if (kill)
            for (int32_t i = chunk - 1; i >= 0; --i)
                if (kill_append(KILL_REVERSE, L->text()[a + i]) != TRUE) return FALSE;
        if (undo_recording()) undo_push_at(UNDO_DSTR, chunk, L->text() + a, line_number(bp, L), a);
        wp->dot_off = a;
        remove_stretch(L, a, chunk);
        line_mark_changed(W_LINE_EDIT);
        n += chunk;
    }
    return TRUE;
}

int line_join() {
    if (in_view()) return refuse_in_view();
    bool joined;
    return join_raw(&joined);
}

int line_append_bytes(Buffer* bp, const unsigned char* text, int len) {
    if (len < 0) return FALSE;
    TextLine* lp = line_alloc(len);
    if (!lp) return FALSE;
    if (len) std::memcpy(lp->text(), text, len);
    link_before(lp, bp->header);
    line_count_add(bp, 1);
    // the new line takes the header's number
    lnum_rename(bp, bp->header, lp);
    if (bp->saved.dot_line == bp->header) bp->saved.dot_line = lp;
    return TRUE;
}

int line_append(Buffer* bp, const char* text) {
    if (!text) text = "";
    size_t len = std::strlen(text);
    if (len > static_cast<size_t>(MAX_LINE)) return out_of_memory();
    return line_append_bytes(bp, reinterpret_cast<const unsigned char*>(text), static_cast<int>(len));
}

int line_replace_pieces(TextLine* L, const LineEdit* edits, int n, const unsigned char* text,
                        int64_t text_len) {
    if (in_view()) return refuse_in_view();
    if (n <= 0) return TRUE;
    Buffer* bp = ed->cur_buffer;
    const int32_t a = edits[0].start, b = edits[n - 1].end;
    const int32_t used = L->used_len;
    if (a < 0 || b < a || b > used || text_len < 0) return FALSE;
    int64_t need = int64_t{used} - (b - a) + text_len;
    if (need > MAX_LINE) return out_of_memory();
    TextLine* N = L;
    if (need > line_capacity(L)) {
        N = line_alloc(round16(need));
        if (!N) return FALSE;
    }
    bool rec = undo_recording();
    int32_t lnum = rec ? line_number(bp, L) : 0;
    if (rec && b > a) undo_push_at(UNDO_DSTR, b - a, L->text() + a, lnum, a);
    note_deleted(bp, L, a, b - a);

    if (N != L) {
        std::memcpy(N->text(), L->text(), a);
        std::memcpy(N->text() + a + text_len, L->text() + b, used - b);
        take_place(L, N, bp);
    } else {
        std::memmove(L->text() + a + text_len, L->text() + b, used - b);
    }
    if (text_len) std::memcpy(N->text() + a, text, (size_t)text_len);
    N->used_len = static_cast<int32_t>(need);
    char_index_line_resized(L, N, need - used);
    colcache_edit(L, N, a);
    note_inserted(bp, N, a, N->text() + a, static_cast<int32_t>(text_len));

    // where an old offset goes: through every piece before it; an offset
    // inside a piece (or at its end) goes to the piece's start, except the
    // current dot at or past the last piece, which stays after it
    int64_t total = 0;
    for (int i = 0; i < n; ++i) total += int64_t{edits[i].len} - (edits[i].end - edits[i].start);
    auto moved = [&](int32_t x, bool cur) -> int32_t {
        if (x < a) return x;
        if (x > b || (cur && x == b)) return static_cast<int32_t>(x + total);
        int lo = 0, hi = n;   // first piece whose end is at or past x
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (edits[mid].end < x) lo = mid + 1;
            else hi = mid;
        }
        int64_t before = 0;
        for (int i = 0; i < lo; ++i) before += int64_t{edits[i].len} - (edits[i].end - edits[i].start);
        if (x >= edits[lo].start) return static_cast<int32_t>(edits[lo].start + before);
        return static_cast<int32_t>(x + before);
    };
    each_position([&](TextLine*& ln, int32_t* off, Pos kind) {
        if (ln != L) return;
        ln = N;
        if (off) *off = moved(*off, kind == Pos::cur_dot);
    });
    if (N != L) mem_free(L);
    line_mark_changed(W_LINE_EDIT);
    if (rec && text_len > 0) undo_push_at(UNDO_ISTR, text_len, nullptr, lnum, a);
    return TRUE;
}
