// The commands on the change history: undo, redo and delete-undos.
#include "core/commands.h"
#include "core/editor.h"
#include "core/report.h"
#include "text/undo.h"

int undo(int f, int n) {
    if (!ed->set.undoflag) return FALSE;
    Buffer* bp = ed->cur_buffer;
    if (bp->modes & VIEW) return refuse_in_view();
    int count = f ? n : 1;
    if (count <= 0) return FALSE;
    if (!bp->undo_list) return TRUE;
    ed->undo.redo_lost = false;
    int s = TRUE;
    for (;;) {
        // Redo brings back the dot and the marks as they are now.
        redo_push_positions();
        UndoRecord* mark = bp->redo_list;
        do s = undo_one();
        while (s == TRUE && bp->undo_list && !undo_ends_step(bp->undo_list));
        // a step that changed nothing leaves nothing to redo
        if (!ed->undo.redo_lost && mark && bp->redo_list == mark) redo_drop_newest(bp);
        // a step redo brought back ends where the undo before it ended
        if (s == TRUE) undo_restore_positions(bp->undo_list);
        if (s == TRUE && bp->undo_list && count >= 2) {
            --count;
            continue;
        }
        break;
    }
    ed->undo.redo_lost = false;
    return s;
}

int redo(int f, int n) {
    if (!ed->set.undoflag) return FALSE;
    Buffer* bp = ed->cur_buffer;
    if (bp->modes & VIEW) return refuse_in_view();
    int count = f ? n : 1;
    if (count <= 0) return FALSE;
    while (count-- > 0 && bp->redo_list) {
        // the step comes back as one step of its own, and undoing it
        // again leaves the dot and marks as they are now
        undo_push_positions();
        int s = TRUE;
        while (UndoRecord* r = bp->redo_list) {
            if (r->undo_type == UNDO_CMND) {
                undo_restore_positions(r);
                redo_drop_newest(bp);
                break;
            }
            s = redo_one();
            if (s != TRUE) return s;
        }
    }
    return TRUE;
}

int delete_undos(int, int) {
    undo_free_all(ed->cur_buffer);
    return TRUE;
}
