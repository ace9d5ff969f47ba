// STUB: replaced by the line primitives.
#include "text/line.h"
#include <cstring>
#include "core/editor.h"
#include "text/mem.h"
TextLine* line_alloc(int n) {
    auto* lp = static_cast<TextLine*>(mem_get(sizeof(TextLine) + (n > 0 ? n : 0)));
    if (!lp) return nullptr;
    lp->alloc_len = lp->used_len = n;
    lp->succ = lp->pred = lp;
    return lp;
}
void line_free(TextLine* lp) {
    lp->pred->succ = lp->succ;
    lp->succ->pred = lp->pred;
    mem_free(lp);
}
void line_mark_changed(int) {}
int line_insert(int, int) { return FALSE; }
int line_insert_str(const char*) { return FALSE; }
int line_split() { return FALSE; }
int line_overwrite(int) { return FALSE; }
int line_overwrite_str(const char*) { return FALSE; }
int line_delete(long, bool) { return FALSE; }
int line_join() { return FALSE; }
int line_append_bytes(Buffer* bp, const unsigned char* text, int len) {
    TextLine* lp = line_alloc(len);
    if (!lp) return FALSE;
    std::memcpy(lp->text(), text, len);
    lp->succ = bp->header;
    lp->pred = bp->header->pred;
    lp->pred->succ = lp;
    bp->header->pred = lp;
    if (bp->saved_dot_line == bp->header) bp->saved_dot_line = lp;
    return TRUE;
}
int line_append(Buffer* bp, const char* text) {
    return line_append_bytes(bp, reinterpret_cast<const unsigned char*>(text), (int)std::strlen(text));
}
int line_replace(const char*) { return FALSE; }
