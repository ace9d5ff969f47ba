// The yank commands and the kill ring's own: yank, yank-pop, cycle-ring and
// delete-kill-ring.
#include <climits>

#include "core/commands.h"
#include "core/editor.h"
#include "core/report.h"
#include "text/killring.h"
#include "text/line.h"
#include "text/mem.h"

int yank(int, int n) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    if (n < 0) return FALSE;
    KillState& k = ed->kill;
    // A yank that inserts nothing must not leave an older count behind for
    // yank-pop to delete.
    k.yanked_count = 0;
    if (!k.kill_head[k.kill_index]) return TRUE;

    // The kill goes in as one text, not a byte at a time: a line then grows
    // once per copy instead of once per 16 bytes, which would copy a long
    // killed line over and over.
    long len = kill_length(k.kill_index);
    auto* text = len <= INT_MAX ? static_cast<unsigned char*>(mem_get(static_cast<size_t>(len))) : nullptr;
    if (!text) {
        msg_write("%%Out of memory");
        return FALSE;
    }
    kill_copy(k.kill_index, text);

    Window* wp = ed->cur_window;
    TextLine* before = wp->dot_line->pred();
    int start_off = wp->dot_off;

    int status = TRUE;
    for (int rep = 0; rep < n && status == TRUE; ++rep) {
        long done = 0;
        status = line_insert_bytes(text, static_cast<int>(len), &done);
        k.yanked_count = done;   // counts only what is really in the text
        if (status == TRUE && rep + 1 < n && step_interrupted()) status = ABORTED;
    }
    mem_free(text);

    if (ed->set.yankflag) {
        TextLine* lp = before->succ();
        wp->dot_line = lp;
        wp->dot_off = start_off <= lp->used_len ? start_off : lp->used_len;
        wp->win_flags |= W_MOVED;
    }
    ed->cmd_flags |= C_YANK;
    return status;
}

// One step of cycle-ring: towards older kills (dir -1) or newer ones (+1),
// passing over empty buffers, never further than once round the ring.
static void cycle_step(int dir) {
    KillState& k = ed->kill;
    const int start = k.kill_index;
    do {
        k.kill_index = (k.kill_index + dir + NKILL) % NKILL;
    } while (!k.kill_head[k.kill_index] && k.kill_index != start);
}

int cycle_ring(int f, int n) {
    if (!f || n == 0) return TRUE;
    // A negative count steps the other way, towards newer kills.
    const int dir = n > 0 ? -1 : 1;
    long steps = n > 0 ? (long)n : -(long)n;
    // The first step lands on a buffer holding text if there is one; from
    // there the steps go round the k non-empty buffers, so a huge count is
    // reduced modulo k instead of being walked.
    cycle_step(dir);
    --steps;
    int k = 0;
    for (int i = 0; i < NKILL; ++i)
        if (ed->kill.kill_head[i]) ++k;
    if (k == 0) return TRUE;
    steps %= k;
    for (long s = 0; s < steps; ++s) cycle_step(dir);
    return TRUE;
}

int yank_pop(int f, int n) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    const bool after_yank = (ed->prev_cmd_flags & C_YANK) != 0;
    if (after_yank && !f)
        cycle_step(-1);
    else
        cycle_ring(f, n);
    if (after_yank && ed->kill.yanked_count > 0) {
        // $yankflag leaves the dot at the start of the previous yank, so
        // that text lies after the dot then.
        long count = ed->kill.yanked_count;
        int status = line_delete(ed->set.yankflag ? count : -count, false);
        if (status != TRUE) return status;
    }
    return yank(FALSE, 1);
}

int delete_kill_ring(int, int) {
    for (int i = 0; i < NKILL; ++i) kill_next();
    msg_write("%s", "[Kill ring cleared]");
    return TRUE;
}
