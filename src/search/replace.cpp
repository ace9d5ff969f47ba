// replace-string and query-replace-string, and the replacement step.
//
// Without asking, matches that lie inside one line are replaced a line at
// a time: the new text of the line is gathered while the scan goes on over
// the old text (the text after the scan position is the same either way,
// and such patterns look at nothing before it), and the line is rewritten
// once, so that a line with many matches costs time linear in its length.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "commands/motion.h"
#include "core/commands.h"
#include "core/editor.h"
#include "display/keyread.h"
#include "core/report.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "search/pattern.h"
#include "search/scan.h"
#include "search/search.h"
#include "terminal/terminal.h"
#include "text/line.h"
#include "text/mem.h"
#include "text/undo.h"

namespace {

const char BREAK = '\r';

const char HELP[] = "(Y)es, (N)o, (!)Do rest, (U)ndo last, (^G)Abort, (.)Abort back, (?)Help: ";

// The replacement of the current match.
void replacement_of_match(bool use_elements, const char* plain, std::string& out) {
    out.clear();
    SearchState& s = ed->search;
    if (!use_elements || !(ed->cur_buffer->modes & MAGIC)) {
        out = plain;
        return;
    }
    for (int i = 0; i < NPAT && s.replace_list[i].kind != RE_END; ++i) {
        const ReplaceElement& e = s.replace_list[i];
        if (e.kind == RE_STRING) out += e.str;
        else if (e.kind == RE_MATCH) out += match_text();
        else if (e.kind == RE_GROUP) out += group_text(e.value);
    }
}

// True when count characters from the dot take in the buffer's last line end.
bool reaches_buffer_end(int64_t count) {
    Window* wp = ed->cur_window;
    TextLine* hp = ed->cur_buffer->header;
    TextLine* lp = wp->dot_line;
    int64_t off = wp->dot_off;
    while (lp != hp) {
        int64_t avail = lp->used_len - off;
        if (count <= avail) return false;
        count -= avail + 1;
        lp = lp->succ();
        off = 0;
    }
    return true;
}

// The replacement step. drop_break: the text replaced took in the
// buffer's last line end, which cannot go; a line break ending the new text
// stands for it, so that no line appears that the text did not have.
int replace_at_dot(int64_t count, const std::string& with, bool drop_break, int64_t* inserted) {
    *inserted = 0;
    if (count > 0) {
        int st = line_delete(count > LONG_MAX ? LONG_MAX : (long)count, false);
        if (st != TRUE) {
            msg_write("%%ERROR while deleting");
            return st;
        }
    }
    size_t len = with.size();
    if (drop_break && len > 0 && with[len - 1] == BREAK) --len;
    if (len > (size_t)INT_MAX) return FALSE;
    long done = 0;
    int st = line_insert_bytes(reinterpret_cast<const unsigned char*>(with.data()), (int)len, &done);
    *inserted = done;
    return st;
}

// Pieces of one line replaced without asking, not yet written back.
struct Pending {
    TextLine* line = nullptr;
    std::vector<LineEdit> edits;
    std::string text;

    bool empty() const { return line == nullptr; }

    void add(TextLine* lp, int32_t start, int32_t end, const std::string& with) {
        if (!line) {
            line = lp;
            edits.clear();
            text.clear();
        } else {
            int32_t from = edits.back().end;
            text.append(reinterpret_cast<const char*>(lp->text()) + from, (size_t)(start - from));
        }
        text += with;
        edits.push_back({start, end, (int32_t)with.size()});
    }

    int flush() {
        if (!line) return TRUE;
        int st = line_replace_pieces(line, edits.data(), (int)edits.size(),
                                     reinterpret_cast<const unsigned char*>(text.data()), (int64_t)text.size());
        line = nullptr;
        edits.clear();
        text.clear();
        return st;
    }
};

// Reads one answer straight from the terminal (no keyboard macro), a
// control key as its control byte; a terminal gone answers the abort key.
int raw_answer() {
    int v = read_terminal_key();
    if ((v & ~0xFF) == CTRL && (v & 0xFF) != ' ') return (v & 0xFF) ^ 0x40;
    return v;
}

void ask(const std::string& with_elements) {
    SearchState& s = ed->search;
    // each text gives way to what follows it, so that a cut mark and the
    // question's end ("'?") stay on the drawn columns (the last is empty)
    int limit = ed->term->cols - 4;
    if (limit > 120) limit = 120;
    int match_limit = limit - 9;   // "' with '" and one column of the replacement
    msg_write("%s", "Replace '");
    int col = show_limited(match_text(), 9, match_limit < 64 ? match_limit : 64);
    for (const char* p = "' with '"; *p; ++p, ++col) msg_out((unsigned char)*p);
    if ((ed->cur_buffer->modes & MAGIC) && s.replace_is_magic)
        col = show_limited(with_elements.c_str(), col, limit);
    else
        col = show_limited(s.replace_pattern, col, limit);
    for (const char* p = "'? "; *p; ++p) msg_out((unsigned char)*p);
    ed->term->flush();
}

enum class Answer { replace, last, all, skip, undo, abort_back, abort };

Answer get_answer(const std::string& with_elements, bool can_undo) {
    ask(with_elements);
    for (;;) {
        if (ed->set.posflag) mark_all_modelines();
        update_display(true);
        int c = raw_answer();
        msg_erase();
        switch (c) {
        case 'y': case 'Y': case ' ': return Answer::replace;
        case 'l': case 'L': return Answer::last;
        case '!': return Answer::all;
        case 'n': case 'N': return Answer::skip;
        case '.': return Answer::abort_back;
        case 7: return Answer::abort;
        case 'u': case 'U':
            if (can_undo) return Answer::undo;
            ed->term->beep();
            ask(with_elements);
            continue;
        case '?':
            msg_write("%s", HELP);
            continue;
        default:
            if (c == (ed->loop.abort_key & 0xFF) && (ed->loop.abort_key & CTRL) && c < 0x20) return Answer::abort;
            ed->term->beep();
            msg_write("%s", HELP);
            continue;
        }
    }
}

// The start of the command, kept valid while the text around it changes:
// a replacement on its line puts it at the start of that line.
struct StartPos {
    TextLine* line;
    int32_t off;
    TextLine* before = nullptr;

    void note() {
        Window* wp = ed->cur_window;
        before = wp->dot_line == line ? line->pred() : nullptr;
    }
    void repair() {
        if (!before) return;
        line = before->succ();
        off = 0;
        before = nullptr;
    }
};

// What the last asked replacement took away, for 'u'.
struct LastReplacement {
    bool valid = false;
    TextLine* line = nullptr;   // the dot after the new text
    int32_t off = 0;
    int64_t inserted = 0;
    int64_t match_len = 0;
    bool took_buffer_end = false;
};

// One start of the clock for all the scans of a replace, so that a long
// replace-all stops at the abort key too.
struct HeldClock {
    HeldClock() {
        ed->search.clock_start_ns = search_clock_ns();
        ed->search.clock_held = true;
    }
    ~HeldClock() { ed->search.clock_held = false; }
    HeldClock(const HeldClock&) = delete;
    HeldClock& operator=(const HeldClock&) = delete;
};

// Ends an asked replace at the abort answers, at the start of the command
// when back.
int abort_replace(bool back, const StartPos& start) {
    if (back) {
        Window* wp = ed->cur_window;
        wp->dot_line = start.line;
        wp->dot_off = start.off;
        wp->win_flags |= W_MOVED;
    }
    msg_write("%s", "Aborted!");
    return FALSE;
}

// Puts back what the last asked replacement took away, and leaves its
// match as the current one with the dot at its start.
int undo_last_replacement(const LastReplacement& last, StartPos& start) {
    SearchState& s = ed->search;
    Window* wp = ed->cur_window;
    wp->dot_line = last.line;
    wp->dot_off = last.off;
    backward_bytes(last.inserted > LONG_MAX ? LONG_MAX : (long)last.inserted);
    start.note();
    int64_t ins;
    int st = replace_at_dot(last.inserted, s.undo_text ? s.undo_text : "", last.took_buffer_end, &ins);
    start.repair();
    if (st != TRUE) return st;
    backward_bytes(last.match_len > LONG_MAX ? LONG_MAX : (long)last.match_len);
    s.match_line = wp->dot_line;
    s.match_off = wp->dot_off;
    s.match_len = last.match_len;
    return TRUE;
}

// Keeps the text of a match just replaced (still the current match's) and
// where its replacement ends, for 'u'; false, with a message, when out of
// memory.
bool keep_for_undo(int64_t len, int64_t inserted, bool took_end, LastReplacement& last) {
    SearchState& s = ed->search;
    Window* wp = ed->cur_window;
    char* copy = static_cast<char*>(mem_resize(s.undo_text, (size_t)len + 1));
    if (!copy) {
        msg_write("%%Out of memory");
        return false;
    }
    s.undo_text = copy;
    std::memcpy(copy, match_text(), (size_t)len + 1);
    last = {true, wp->dot_line, wp->dot_off, inserted, len, took_end};
    return true;
}

int replaces(bool query, int f, int n) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    if (f && n < 0) return FALSE;
    SearchState& s = ed->search;
    int st = read_pattern(query ? "Query replace " : "Replace ", s.search_pattern, true);
    if (st != TRUE) return st;
    st = read_pattern("with ", s.replace_pattern, false);
    if (st == ABORTED) return st;

    Window* wp = ed->cur_window;
    HeldClock clock;
    size_t plen = std::strlen(s.search_pattern);
    bool ends_with_break = plen > 0 && s.search_pattern[plen - 1] == BREAK;
    StartPos start{wp->dot_line, wp->dot_off};
    long replaced = 0, found = 0;
    bool last_on_last_line = false;
    bool asking = query;
    LastReplacement last;
    Pending pending;
    std::string with;

    for (;;) {
        if (f && found >= n) break;
        if (ends_with_break && last_on_last_line) break;
        if (asking) undo_boundary();
        const PatternElement* list = search_list(false);
        st = scan(list, false, false, 1);
        if (st != TRUE) break;
        TextLine* hp = ed->cur_buffer->header;
        int64_t len = s.match_len;
        replacement_of_match(s.replace_is_magic, s.replace_pattern, with);
        bool batch = !asking && len > 0 && list_looks_only_ahead(list) &&
                     !std::memchr(match_text(), BREAK, (size_t)len) &&
                     !std::memchr(with.data(), BREAK, with.size());
        if (!pending.empty() && (!batch || wp->dot_line != pending.line)) {
            bool same_line = wp->dot_line == pending.line;
            if ((st = pending.flush()) != TRUE) return st;
            // the dot moved with the rewrite: find this match again
            if (same_line) continue;
        }
        last_on_last_line = wp->dot_line->succ() == hp;
        ++found;
        if (batch) {
            pending.add(wp->dot_line, wp->dot_off, wp->dot_off + (int32_t)len, with);
            wp->dot_off += (int32_t)len;
            ++replaced;
            continue;
        }

        Answer a = Answer::replace;
        if (asking) {
            a = get_answer(with, last.valid);
            s.clock_start_ns = search_clock_ns();   // the time asking is no search time
            if (a == Answer::abort_back || a == Answer::abort) return abort_replace(a == Answer::abort_back, start);
            if (a == Answer::skip) {
                forward_character(FALSE, 1);
                continue;
            }
            if (a == Answer::undo) {
                if ((st = undo_last_replacement(last, start)) != TRUE) return st;
                --replaced;
                // neither the match undone nor the one asked about is found yet
                found = found >= 2 ? found - 2 : 0;
                last.valid = false;
                continue;
            }
            if (a == Answer::all) asking = false;
        }

        start.note();
        bool took_end = reaches_buffer_end(len);
        int64_t ins;
        st = replace_at_dot(len, with, took_end, &ins);
        start.repair();
        if (st != TRUE) return st;
        ++replaced;
        if (!asking && len == 0) {
            msg_write("%s", "Empty string replaced, stopping.");
            return FALSE;
        }
        if (asking) {
            if (a == Answer::last) break;
            if (!keep_for_undo(len, ins, took_end, last)) return ABORTED;
        }
    }
    int fs = pending.flush();
    if (st == ABORTED) return ABORTED;
    if (fs != TRUE) return fs;
    msg_write("%D substitutions", replaced);
    return TRUE;
}

}  // namespace

int replace_text(int64_t count, const char* text, bool use_elements, int64_t* inserted) {
    std::string with;
    replacement_of_match(use_elements, text ? text : "", with);
    int64_t ins = 0;
    int st = replace_at_dot(count, with, reaches_buffer_end(count), &ins);
    if (inserted) *inserted = ins;
    return st;
}

int replace_string(int f, int n) { return replaces(false, f, n); }

int query_replace_string(int f, int n) { return replaces(true, f, n); }
