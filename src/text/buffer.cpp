// The buffer list: finding, creating, clearing and deleting buffers, and
// the list buffers that the listing commands fill.
#include "text/buffer.h"

#include <cstring>

#include "core/bindings.h"
#include "core/changes.h"
#include "core/editor.h"
#include "text/charindex.h"
#include "core/report.h"
#include "text/line.h"
#include "text/mem.h"
#include "text/region.h"
#include "text/undo.h"

// Keeps the editor's buffers in one singly linked list headed at ed->buffer_list and sorted by
// name in strcmp order. A buffer's text is a ring of lines closed by a header line, so an empty
// buffer is a header linked to itself. Clearing empties that ring but keeps the record and its
// header, while deletion first cuts outside references and the list link, then frees the record.
// The list-buffer helpers build on finding and clearing.
Buffer* buffer_find(const char* name, bool create, int flags) {
    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next)
        if (std::strcmp(bp->buf_name, name) == 0) return bp;
    if (!create) return nullptr;
    size_t len = std::strlen(name);
    // The copy below takes len + 1 bytes, so a name of NBUFN - 1 characters is the longest
    // accepted.
    if (len >= NBUFN) return nullptr;
    auto* bp = static_cast<Buffer*>(mem_get(sizeof(Buffer)));
    if (!bp) return nullptr;
    std::memset(bp, 0, sizeof(Buffer));
    TextLine* hp = line_alloc(0);
    if (!hp) {
        mem_free(bp);
        return nullptr;
    }
    hp->set_succ(hp);
    hp->set_pred(hp);
    bp->header = hp;
    char_index_note_change();  // a new buffer may take a freed one's place

    // pp points at the link to change, so inserting at the head needs no special case. With "a"
    // and "c" listed, "b" stops at the link inside "a" and goes between them.
    Buffer** pp = &ed->buffer_list;
    while (*pp && std::strcmp((*pp)->buf_name, name) <= 0) pp = &(*pp)->buf_next;
    bp->buf_next = *pp;
    *pp = bp;

    bp->last_used = ed->use_counter;
    bp->is_active = 1;
    bp->saved.dot_line = hp;
    bp->buf_flags = flags;
    bp->modes = ed->global_modes;
    std::memcpy(bp->buf_name, name, len + 1);
    bp->param_count = -1;
    return bp;
}

int buffer_clear(Buffer* bp) {
    // a running procedure reads these lines
    if (bp->exec_count > 0) {
        msg_write("%%Can not clear an executing buffer");
        return FALSE;
    }
    if (buffer_is_modified(bp)) {
        int s = yes_no("Discard changes");
        // Any answer but TRUE goes back to the caller as it is, with nothing yet changed.
        if (s != TRUE) return s;
    }
    bp->buf_flags &= ~B_CHANGED;
    TextLine* hp = bp->header;
    line_free_all(bp);
    // All text goes, the lines hidden by narrowing too: they would come back
    // around the next text on widening.
    free_cut_lines(bp);
    bp->buf_flags &= ~B_NARROWED;
    lnum_forget(bp);
    bp->line_count = 0;
    bp->saved = Positions{};
    // The saved dot may have stood on a freed line; the header is the one line left to hold it.
    bp->saved.dot_line = hp;
    undo_free_all(bp);
    note_emptied(bp);
    return TRUE;
}

// Frees the records of bp that nothing else refers to any more.
static void free_buffer_record(Buffer* bp) {
    while (ParamNode* p = bp->param_list) {
        bp->param_list = p->next;
        mem_free(p);
    }
    bp->param_count = -1;
    undo_free_all(bp);
    char_index_note_change();
    lnum_free(bp);
    TextLine* hp = bp->header;
    // The header marks where the chain ends, so it is freed after the lines, once it is a ring of
    // its own again.
    linepool_free_chain(hp->succ(), hp);
    hp->set_succ(hp);
    hp->set_pred(hp);
    free_cut_lines(bp);
    mem_free(hp);
    // Runs while bp is still allocated, but its lines and undo records are already gone.
    if (ed->hooks.buffer_freed) ed->hooks.buffer_freed(bp);
    mem_free(bp);
}

int buffer_delete(Buffer* bp) {
    if (bp->window_count > 0 || bp == ed->cur_buffer) {
        msg_write("%s", "Buffer is being displayed");
        return FALSE;
    }
    if (bp->exec_count > 0) {
        msg_write("%%Can not kill an executing buffer");
        return FALSE;
    }
    // asked before anything is given up: a kept buffer stays whole
    if (buffer_is_modified(bp)) {
        int s = yes_no("Discard changes");
        if (s != TRUE) return s;
    }
    unbind_procedure(bp);
    // A hook left bound to bp would point to freed memory.
    for (KeyBinding& h : ed->loop.hooks)
        if (h.kind == BIND_PROCEDURE && h.proc == bp) {
            h.kind = BIND_NONE;
            h.fn = nullptr;
            h.proc = nullptr;
        }
    for (Buffer** pp = &ed->buffer_list; *pp; pp = &(*pp)->buf_next)
        if (*pp == bp) {
            *pp = bp->buf_next;
            break;
        }
    free_buffer_record(bp);
    return TRUE;
}

Buffer* next_visible_buffer() {
    Buffer* cur = ed->cur_buffer;
    Buffer* start = cur ? cur->buf_next : ed->buffer_list;
    for (Buffer* bp = start; bp; bp = bp->buf_next)
        if (!(bp->buf_flags & B_INVISIBLE)) return bp;
    // Wraps round to the buffers before the current one: with A, B, C listed and B current, C is
    // tried first, then A.
    for (Buffer* bp = ed->buffer_list; bp && bp != cur; bp = bp->buf_next)
        if (!(bp->buf_flags & B_INVISIBLE)) return bp;
    return nullptr;
}

Buffer* prepare_list_buffer(const char* name) {
    Buffer* bp = buffer_find(name, true, B_INVISIBLE);
    if (!bp) return nullptr;
    if (buffer_clear(bp) != TRUE) return nullptr;
    return bp;
}

Buffer* reset_list_buffer(const char* name, int* status) {
    *status = FALSE;
    Buffer* lb = buffer_find(name, true, B_INVISIBLE);
    if (!lb) return nullptr;
    // Cleared first so that old listing text does not count as a change to ask about.
    lb->buf_flags &= ~B_CHANGED;
    *status = buffer_clear(lb);
    if (*status != TRUE) return nullptr;
    lb->file_name[0] = 0;
    return lb;
}

void buffer_free_all() {
    while (Buffer* bp = ed->buffer_list) {
        // The head moves on before the record is freed, since buf_next goes with it.
        ed->buffer_list = bp->buf_next;
        free_buffer_record(bp);
    }
    ed->files.line_ends.clear();
}
