// The search commands and the reading of search and replacement strings.
#include "search/search.h"

#include <climits>
#include <cstring>

#include "core/commands.h"
#include "core/editor.h"
#include "core/report.h"
#include "display/message.h"
#include "search/pattern.h"
#include "search/scan.h"

namespace {

// -n for any int n, without overflow.
int negated(int n) { return n == INT_MIN ? INT_MAX : -n; }

// The count of a hunt that starts where the previous search left the dot
// at the match's far end: one more, so that match is not found again.
int count_after_search(int n) {
    // The flag is still set only when no new string was read in between: read_pattern clears it on
    // a fresh answer, and the count then stays n.
    if (!(ed->prev_cmd_flags & C_SEARCH)) return n;
    // A count of 0 is taken as 1 first, so the repeat asks for match 2, the one after the match at
    // the dot.
    if (n < 1) n = 1;
    return n == INT_MAX ? n : n + 1;
}

int hunt(int n, bool reverse) {
    SearchState& s = ed->search;
    if (!s.search_pattern[0]) {
        msg_write("%s", "No pattern set");
        return FALSE;
    }
    // A string read in a buffer without MAGIC was never compiled, so an empty forward list here
    // means it must be compiled before scan can use it.
    if ((ed->cur_buffer->modes & MAGIC) && s.forward_list[0].kind == PE_END && compile_pattern() != TRUE)
        return FALSE;
    bool at_end = !reverse;
    int count = n;
    if (!reverse && ed->set.searchpnt == 1) {
        at_end = false;
        count = count_after_search(n);
    } else if (reverse && ed->set.searchpnt == 2) {
        at_end = true;
        count = count_after_search(n);
    }
    int status = scan(search_list(reverse), reverse, at_end, count);
    if (status == FALSE) msg_write("%s", "Not found ");
    ed->cmd_flags |= C_SEARCH;
    return status;
}

}  // namespace

int read_pattern(const char* prompt, char* string, bool is_search) {
    char reply[NPAT];
    int status;
    if (ed->macro.executing_line) {
        status = take_argument("", reply, sizeof reply, ed->loop.search_term_key);
        // An empty macro argument then takes the same path as an empty typed answer and keeps the
        // old string.
        if (status == TRUE && !reply[0]) status = FALSE;
    } else {
        prompt_with_default(prompt, string, ed->loop.search_term_key);
        status = edit_reply(reply, sizeof reply, ed->loop.search_term_key);
    }
    if (status == TRUE) {
        // A new string has no earlier match at the dot to step over, so the hunt that follows must
        // not add one to its count.
        ed->prev_cmd_flags &= ~C_SEARCH;
        std::memcpy(string, reply, std::strlen(reply) + 1);
        if (is_search) build_skip_tables();
    } else if (status == FALSE && string[0]) {
        status = TRUE;
    }
    if (status != TRUE) return status;
    // A kept old string is compiled again too, since it may date from a buffer in the other mode.
    if (ed->cur_buffer->modes & MAGIC) return is_search ? compile_pattern() : compile_replacement();
    clear_pattern();
    clear_replacement();
    return TRUE;
}

int search_forward(int f, int n) {
    // The negated count is at least 1, so the two directions cannot call each other endlessly, and
    // the prompt appears once.
    if (n < 0) return search_reverse(f, negated(n));
    int status = read_pattern("Search ", ed->search.search_pattern, true);
    return status == TRUE ? hunt_forward(f, n) : status;
}

int search_reverse(int f, int n) {
    if (n < 0) return search_forward(f, negated(n));
    int status = read_pattern("Reverse search ", ed->search.search_pattern, true);
    return status == TRUE ? hunt_backward(f, n) : status;
}

int hunt_forward(int f, int n) {
    if (n < 0) return hunt_backward(f, negated(n));
    return hunt(n, false);
}

int hunt_backward(int f, int n) {
    if (n < 0) return hunt_forward(f, negated(n));
    return hunt(n, true);
}
