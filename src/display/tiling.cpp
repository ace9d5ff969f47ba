// One routine fits a screen's windows to a new number of rows: a change of
// the terminal's size and the showing of a screen made at another size
// both come through here, so the tiling always holds afterwards.
#include "display/tiling.h"

#include <cstdint>
#include <vector>

#include "core/editor.h"
#include "display/window.h"

int tiled_rows(const Window* first) {
    const Window* last = first;
    while (last && last->win_next) last = last->win_next;
    return last ? last->top_row + last->text_rows + 1 : 0;
}

bool tiling_holds(const Window* first, int rows) {
    const int least_text = ed->set.modeflag ? 1 : 0;
    for (const Window* w = first; w; w = w->win_next)
        if (w->text_rows < least_text) return false;
    return tiled_rows(first) == rows;
}

int retile_windows(Screen* sp, int rows) {
    // rows a window needs at least: a text row (unless mode lines are off,
    // when the mode-line row shows text) and its mode line
    const int least = ed->set.modeflag ? 2 : 1;
    if (rows < least) rows = least;
    int keep = rows / least;

    int count = 0;
    Window* last_kept = nullptr;
    for (Window* w = sp->first_window; w; w = w->win_next)
        if (++count <= keep) last_kept = w;
    int freed = 0;
    while (Window* w = last_kept->win_next) {
        last_kept->win_next = w->win_next;
        if (sp->cur_window == w) sp->cur_window = last_kept;
        free_window(w);
        ++freed;
    }
    if (count > keep) count = keep;

    // each window's boundary at the same fraction of the new height as of
    // the old one; every window then gets at least its least rows, taken
    // from the tallest
    std::vector<int> size;
    size.reserve((size_t)count);
    int64_t old_total = 0;
    for (Window* w = sp->first_window; w; w = w->win_next) {
        int s = w->text_rows + 1 > 1 ? w->text_rows + 1 : 1;
        size.push_back(s);
        old_total += s;
    }
    int64_t acc = 0;
    int prev = 0;
    for (int& s : size) {
        acc += s;
        int edge = (int)(acc * rows / old_total);
        s = edge - prev;
        prev = edge;
    }
    for (int& s : size) {
        while (s < least) {
            int* tallest = nullptr;
            for (int& t : size)
                if (t > least && (!tallest || t > *tallest)) tallest = &t;
            if (!tallest) break;  // cannot happen: count * least <= rows
            --*tallest;
            ++s;
        }
    }

    int top = 0;
    size_t i = 0;
    for (Window* w = sp->first_window; w; w = w->win_next, ++i) {
        w->top_row = top;
        w->text_rows = size[i] - 1;
        w->win_flags |= W_FULL | W_MODELINE;
        top += size[i];
    }
    return freed;
}
