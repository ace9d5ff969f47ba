// The text primitives tell of each change through the editor's change hooks
// (ChangeHooks in core/editor.h); a hook not set hears nothing.
#pragma once

#include "core/editor.h"

inline void note_inserted(Buffer* bp, TextLine* lp, int32_t off, const unsigned char* s, int32_t n) {
    if (ed->hooks.changes.inserted) ed->hooks.changes.inserted(bp, lp, off, s, n);
}
inline void note_split(Buffer* bp, TextLine* lp, int32_t off) {
    if (ed->hooks.changes.split) ed->hooks.changes.split(bp, lp, off);
}
inline void note_deleted(Buffer* bp, TextLine* lp, int32_t off, int32_t n) {
    if (ed->hooks.changes.deleted) ed->hooks.changes.deleted(bp, lp, off, n);
}
inline void note_joined(Buffer* bp, TextLine* lp) {
    if (ed->hooks.changes.joined) ed->hooks.changes.joined(bp, lp);
}
inline void note_new_line(Buffer* bp, TextLine* before, const unsigned char* s, int32_t n) {
    if (ed->hooks.changes.new_line) ed->hooks.changes.new_line(bp, before, s, n);
}
// n bytes at (line, off) changed in place, the line keeping its length:
// told as those bytes taken out and the new ones put in.
inline void note_replaced(Buffer* bp, TextLine* lp, int32_t off, int32_t n) {
    note_deleted(bp, lp, off, n);
    note_inserted(bp, lp, off, lp->text() + off, n);
}
inline void note_line_dropped(Buffer* bp, TextLine* lp) {
    if (ed->hooks.changes.line_dropped) ed->hooks.changes.line_dropped(bp, lp);
}
inline void note_narrowed(Buffer* bp) {
    if (ed->hooks.changes.narrowed) ed->hooks.changes.narrowed(bp);
}
inline void note_widened(Buffer* bp) {
    if (ed->hooks.changes.widened) ed->hooks.changes.widened(bp);
}
inline void note_emptied(Buffer* bp) {
    if (ed->hooks.changes.emptied) ed->hooks.changes.emptied(bp);
}
inline void note_commands_done() {
    if (ed->hooks.changes.commands_done) ed->hooks.changes.commands_done();
}
