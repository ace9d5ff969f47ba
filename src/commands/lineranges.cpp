// Commands over a range of lines (the region's, or n from the dot): tabs to
// spaces, spaces to tabs, trailing blanks removed, indenting and undenting.
#include "commands/chars.h"

#include <climits>
#include <new>
#include <vector>

#include "core/commands.h"
#include "core/editor.h"
#include "display/interrupt.h"
#include "display/keyread.h"
#include "core/report.h"
#include "text/line.h"
#include "text/region.h"

namespace {

// Runs per_line on each line of the range, the dot on that line: with an
// argument n lines from the dot (up for n < 0), else the region's lines.
// FALSE without a mark (count_region_lines has said so).
int for_each_line(int f, int n, int (*per_line)()) {
    long lines;
    bool up = false;
    if (f) {
        up = n < 0;
        lines = up ? -(long)n : n;
    } else {
        if (!ed->cur_window->mark_line[0]) {
            count_region_lines();  // shows why there is no region
            return FALSE;
        }
        lines = count_region_lines();
    }
    for (long i = 0; i < lines; ++i) {
        int s = per_line();
        if (s != TRUE) return s;
        // past either end of the buffer there is nothing more to do
        if ((up ? previous_line(FALSE, 1) : next_line(FALSE, 1)) != TRUE) break;
    }
    return TRUE;
}

// The range's lines, then the common ending: no goal column left behind,
// the dot's line redrawn.
int run_range(int f, int n, int (*per_line)(), bool to_line_start) {
    bool no_mark = !f && !ed->cur_window->mark_line[0];
    int s = for_each_line(f, n, per_line);
    if (no_mark) return s;
    if (s == TRUE && to_line_start) ed->cur_window->dot_off = 0;
    ed->cmd_flags &= ~C_GOALCOL;
    line_mark_changed(W_LINE_EDIT);
    return s;
}

// The dot's line detabbed in one rewrite from its first tab to its last:
// each tab becomes the spaces up to the next stop, columns counting one
// per byte. Each tab is a piece of its own, so positions on the line move
// as if the tabs had been replaced one by one; the history gets one
// deletion and one insertion. A line without a tab is left alone. The dot
// ends at the end of the line.
int detab_line() {
    Window* wp = ed->cur_window;
    TextLine* lp = wp->dot_line;
    if (lp == ed->cur_buffer->header) return TRUE;
    const long tab = ed->set.hardtab;
    const unsigned char* in = lp->text();
    const int32_t n = lp->used_len;
    std::vector<LineEdit> pieces;
    std::vector<unsigned char> out;  // the new text from the first tab to the last
    int64_t grown = 0;               // bytes the tabs so far have added
    try {
        for (int32_t i = 0; i < n; ++i) {
            if (in[i] != '\t') continue;
            // the bytes since the tab before come along unchanged
            if (!pieces.empty()) out.insert(out.end(), in + pieces.back().end, in + i);
            const int64_t col = i + grown;
            const long k = tab - (long)(col % tab);
            if (col + k + (n - i - 1) > (int64_t)INT32_MAX - 16) {  // longer than a line can be
                msg_write("%%Out of memory");
                return FALSE;
            }
            pieces.push_back(LineEdit{i, i + 1, (int32_t)k});
            out.insert(out.end(), (size_t)k, ' ');
            grown += k - 1;
        }
    } catch (const std::bad_alloc&) {
        msg_write("%%Out of memory");
        return FALSE;
    }
    int s = TRUE;
    if (!pieces.empty())
        s = line_replace_pieces(lp, pieces.data(), (int)pieces.size(), out.data(), (int64_t)out.size());
    wp->dot_off = wp->dot_line->used_len;
    return s;
}

// The dot's line entabbed into out: each run of two or more blanks that
// reaches a tab stop before a further character becomes a tab, and a tab
// becomes its spaces first. Columns count one per byte once tabs are
// expanded, and a run at the end of the line is left as it is. A tab is
// taken whole, never space by space, so that a wide tab stop costs nothing;
// false (out unfinished) when the line would grow past what a line can be.
bool entabbed(const TextLine* lp, long tab, std::vector<unsigned char>& out) {
    out.clear();
    const unsigned char* in = lp->text();
    const int32_t n = lp->used_len;
    long i = 0;     // column
    long run = -1;  // column where the open run of blanks began
    for (int32_t at = 0; at < n; ++at) {
        if (run >= 0 && i == run + tab - run % tab) {
            long len = i - run;
            if (len >= 2) {
                out.resize(out.size() - (size_t)len);
                out.push_back('\t');
            }
            run = -1;
        }
        const unsigned char c = in[at];
        if (c != '\t') {
            if (c == ' ') {
                if (run < 0) run = i;
            } else {
                run = -1;
            }
            out.push_back(c);
            ++i;
            continue;
        }
        // the tab's blanks run to the next stop, where the run they close
        // becomes a tab (one blank stays a space) when more text follows
        const long stop = i + tab - i % tab;
        if (at + 1 == n) {
            if (out.size() + (size_t)(stop - i) > (size_t)INT32_MAX - 16) return false;
            out.insert(out.end(), (size_t)(stop - i), ' ');
            break;
        }
        const long start = run >= 0 ? run : i;
        out.resize(out.size() - (size_t)(i - start));
        out.push_back(stop - start >= 2 ? '\t' : ' ');
        i = stop;
        run = -1;
    }
    return out.size() <= (size_t)INT32_MAX - 16;
}

// The dot's line entabbed in one rewrite of the stretch that changes; a
// line that would come out the same is left alone. The dot ends at the
// end of the line.
int entab_line() {
    Window* wp = ed->cur_window;
    TextLine* lp = wp->dot_line;
    if (lp == ed->cur_buffer->header) return TRUE;
    std::vector<unsigned char> out;
    bool fits;
    try {
        fits = entabbed(lp, ed->set.hardtab, out);
    } catch (const std::bad_alloc&) {
        fits = false;
    }
    if (!fits) {  // longer than a line can be, or no memory to build it
        msg_write("%%Out of memory");
        return FALSE;
    }
    const unsigned char* old = lp->text();
    const int32_t n = lp->used_len;
    const int32_t m = (int32_t)out.size();
    int32_t a = 0;
    while (a < n && a < m && old[a] == out[a]) ++a;
    int s = TRUE;
    if (a < n || a < m) {
        int32_t b = n, e = m;  // the unchanged ends: old [b, n) is new [e, m)
        while (b > a && e > a && old[b - 1] == out[e - 1]) --b, --e;
        LineEdit piece{a, b, e - a};
        s = line_replace_pieces(lp, &piece, 1, out.data() + a, e - a);
    }
    wp->dot_off = wp->dot_line->used_len;
    return s;
}

int trim_line() {
    Window* wp = ed->cur_window;
    TextLine* lp = wp->dot_line;
    if (lp == ed->cur_buffer->header) return TRUE;
    const int keep = wp->dot_off;
    int end = lp->used_len;
    int k = end;
    while (k > keep && (lp->text()[k - 1] == ' ' || lp->text()[k - 1] == '\t')) --k;
    if (k == end) return TRUE;
    wp->dot_off = k;
    int s = line_delete(end - k, false);
    wp->dot_off = keep;
    return s;
}

}  // namespace

int detab_region(int f, int n) {
    if (in_view_mode()) return refuse_in_view();
    if (ed->set.hardtab <= 0) return FALSE;
    return run_range(f, n, detab_line, true);
}

int entab_region(int f, int n) {
    if (in_view_mode()) return refuse_in_view();
    if (ed->set.hardtab <= 0) return FALSE;
    return run_range(f, n, entab_line, true);
}

int trim_region(int f, int n) {
    if (in_view_mode()) return refuse_in_view();
    return run_range(f, n, trim_line, false);
}

int indent_region(int f, int n) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    int count = n;
    if (!f) count = 1;
    if (!ed->cur_window->mark_line[0]) return count_region_lines();  // says why, gives 0
    int lines = count_region_lines();
    Window* wp = ed->cur_window;
    for (int i = 0; i < lines; ++i) {
        wp->dot_off = 0;
        TextLine* lp = wp->dot_line;
        bool hash = (ed->cur_buffer->modes & CMODE) && lp != ed->cur_buffer->header &&
                    lp->used_len > 0 && lp->text()[0] == '#';
        if (!hash && count > 0 && insert_repeated(count, '\t') == ABORTED) return ABORTED;
        next_line(FALSE, 1);
        // each line may take a long insertion of its own
        if (i + 1 < lines && long_step_interrupted()) return ABORTED;
    }
    wp->dot_off = 0;
    ed->cmd_flags &= ~C_GOALCOL;
    line_mark_changed(W_LINE_EDIT);
    return TRUE;
}

int undent_region(int f, int n) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    int count = f ? n : 1;
    if (!ed->cur_window->mark_line[0]) return count_region_lines();
    int lines = count_region_lines();
    Window* wp = ed->cur_window;
    for (int i = 0; i < lines; ++i) {
        for (int k = 0; k < count; ++k) {
            wp->dot_off = 0;
            TextLine* lp = wp->dot_line;
            // once no tab leads, further passes change nothing
            if (lp == ed->cur_buffer->header || lp->used_len == 0 || lp->text()[0] != '\t') break;
            line_delete(1, false);
        }
        next_line(FALSE, 1);
    }
    ed->cmd_flags &= ~C_GOALCOL;
    line_mark_changed(W_LINE_EDIT);
    return TRUE;
}
