// The undo store: a stack of records per buffer, newest first, replayed
// one command's worth at a time.
#include "text/undo.h"

#include <climits>
#include <cstring>

#include "core/editor.h"
#include "core/report.h"
#include "text/line.h"
#include "text/mem.h"

namespace {

// Moves the dot to a recorded position, kept inside the text as it is now.
void move_dot_to(int32_t line, int32_t off) {
    Window* wp = ed->cur_window;
    TextLine* lp = line_by_number(ed->cur_buffer, line);
    if (off < 0) off = 0;
    if (off > lp->used_len) off = lp->used_len;
    wp->dot_line = lp;
    wp->dot_off = off;
    wp->win_flags |= W_MOVED;
}

int replay(const UndoRecord* r) {
    switch (r->undo_type) {
    case UNDO_CMND:
    case UNDO_CPOS:
        return TRUE;
    case UNDO_DELC: {
        unsigned char c = r->undo_data[0];
        if (c != '\r') return line_insert(r->undo_span, c);
        if (r->undo_span == 0) return FALSE;
        int s = TRUE;
        for (int32_t i = 0; i < r->undo_span && s == TRUE; ++i) s = line_split();
        return s;
    }
    case UNDO_INSC:
    case UNDO_ISTR:
        return line_delete(r->undo_span, false);
    case UNDO_DSTR:
        // the bytes of one line, put back as they were
        return line_insert_run(r->undo_data, r->undo_span);
    case UNDO_REPC: {
        int s = line_delete(1, false);
        return s == TRUE ? line_insert(r->undo_span, r->undo_data[0]) : s;
    }
    default:
        return FALSE;
    }
}

void free_every_history() {
    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next) undo_free_all(bp);
}

}  // namespace

bool undo_stores_char(int type) { return type == UNDO_DELC || type == UNDO_INSC || type == UNDO_REPC; }

bool undo_recording() {
    return ed && ed->cur_buffer && ed->set.undoflag && !ed->undo.undo_replaying;
}

void undo_push(int type, long count, const unsigned char* data) {
    if (!undo_recording()) return;
    Window* wp = ed->cur_window;
    undo_push_at(type, count, data, line_number(ed->cur_buffer, wp->dot_line), wp->dot_off);
}

void undo_push_at(int type, long count, const unsigned char* data, int32_t line, int32_t off) {
    if (!undo_recording()) return;
    Buffer* bp = ed->cur_buffer;
    UndoRecord* top = bp->undo_list;
    if (type == UNDO_CMND && top && top->undo_type == UNDO_CMND) return;  // no empty groups
    if (count < 0 || count > INT32_MAX || (type == UNDO_DSTR && count > 0 && !data)) {
        undo_free_all(bp);  // cannot be stored: older history would replay wrongly
        return;
    }
    // Typing continues a record only where its insertion ended.
    if (type == UNDO_INSC && top && top->undo_type == UNDO_INSC && top->undo_line == line &&
        int64_t{top->undo_off} + top->undo_span == off && int64_t{top->undo_span} + count <= INT32_MAX) {
        top->undo_span += static_cast<int32_t>(count);
        return;
    }
    size_t extra = type == UNDO_DSTR ? static_cast<size_t>(count) + 1 : undo_stores_char(type) ? 2 : 0;
    auto* r = static_cast<UndoRecord*>(mem_plain_alloc(sizeof(UndoRecord) + extra));
    if (!r) {
        // a hole in the history would make older records replay at wrong places
        undo_free_all(bp);
        return;
    }
    r->undo_type = type;
    r->undo_line = line;
    r->undo_off = off;
    r->undo_span = static_cast<int32_t>(count);
    r->undo_data = nullptr;
    if (extra) {
        r->undo_data = reinterpret_cast<unsigned char*>(r + 1);
        if (type == UNDO_DSTR) {
            if (count) std::memcpy(r->undo_data, data, static_cast<size_t>(count));
            r->undo_data[count] = 0;
        } else {
            r->undo_data[0] = data ? data[0] : 0;
            r->undo_data[1] = 0;
        }
    }
    r->undo_next = top;
    bp->undo_list = r;
    ++bp->undo_count;
}

int undo_one() {
    if (!ed->set.undoflag) return FALSE;
    Buffer* bp = ed->cur_buffer;
    UndoRecord* r = bp->undo_list;
    if (!r) return FALSE;
    // Unlinked first: memory shortage during the replay may shed history.
    bp->undo_list = r->undo_next;
    --bp->undo_count;
    bool was_replaying = ed->undo.undo_replaying;
    ed->undo.undo_replaying = true;
    move_dot_to(r->undo_line, r->undo_off);
    int s = replay(r);
    ed->undo.undo_replaying = was_replaying;
    mem_free(r);
    return s;
}

void undo_free_all(Buffer* bp) {
    while (UndoRecord* r = bp->undo_list) {
        bp->undo_list = r->undo_next;
        mem_free(r);
    }
    bp->undo_count = 0;
}

bool undo_free_oldest(Buffer* bp) {
    UndoRecord** pp = &bp->undo_list;
    if (!*pp) return false;
    while ((*pp)->undo_next) pp = &(*pp)->undo_next;
    mem_free(*pp);
    *pp = nullptr;
    --bp->undo_count;
    return true;
}

void undo_set_flag(int on) {
    if ((on != 0) != (ed->set.undoflag != 0)) free_every_history();
    ed->set.undoflag = on != 0 ? TRUE : FALSE;
}
