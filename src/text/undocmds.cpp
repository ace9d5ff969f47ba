// The commands on the undo history: undo and delete-undos.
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
    for (;;) {
        int s = undo_one();
        if (s == TRUE && bp->undo_list && bp->undo_list->undo_type != UNDO_CMND) continue;
        if (s == TRUE && bp->undo_list && count >= 2) {
            --count;
            continue;
        }
        return s;
    }
}

int delete_undos(int, int) {
    undo_free_all(ed->cur_buffer);
    return TRUE;
}
