// kill-to-end-of-line: kills to the end of the line, or over whole lines.
#include "core/commands.h"
#include "core/editor.h"
#include "display/keyread.h"
#include "core/report.h"
#include "text/killring.h"
#include "text/line.h"
#include "text/undo.h"

int kill_to_end_of_line(int f, int n) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    kill_begin();
    undo_push(UNDO_CPOS, 0, nullptr);

    const Window* wp = ed->cur_window;
    const TextLine* hp = ed->cur_buffer->header;
    const TextLine* lp = wp->dot_line;
    // Counted from the dot, a line end as one character; long, since it may
    // span many lines.
    long amount;
    if (!f) {
        amount = wp->dot_off < lp->used_len ? lp->used_len - wp->dot_off : 1;
    } else if (n == 0) {
        amount = -(long)wp->dot_off;
    } else if (n > 0) {
        if (lp == hp) return FALSE;
        amount = (long)(lp->used_len - wp->dot_off) + 1;
        for (int i = 1; i < n; ++i) {
            lp = lp->succ();
            if (lp == hp) return FALSE;
            amount += (long)lp->used_len + 1;
        }
    } else {
        amount = -(long)wp->dot_off;
        for (long i = 0; i < -(long)n; ++i) {
            lp = lp->pred();
            if (lp == hp) return FALSE;
            amount -= (long)lp->used_len + 1;
        }
    }
    return line_delete(amount, true);
}
