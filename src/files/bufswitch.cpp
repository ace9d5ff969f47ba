// Selecting a buffer into the current window: its position comes from
// another window or from the buffer, and its file is read the first time.
#include "files/bufswitch.h"

#include "core/editor.h"
#include "files/diskstate.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "text/buffer.h"

int buffer_switch(Buffer* bp) {
    run_hook(HOOK_EXB, FALSE, 1);

    Window* wp = ed->cur_window;
    Buffer* old = wp->buffer;
    if (old && --old->window_count == 0) old->saved = wp->positions();

    ++ed->use_counter;
    ed->cur_buffer = bp;
    bp->last_used = ed->use_counter;

    wp->buffer = bp;
    wp->top_line = bp->header;
    wp->win_flags |= W_REFRAME | W_FULL | W_MODELINE;

    if (bp->window_count++ > 0) {
        // shown elsewhere: take that window's position (a later screen wins)
        for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next)
            for (Window* w = sp->first_window; w; w = w->win_next)
                if (w != wp && w->buffer == bp) {
                    wp->positions() = w->positions();
                    break;
                }
    } else {
        wp->positions() = bp->saved;
    }

    if (bp->is_active != 1) {
        // Its file is read on first selection (the status is only shown),
        // once the window shows it: the read hook edits at the window's dot.
        bp->is_active = 1;
        file_read_into(bp, bp->file_name, !(bp->modes & VIEW));
        bp->saved.dot_line = bp->header->succ();
        bp->saved.dot_off = 0;
        if (!journal_offer_recovery(bp)) show_recovery_hint(bp->file_name);
    } else {
        warn_if_changed_on_disk(bp);
    }

    run_hook(HOOK_BUF, FALSE, 1);
    return TRUE;
}
