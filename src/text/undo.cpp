// STUB: replaced by the undo store.
#include "text/undo.h"
#include "core/editor.h"
void undo_push(int, long, const unsigned char*) {}
int undo_one() { return FALSE; }
void undo_free_all(Buffer* bp) { bp->undo_list = nullptr; bp->undo_count = 0; }
int32_t line_number(Buffer* bp, TextLine* lp) {
    int32_t n = 1;
    for (TextLine* p = bp->header->succ; p != lp && p != bp->header; p = p->succ) ++n;
    return n;
}
