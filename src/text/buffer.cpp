// STUB: buffer_find and freeing; the rest of the buffer list comes later.
#include "text/buffer.h"
#include <cstring>
#include "core/editor.h"
#include "text/line.h"
#include "text/mem.h"
#include "text/undo.h"

Buffer* buffer_find(const char* name, bool create, int flags) {
    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next)
        if (std::strcmp(bp->buf_name, name) == 0) return bp;
    if (!create) return nullptr;
    if (std::strlen(name) >= NBUFN) return nullptr;
    auto* bp = static_cast<Buffer*>(mem_get(sizeof(Buffer)));
    if (!bp) return nullptr;
    std::memset(bp, 0, sizeof(Buffer));
    TextLine* hp = line_alloc(0);
    if (!hp) { mem_free(bp); return nullptr; }
    hp->succ = hp->pred = hp;
    bp->header = hp;
    Buffer** pp = &ed->buffer_list;
    while (*pp && std::strcmp((*pp)->buf_name, name) < 0) pp = &(*pp)->buf_next;
    bp->buf_next = *pp;
    *pp = bp;
    bp->last_used = ed->use_counter;
    bp->is_active = 1;
    bp->saved_dot_line = hp;
    bp->buf_flags = flags;
    bp->modes = ed->global_modes;
    std::strcpy(bp->buf_name, name);
    bp->param_count = -1;
    return bp;
}
int buffer_switch(Buffer*) { return FALSE; }
int buffer_clear(Buffer*) { return FALSE; }
int buffer_delete(Buffer*) { return FALSE; }
Buffer* next_visible_buffer() { return nullptr; }
Buffer* prepare_list_buffer(const char*) { return nullptr; }
void buffer_free_all() {
    while (Buffer* bp = ed->buffer_list) {
        ed->buffer_list = bp->buf_next;
        undo_free_all(bp);
        TextLine* hp = bp->header;
        while (hp->succ != hp) line_free(hp->succ);
        mem_free(hp);
        while (ParamNode* p = bp->param_list) { bp->param_list = p->next; mem_free(p); }
        mem_free(bp);
    }
}
