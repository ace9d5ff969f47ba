/*
 * Polled shutdown: end_if_requested asks the terminal whether to stop and, if so, enters
 * emergency_end, which never returns. That path flushes journals, saves buffers, and only then
 * drops scratch files and locks.
 */
#include "app/emergency.h"

#include <cstdio>
#include <cstdlib>

#include "core/editor.h"
#include "files/lock.h"
#include "files/emergency_save.h"
#include "files/journal.h"
#include "system/scratch.h"
#include "terminal/terminal.h"

namespace {

// The line list is circular around header, so a header that succeeds itself means no lines;
// cut_above or cut_below still counts as text.
bool has_text(const Buffer* bp) {
    return bp->header->succ() != bp->header || bp->cut_above || bp->cut_below;
}

}  // namespace

std::vector<std::string> emergency_save_all() {
    std::vector<std::string> report;
    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next) {
        if (!buffer_is_modified(bp) || !has_text(bp)) continue;
        std::string where, why;
        std::string who = std::string("ormle: the unsaved text of ") + bp->buf_name;
        std::string journal = journal_path_of(bp);
        std::string also = journal.empty() ? "" : " (its journal is " + journal + ")";
        if (emergency_save_buffer(bp, &where, &why) == TRUE)
            report.push_back(who + " is in " + where + also);
        else
            report.push_back(who + " was not saved: " + why + also);
    }
    return report;
}

void emergency_end(int status) {
    Terminal* t = ed->term;
    // a second signal from here on ends the program at once
    t->saving_before_end(true);
    // the journals first: they are short and whole at once
    journal_flush_for_end();
    // The report is held until the terminal is closed, so its lines are not written to a screen
    // still in use.
    std::vector<std::string> report = emergency_save_all();
    remove_scratch_files();
    unlock_all_quietly();
    t->close();
    for (const std::string& line : report) std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::exit(status);
}

void end_if_requested() {
    Terminal* t = ed ? ed->term : nullptr;
    if (!t) return;
    // Zero means no request; signal 15 exits with 143, and a signal takes precedence over a
    // hangup.
    if (int sig = t->end_request()) emergency_end(128 + sig);
    if (t->hung_up()) emergency_end(1);
}
