// Redisplay: the windows of the shown screen are drawn into the virtual
// screen, which is compared row by row with the physical screen (what the
// terminal is known to show); only the differences are sent.
#include "display/redisplay.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/commands.h"
#include "core/editor.h"
#include "display/message.h"
#include "display/syntax.h"
#include "display/vscreen.h"
#include "terminal/terminal.h"
#include "text/colcache.h"
#include "text/mem.h"
#include "text/unicode.h"
#include "text/utf8.h"

// The state of a row drawn without colour.
constexpr uint32_t NO_STATE = UINT32_MAX;

// ---- the images ---------------------------------------------------------------

int vs_cols() {
    int c = ed->term->cols;
    if (c > ed->disp.image_cols) c = ed->disp.image_cols;
    return c < 0 ? 0 : c;
}

int vs_rows() {
    int r = ed->term->rows;
    if (r > ed->disp.image_rows - 1) r = ed->disp.image_rows - 1;
    return r < 0 ? 0 : r;
}

ScreenRow* vrow(int row) {
    DisplayState& D = ed->disp;
    if (!D.virtual_screen || row < 0 || row >= D.image_rows) return nullptr;
    return D.virtual_screen[row];
}

ScreenRow* prow(int row) {
    DisplayState& D = ed->disp;
    if (!D.physical_screen || row < 0 || row >= D.image_rows) return nullptr;
    return D.physical_screen[row];
}

static void free_image(ScreenRow** img, int nrows) {
    if (!img) return;
    for (int i = 0; i < nrows; ++i) mem_free(img[i]);
    mem_free(img);
}

static void fill_blank(Cell* c, int n) {
    for (int i = 0; i < n; ++i) c[i] = ' ';
}

static ScreenRow** alloc_image(int nrows, int ncols, int flags) {
    auto** img = static_cast<ScreenRow**>(mem_get(sizeof(ScreenRow*) * (size_t)nrows));
    if (!img) return nullptr;
    for (int i = 0; i < nrows; ++i) {
        auto* r = static_cast<ScreenRow*>(mem_get(sizeof(ScreenRow) + sizeof(Cell) * (size_t)ncols));
        if (!r) {
            free_image(img, i);
            return nullptr;
        }
        r->row_flags = flags;
        r->cur_fg = r->req_fg = 7;
        r->cur_bg = r->req_bg = 0;
        r->hl_left = NO_HL_LEFT;
        r->hl_right = NO_HL_RIGHT;
        fill_blank(r->cells(), ncols);
        img[i] = r;
    }
    return img;
}

// Replaces both images by new ones of nrows x ncols; false when memory ran
// out (the old images are gone then too).
static bool make_images(int nrows, int ncols, int vflags) {
    DisplayState& D = ed->disp;
    free_image(D.virtual_screen, D.image_rows);
    free_image(D.physical_screen, D.image_rows);
    D.virtual_screen = D.physical_screen = nullptr;
    D.image_rows = D.image_cols = 0;
    if (nrows < 1) nrows = 1;
    if (ncols < 1) ncols = 1;
    ScreenRow** v = alloc_image(nrows, ncols, vflags);
    ScreenRow** p = v ? alloc_image(nrows, ncols, P_GARBAGE) : nullptr;
    if (!p) {
        free_image(v, nrows);
        return false;
    }
    D.virtual_screen = v;
    D.physical_screen = p;
    D.image_rows = nrows;
    D.image_cols = ncols;
    D.row_state.assign((size_t)nrows, NO_STATE);
    D.term_row = D.term_col = 1000;
    return true;
}

int vs_alloc() {
    Terminal* t = ed->term;
    return make_images(t->max_rows + 1, t->max_cols, 0) ? TRUE : FALSE;
}

void vs_free() {
    DisplayState& D = ed->disp;
    free_image(D.virtual_screen, D.image_rows);
    free_image(D.physical_screen, D.image_rows);
    D.virtual_screen = D.physical_screen = nullptr;
    D.image_rows = D.image_cols = 0;
}

void rebuild_screen_images(int r, int c) {
    Terminal* t = ed->term;
    if (r < 2) r = 2;
    if (c < 1) c = 1;
    t->rows = t->max_rows = r - 1;
    t->cols = t->max_cols = c;
    if (!make_images(r, c, V_CHANGED)) {
        t->close();
        std::fprintf(stderr, "%s\n", "Out of memory for the screen images");
        if (ed->hooks.release_locks) ed->hooks.release_locks();
        std::exit(1);
    }
    ed->disp.redraw_all_pending = true;
    mark_all_windows();
}

void rebuild_screen_images() { rebuild_screen_images(ed->term->rows + 1, ed->term->cols); }

void move_cursor(int row, int col) {
    DisplayState& D = ed->disp;
    if (row == D.term_row && col == D.term_col) return;
    ed->term->move(row, col);
    D.term_row = row;
    D.term_col = col;
}

// ---- writing into the virtual screen ----------------------------------------------

// Columns stay far from int overflow whatever $hardtab holds and however
// long a line is: past the cap they stop growing.
constexpr int64_t COL_CAP = COLUMN_CAP;

int display_advance(int col, unsigned char c) {
    int tab = ed->set.hardtab;
    int64_t next;
    if (c == '\t' && tab > 0) {
        next = (int64_t)col + tab - col % tab;
    } else {
        int w = 0;
        if (ed->set.disphigh && c > 0x7F) {
            w = 2;
            c = (unsigned char)(c - 0x80);
        }
        next = (int64_t)col + w + ((c < 0x20 || c == 0x7F) ? 2 : 1);
    }
    if (next > COL_CAP) next = col < COL_CAP ? COL_CAP : col;
    return (int)next;
}

int display_column(const TextLine* lp, int off) { return (int)line_column(lp, off, COL_DISPLAY); }

void vs_move(int row, int hidden) {
    DisplayState& D = ed->disp;
    D.vs_row = row;
    D.vs_col = -hidden;
    D.tab_offset = hidden;
}

// ---- the cluster table --------------------------------------------------------------

// The number of the cluster of n bytes at s, entered when new.
static uint32_t cluster_number(const unsigned char* s, int n) {
    DisplayState& D = ed->disp;
    std::string key(reinterpret_cast<const char*>(s), (size_t)n);
    auto it = D.cluster_numbers.find(key);
    if (it != D.cluster_numbers.end()) return it->second;
    uint32_t k = (uint32_t)D.clusters.size();
    D.clusters.push_back(key);
    D.cluster_numbers.emplace(std::move(key), k);
    return k;
}

// Clusters in the table before it starts again.
constexpr size_t CLUSTER_TABLE_MAX = 4096;

// Before an update: a table grown past its bound starts again, and every
// row is drawn and sent anew, so that no cell keeps a number it lost.
static void trim_cluster_table() {
    DisplayState& D = ed->disp;
    if (D.clusters.size() <= CLUSTER_TABLE_MAX) return;
    D.clusters.clear();
    D.cluster_numbers.clear();
    for (int i = 0; i < D.image_rows; ++i) {
        fill_blank(D.virtual_screen[i]->cells(), D.image_cols);
        D.virtual_screen[i]->row_flags |= V_CHANGED;
        D.physical_screen[i]->row_flags |= P_GARBAGE;
    }
    mark_all_windows();
}

int cell_bytes(const Cell& c, unsigned char* out) {
    switch (c.kind) {
    case CELL_BYTE:
        out[0] = (unsigned char)c.ch;
        return 1;
    case CELL_CODE:
        return utf8_encode(c.ch, out);
    case CELL_CLUSTER: {
        const DisplayState& D = ed->disp;
        if (c.ch >= D.clusters.size()) {
            out[0] = '?';
            return 1;
        }
        const std::string& t = D.clusters[c.ch];
        size_t n = t.size() < (size_t)CELL_BYTES_MAX ? t.size() : (size_t)CELL_BYTES_MAX;
        std::memcpy(out, t.data(), n);
        return (int)n;
    }
    default:
        return 0;
    }
}

// A marker ('$') in cell col, taking with it the rest of a wide glyph it
// lands on.
static void set_marker(ScreenRow* v, int col, int cols) {
    Cell* c = v->cells();
    int head = col;
    while (head > 0 && cell_is_right_half(c[head])) --head;
    int w = cell_is_right_half(c[head]) || c[head].width < 1 ? 1 : c[head].width;
    for (int k = head; k < head + w && k < cols; ++k) c[k] = ' ';
    for (int k = head + w; k < cols && cell_is_right_half(c[k]); ++k) c[k] = ' ';
    c[col] = '$';
}

// Stores one visible cell; the column moves on in any case.
static void vs_store(Cell c) {
    DisplayState& D = ed->disp;
    int cols = vs_cols();
    if (D.vs_col >= cols) {
        // the line goes on past the right edge
        ++D.vs_col;
        if (ScreenRow* v = vrow(D.vs_row); v && cols > 0) set_marker(v, cols - 1, cols);
        return;
    }
    c.attr = D.cell_attr;
    if (D.vs_col >= 0)
        if (ScreenRow* v = vrow(D.vs_row)) v->cells()[D.vs_col] = c;
    ++D.vs_col;
}

void vs_put_cluster(const unsigned char* s, int n, int cells) {
    DisplayState& D = ed->disp;
    int cols = vs_cols();
    ScreenRow* v = vrow(D.vs_row);
    if (cells < 1) cells = 1;
    if (cells > 255) cells = 255;
    if (D.vs_col >= cols) {
        vs_store('$');
        D.vs_col += cells - 1;
        return;
    }
    if (D.vs_col + cells <= 0) {
        D.vs_col += cells;
        return;
    }
    if (D.vs_col < 0 || D.vs_col + cells > cols) {
        // cut by an edge: the part that shows is blank, and at the right
        // edge the last cell (not drawn yet, so the marker takes nothing
        // with it) marks the line that goes on
        for (int k = D.vs_col < 0 ? 0 : D.vs_col; k < D.vs_col + cells && k < cols; ++k)
            if (v) v->cells()[k] = ' ';
        if (D.vs_col + cells > cols && v) v->cells()[cols - 1] = '$';
        D.vs_col += cells;
        return;
    }
    Cell head;
    uint32_t cp;
    int k = s[0] >= 0x80 ? utf8_decode(s, n, &cp) : 1;
    if (k == n && s[0] >= 0x80 && cp_width(cp) > 0) {
        head = Cell(cp, CELL_CODE, (uint8_t)cells);
    } else if (n == 1 && cells == 1) {
        head = Cell(s[0]);
    } else {
        // a cluster that takes no cell by itself shows on a blank
        unsigned char buf[CELL_BYTES_MAX];
        int m = 0;
        uint32_t first = s[0];
        if (s[0] >= 0x80 && !utf8_decode(s, n, &first)) first = 0xFFFD;
        if (cp_width(first) == 0) buf[m++] = ' ';
        int take = n < CELL_BYTES_MAX - m ? n : CELL_BYTES_MAX - m;
        std::memcpy(buf + m, s, (size_t)take);
        head = Cell(cluster_number(buf, m + take), CELL_CLUSTER, (uint8_t)cells);
    }
    vs_store(head);
    for (int j = 1; j < cells; ++j) vs_store(covered_cell());
}

// A placeholder's text, one byte a cell.
static void vs_put_placeholder(const char* ph, int n) {
    for (int j = 0; j < n; ++j) vs_store((unsigned char)ph[j]);
}

static void vs_put_plain(unsigned char c) {
    if (c < 0x20 || c == 0x7F) {
        vs_store('^');
        vs_store((unsigned char)(c ^ 0x40));
    } else {
        vs_store(c);
    }
}

void vs_put(int ci) {
    DisplayState& D = ed->disp;
    unsigned char c = (unsigned char)ci;
    int tab = ed->set.hardtab;
    if (c == '\t' && tab > 0) {
        int64_t pos = (int64_t)D.vs_col + D.tab_offset;
        int64_t abs_next = (pos / tab + 1) * tab;   // the same stops as display_advance
        if (abs_next > COL_CAP) abs_next = pos < COL_CAP ? COL_CAP : pos + 1;
        int64_t next = abs_next - D.tab_offset;
        int cols = vs_cols();
        // the blanks left of the visible part show nothing: jump over them
        if (D.vs_col < 0) D.vs_col = (int)(next < 0 ? next : 0);
        // blanks inside the visible part; one step covers the rest
        while (D.vs_col < next && D.vs_col < cols) vs_store(' ');
        if (D.vs_col < next) {
            vs_store(' ');
            D.vs_col = (int)next;
        }
        return;
    }
    if (D.vs_col >= vs_cols()) {
        vs_store(c);
        return;
    }
    if (ed->set.disphigh && c > 0x7F) {
        vs_store('^');
        vs_store('!');
        c = (unsigned char)(c - 0x80);
        if (c == '\t') {
            vs_store('^');
            vs_store('I');
        } else {
            vs_put_plain(c);
        }
        return;
    }
    if (c >= 0x80 && (c <= 0x9F || utf8_on())) {
        // a C1 control byte never reaches the terminal, nor in UTF-8 text a
        // byte of no character
        char ph[8];
        vs_put_placeholder(ph, byte_placeholder(c, ph));
        return;
    }
    vs_put_plain(c);
}

// One character as the user sees it at t[*i] of UTF-8 text (moving *i past
// it): a cluster in its cells; an active code point as its placeholder; a
// byte of no character as $disphigh shows high bytes, or as its value.
static void vs_put_unit(const unsigned char* t, int len, int* i) {
    uint32_t cp = t[*i];
    int n = t[*i] >= 0x80 ? utf8_decode(t + *i, len - *i, &cp) : 1;
    if (n == 0) {
        vs_put(t[*i]);
        ++*i;
        return;
    }
    int k = cluster_len(t, len, *i);
    if (k == n && cp_is_active(cp)) {
        char ph[12];
        vs_put_placeholder(ph, cp_placeholder(cp, ph));
        *i += n;
        return;
    }
    vs_put_cluster(t + *i, k, cluster_cells(t + *i, k));
    *i += k;
}

void vs_put_text(const unsigned char* t, int len) {
    DisplayState& D = ed->disp;
    int cols = vs_cols();
    const bool utf8 = utf8_on();
    for (int i = 0; i < len;) {
        if (D.text_attr) D.cell_attr = i < D.text_attr_len ? D.text_attr[i] : 0;
        if (D.vs_col >= cols) {
            D.cell_attr = 0;
            vs_store(t[i]);   // marks the continuation; the rest cannot show
            return;
        }
        unsigned char c = t[i];
        if (utf8 && (c >= 0x80 || (c >= 0x20 && c < 0x7F && i + 1 < len && t[i + 1] >= 0x80))) {
            vs_put_unit(t, len, &i);
        } else {
            vs_put(c);
            ++i;
        }
    }
}

void vs_clear_rest() {
    DisplayState& D = ed->disp;
    ScreenRow* v = vrow(D.vs_row);
    if (!v) return;
    int cols = vs_cols();
    for (int c = D.vs_col < 0 ? 0 : D.vs_col; c < cols; ++c) v->cells()[c] = ' ';
}

// ---- windows ----------------------------------------------------------------------

static int window_rows(const Window* w) {
    return w->text_rows + (ed->set.modeflag ? 0 : 1);
}

// attr: the cell attrs of the first n bytes of lp (null: none).
static void draw_line_row(int row, const TextLine* lp, int hidden, int fg, int bg,
                          const uint16_t* attr = nullptr, int n = 0) {
    DisplayState& D = ed->disp;
    ScreenRow* v = vrow(row);
    if (!v || row >= vs_rows()) return;
    v->row_flags |= V_CHANGED;
    vs_move(row, hidden);
    if (lp) {
        // the columns left of the window are not walked: the drawing starts
        // at a remembered place before the first one that shows
        ColumnPoint p = column_point_below(lp, hidden, COL_DISPLAY);
        D.vs_col = (int)(p.col - hidden);
        if (attr && p.off < n) {
            D.text_attr = attr + p.off;
            D.text_attr_len = n - p.off;
        }
        vs_put_text(lp->text() + p.off, lp->used_len - p.off);
        D.text_attr = nullptr;
        D.cell_attr = 0;
    }
    v->req_fg = fg;
    v->req_bg = bg;
    vs_clear_rest();
}

// Draws lp on row of w in colour when its language L is given and the
// state at its start is known, else as it is; the state after it (that
// of the row after, NO_STATE without colour). keep: the line is being
// edited, its colouring is kept for the next time.
static uint32_t draw_window_row(Window* w, int row, const TextLine* lp, int hidden, Language* L,
                                uint32_t state, bool keep = false) {
    DisplayState& D = ed->disp;
    bool coloured = L && lp && state != NO_STATE;
    if (row >= 0 && row < (int)D.row_state.size()) D.row_state[(size_t)row] = coloured ? state : NO_STATE;
    if (!coloured) {
        draw_line_row(row, lp, hidden, w->fg_color, w->bg_color);
        return NO_STATE;
    }
    if (D.line_attr.size() < (size_t)SYNTAX_LIMIT) D.line_attr.resize((size_t)SYNTAX_LIMIT);
    int n = 0;
    uint32_t next = syntax_colour_line(L, lp, state, D.line_attr.data(), &n, keep);
    draw_line_row(row, lp, hidden, w->fg_color, w->bg_color, D.line_attr.data(), n);
    return next;
}

// The state a row's line was last drawn from.
static uint32_t row_state(int row) {
    const DisplayState& D = ed->disp;
    return row >= 0 && row < (int)D.row_state.size() ? D.row_state[(size_t)row] : NO_STATE;
}

static TextLine* window_top(Window* w) {
    if (!w->top_line) w->top_line = w->buffer->header->succ();
    return w->top_line;
}

static void redraw_window(Window* w) {
    TextLine* hdr = w->buffer->header;
    TextLine* lp = window_top(w);
    int R = window_rows(w);
    Language* L = buffer_colouring(w->buffer);
    uint32_t state = L ? syntax_state_at(w->buffer, L, lp) : NO_STATE;
    for (int i = 0; i < R; ++i) {
        int row = w->top_row + i;
        if (ScreenRow* v = vrow(row)) {
            v->hl_left = NO_HL_LEFT;
            v->hl_right = NO_HL_RIGHT;
        }
        state = draw_window_row(w, row, lp == hdr ? nullptr : lp, w->first_col, L, state);
        if (lp != hdr) lp = lp->succ();
    }
}

// Row (counted from the window's first row) of the dot's line, or -1.
static int dot_row_in_window(Window* w) {
    TextLine* hdr = w->buffer->header;
    TextLine* lp = window_top(w);
    int R = window_rows(w);
    for (int i = 0; i < R; ++i) {
        if (lp == w->dot_line) return i;
        if (lp == hdr) break;
        lp = lp->succ();
    }
    return -1;
}

// The dot's line; in colour, the rows after it too while the state their
// lines start in changed.
static void redraw_dot_line(Window* w) {
    int i = dot_row_in_window(w);
    if (i < 0) return;
    TextLine* hdr = w->buffer->header;
    TextLine* lp = w->dot_line == hdr ? nullptr : w->dot_line;
    Language* L = buffer_colouring(w->buffer);
    if (!L || !lp) {
        draw_window_row(w, w->top_row + i, lp, w->first_col, nullptr, NO_STATE);
        return;
    }
    uint32_t state = syntax_state_at(w->buffer, L, lp);
    state = draw_window_row(w, w->top_row + i, lp, w->first_col, L, state, true);
    int R = window_rows(w);
    for (int k = i + 1; k < R; ++k) {
        lp = lp->succ();
        if (lp == hdr || row_state(w->top_row + k) == state) break;
        state = draw_window_row(w, w->top_row + k, lp, w->first_col, L, state);
    }
}

static void refit_window(Window* w) {
    TextLine* hdr = w->buffer->header;
    TextLine* dot = w->dot_line;
    int R = window_rows(w);
    if (!(w->win_flags & W_REFRAME) && dot_row_in_window(w) >= 0) return;

    int r;
    TextLine* top = window_top(w);
    if (ed->set.sscroll && !(w->win_flags & W_REFRAME)) {
        if (top == hdr) {
            r = w->reframe_row;
        } else {
            // Two walkers leave the top line; the one that meets the dot
            // tells on which side of the window it went. The backward walker
            // stops at the header without taking it: the header is the end.
            TextLine* fw = top;
            TextLine* bw = top;
            bool fdone = false, bdone = false;
            r = R / 2;
            while (!fdone || !bdone) {
                if (!fdone) {
                    fw = fw->succ();
                    if (fw == dot) {
                        r = R - 1;
                        break;
                    }
                    if (fw == hdr) fdone = true;
                }
                if (!bdone) {
                    bw = bw->pred();
                    if (bw == hdr) {
                        bdone = true;
                    } else if (bw == dot) {
                        r = 0;
                        break;
                    }
                }
            }
        }
    } else {
        int f = w->reframe_row;
        if (f > 0)
            r = f - 1 < R - 1 ? f - 1 : R - 1;
        else if (f < 0)
            r = R + f > 0 ? R + f : 0;
        else
            r = R / 2;
    }
    if (r < 0) r = 0;

    TextLine* lp = dot;
    for (int i = 0; i < r && lp->pred() != hdr; ++i) lp = lp->pred();
    w->top_line = lp;
    w->win_flags |= W_FULL;
    w->win_flags &= ~W_REFRAME;
}

void mark_all_modelines() {
    for (Window* w = ed->window_list; w; w = w->win_next) w->win_flags |= W_MODELINE;
}

void mark_all_windows() {
    for (Window* w = ed->window_list; w; w = w->win_next) w->win_flags |= W_FULL | W_MODELINE;
}

// ---- cursor, horizontal scroll, highlight ----------------------------------------------

static void act_on_flags(Window* w) {
    int flags = w->win_flags;
    if ((flags & ~W_MODELINE) == W_LINE_EDIT)
        redraw_dot_line(w);
    else if (flags & ~W_MOVED)
        redraw_window(w);
    if ((flags & W_MODELINE) && ed->set.modeflag) mode_line(w);
    w->win_flags = 0;
    w->reframe_row = 0;
}

// Cells of the character under w's dot: a cluster's cells, else 1.
static int dot_cells(const Window* w) {
    const TextLine* lp = w->dot_line;
    if (!utf8_on() || w->dot_off >= lp->used_len) return 1;
    const unsigned char* t = lp->text();
    uint32_t cp = t[w->dot_off];
    int n = cp >= 0x80 ? utf8_decode(t + w->dot_off, lp->used_len - w->dot_off, &cp) : 1;
    if (n == 0 || cp < 0x20 || cp_is_active(cp)) return 1;
    int k = cluster_len(t, lp->used_len, w->dot_off);
    return cluster_cells(t + w->dot_off, k);
}

static void place_cursor() {
    DisplayState& D = ed->disp;
    Window* w = ed->cur_window;
    Terminal* t = ed->term;
    int cols = vs_cols();

    int i = dot_row_in_window(w);
    if (i < 0) {
        // the dot left the window without a request: bring it back
        refit_window(w);
        act_on_flags(w);
        i = dot_row_in_window(w);
        if (i < 0) i = 0;
    }
    D.cursor_row = w->top_row + i;
    D.cursor_col = display_column(w->dot_line, w->dot_off) - w->first_col;

    int jump = ed->set.hjump < 1 ? 1 : ed->set.hjump;
    if (D.cursor_col < 0) {
        // as many steps of $hjump to the left as bring the dot in view,
        // taken at once; the line's start is as far as it goes
        int64_t steps = (-(int64_t)D.cursor_col + jump - 1) / jump;
        int64_t back = steps * jump;
        if (back > w->first_col) back = w->first_col;
        D.cursor_col += (int)back;
        w->first_col -= (int)back;
        w->win_flags |= W_FULL | W_MODELINE;
    }
    // the cells of the dot's character must all show left of the last
    // column, which marks a line that goes on
    int last = D.cursor_col + dot_cells(w) - 1;
    if (ed->set.hscroll && cols >= 2 && last >= cols - 1) {
        int steps = (last - (cols - 1)) / jump + 1;
        D.cursor_col -= steps * jump;
        w->first_col += steps * jump;
        w->win_flags |= W_FULL | W_MODELINE;
    }
    if (w->win_flags) act_on_flags(w);

    D.shift_base = 0;
    last = D.cursor_col + dot_cells(w) - 1;
    if (!ed->set.hscroll && last >= cols - 1) {
        ScreenRow* v = vrow(D.cursor_row);
        int ss = t->scroll_size < 1 ? 1 : t->scroll_size;
        int sb = D.cursor_col - (((D.cursor_col - cols) % ss) + t->margin) + 1;
        // odd margins must still leave the cursor inside the row
        int right = last - D.cursor_col;   // the dot character's further cells
        if (D.cursor_col + right - sb > cols - 2) sb = D.cursor_col + right - (cols - 2);
        if (sb < 1) sb = 1;
        D.shift_base = sb;
        if (v) v->row_flags |= V_CHANGED | V_EXTENDED;
        TextLine* lp = w->dot_line == w->buffer->header ? nullptr : w->dot_line;
        draw_window_row(w, D.cursor_row, lp, w->first_col + sb, buffer_colouring(w->buffer),
                        row_state(D.cursor_row));
        if (v && cols > 0) set_marker(v, 0, cols);
    }
}

// A changed range is sent with this update, not only with the next one.
static void set_range(ScreenRow* v, int left, int right) {
    if (v->hl_left != left || v->hl_right != right) v->row_flags |= V_CHANGED;
    v->hl_left = left;
    v->hl_right = right;
}

// The highlight of the current window: only its rows are looked at, and
// only rows whose range changes are marked for sending. Both marks must lie
// on rows of the window (the row after the text counts).
static void compute_highlight() {
    DisplayState& D = ed->disp;
    Window* w = ed->cur_window;
    int R = window_rows(w);
    int h = ed->set.hilight;
    TextLine* m1 = h >= 0 && h <= 14 ? w->mark_line[h] : nullptr;
    TextLine* m2 = h >= 0 && h <= 14 ? w->mark_line[h + 1] : nullptr;
    TextLine* hdr = w->buffer->header;
    TextLine* top = window_top(w);
    int r1 = -1, r2 = -1;
    if (m1 && m2) {
        TextLine* lp = top;
        for (int i = 0; i < R && (r1 < 0 || r2 < 0); ++i) {
            if (lp == m1 && r1 < 0) r1 = i;
            if (lp == m2 && r2 < 0) r2 = i;
            if (lp == hdr) break;
            lp = lp->succ();
        }
    }
    int c1 = 0, c2 = 0;
    if (r1 >= 0 && r2 >= 0) {
        c1 = display_column(m1, w->mark_off[h]);
        c2 = display_column(m2, w->mark_off[h + 1]);
        if (r2 < r1 || (r2 == r1 && c2 < c1)) {
            int t = r1; r1 = r2; r2 = t;
            t = c1; c1 = c2; c2 = t;
        }
    }
    TextLine* lp = top;
    for (int i = 0; i < R; ++i) {
        ScreenRow* v = vrow(w->top_row + i);
        const TextLine* line = lp == hdr ? nullptr : lp;
        if (lp != hdr) lp = lp->succ();
        if (!v) continue;
        if (r1 < 0 || r2 < 0 || i < r1 || i > r2) {
            set_range(v, NO_HL_LEFT, NO_HL_RIGHT);
            continue;
        }
        int left = i == r1 ? c1 : 0;
        int right = i == r2 ? c2 : (line ? display_column(line, line->used_len) : 0);
        int hidden = w->first_col + ((v->row_flags & V_EXTENDED) ? D.shift_base : 0);
        set_range(v, left - hidden, right - hidden);
    }
}

static void redraw_shifted_rows() {
    DisplayState& D = ed->disp;
    for (Window* w = ed->window_list; w; w = w->win_next) {
        TextLine* hdr = w->buffer->header;
        TextLine* lp = window_top(w);
        int R = window_rows(w);
        for (int i = 0; i < R; ++i) {
            int row = w->top_row + i;
            const TextLine* line = lp == hdr ? nullptr : lp;
            if (lp != hdr) lp = lp->succ();
            ScreenRow* v = vrow(row);
            if (!v || !(v->row_flags & V_EXTENDED)) continue;
            if (w == ed->cur_window && row == D.cursor_row && D.shift_base > 0) continue;
            draw_window_row(w, row, line, w->first_col, buffer_colouring(w->buffer), row_state(row));
            v->row_flags &= ~V_EXTENDED;
            v->row_flags |= V_CHANGED;
        }
    }
}

void erase_terminal_page() {
    Terminal* t = ed->term;
    t->page_fg = ed->global_fg;
    t->page_bg = ed->global_bg;
    t->erase_page();
}

static void full_redraw() {
    DisplayState& D = ed->disp;
    int rows = vs_rows();
    int cols = vs_cols();
    for (int i = 0; i < rows; ++i) {
        ScreenRow* v = vrow(i);
        ScreenRow* p = prow(i);
        v->row_flags |= V_CHANGED;
        v->cur_fg = ed->global_fg;
        v->cur_bg = ed->global_bg;
        fill_blank(p->cells(), cols);
        p->hl_left = NO_HL_LEFT;
        p->hl_right = NO_HL_RIGHT;
        p->row_flags &= ~P_GARBAGE;
    }
    move_cursor(0, 0);
    erase_terminal_page();
    D.redraw_all_pending = false;
    D.message_shown = false;
    msg_erase();
}

// ---- the physical screen --------------------------------------------------------------

// Sends one cell; a glyph's bytes go out together and move the terminal's
// cursor by its width, a right half is covered by its glyph already.
static void send_cell(const Cell& c) {
    Terminal* t = ed->term;
    if (c.kind == CELL_BYTE) {
        t->put_char((int)c.ch);
        ++ed->disp.term_col;
        return;
    }
    if (c.kind == CELL_COVERED) return;
    unsigned char bytes[CELL_BYTES_MAX];
    int n = cell_bytes(c, bytes);
    for (int i = 0; i < n; ++i) t->put_char(bytes[i]);
    ed->disp.term_col += c.width;
}

static void update_row(int row, ScreenRow* v, ScreenRow* p) {
    Terminal* t = ed->term;
    int cols = vs_cols();
    const Cell* vc = v->cells();
    Cell* pc = p->cells();
    bool garbage = p->row_flags & P_GARBAGE;

    int s, e;
    bool tail_nonblank = true;
    if (!garbage) {
        s = 0;
        while (s < cols && vc[s] == pc[s]) ++s;
        e = cols;
        while (e > s && vc[e - 1] == pc[e - 1]) --e;
        // a wide character is sent whole, and one that is overwritten in
        // part goes from the terminal whole: take in both halves
        while (s > 0 && s < cols && (cell_is_right_half(vc[s]) || cell_is_right_half(pc[s]))) --s;
        while (e > s && e < cols && (cell_is_right_half(vc[e]) || cell_is_right_half(pc[e]))) ++e;
        tail_nonblank = false;
        for (int c = e; c < cols; ++c)
            if (pc[c] != ' ') {
                tail_nonblank = true;
                break;
            }
    } else {
        s = 0;
        e = cols;
    }

    if (v->req_fg != v->cur_fg || v->req_bg != v->cur_bg) {
        v->cur_fg = v->req_fg;
        v->cur_bg = v->req_bg;
        s = 0;
        e = cols;
    }
    t->set_fg(v->cur_fg);
    t->set_bg(v->cur_bg);

    if (v->hl_left != p->hl_left || v->hl_right != p->hl_right) {
        int lo = p->hl_left < v->hl_left ? p->hl_left : v->hl_left;
        int hi = p->hl_right > v->hl_right ? p->hl_right : v->hl_right;
        if (lo < 0) lo = 0;
        if (hi > cols) hi = cols;
        p->hl_left = v->hl_left;
        p->hl_right = v->hl_right;
        if (lo < s) s = lo;
        if (hi > e) e = hi;
        while (s > 0 && s < cols && cell_is_right_half(vc[s])) --s;
        while (e > s && e < cols && cell_is_right_half(vc[e])) ++e;
    }

    if (!garbage && s >= e) {
        v->row_flags &= ~V_CHANGED;
        return;
    }

    int b = e;
    if (!tail_nonblank && t->can_erase_eol) {
        while (b > s && vc[b - 1] == ' ') --b;
        if (e - b <= 3) b = e;
    }
    // an erase would not be in reverse video: write such blanks out
    if (b < e && p->hl_left <= b && b < p->hl_right) b = e;

    move_cursor(row, s);
    bool rev = false;
    int fg = v->cur_fg;
    for (int c = s; c < b; ++c) {
        bool want = p->hl_left <= c && c < p->hl_right;
        if (want != rev && !cell_is_right_half(vc[c])) {
            t->reverse(want);
            rev = want;
        }
        // a cell's own colour; a plain blank shows none, so it keeps the
        // colour before it
        if (!cell_is_right_half(vc[c]) && (rev || !(vc[c].kind == CELL_BYTE && vc[c].ch == ' '))) {
            int want_fg = (vc[c].attr & ATTR_FG) ? (vc[c].attr & 15) : v->cur_fg;
            if (want_fg != fg) {
                t->set_fg(want_fg);
                fg = want_fg;
            }
        }
        send_cell(vc[c]);
        pc[c] = vc[c];
    }
    if (fg != v->cur_fg) t->set_fg(v->cur_fg);
    if (b < e) {
        if (rev) {
            t->reverse(false);
            rev = false;
        }
        t->erase_eol();
        for (int c = b; c < e; ++c) pc[c] = vc[c];
    }
    v->row_flags &= ~V_CHANGED;
    if (rev) t->reverse(false);
}

void update_physical(bool force) {
    int rows = vs_rows();
    for (int i = 0; i < rows; ++i) {
        ScreenRow* v = vrow(i);
        if (!(v->row_flags & V_CHANGED)) continue;
        if (!force && ed->term->input_waiting()) return;
        update_row(i, v, prow(i));
    }
}

// ---- the update -------------------------------------------------------------------------

void update_display(bool force) {
    DisplayState& D = ed->disp;
    if (!D.virtual_screen || !ed->cur_window || !ed->term) return;
    if (!force && (ed->term->input_waiting() || ed->loop.macro_state == MACRO_PLAYING)) return;
    trim_cluster_table();

    for (Window* w = ed->window_list; w; w = w->win_next) {
        if (!w->win_flags) continue;
        refit_window(w);
        act_on_flags(w);
    }
    place_cursor();
    compute_highlight();
    redraw_shifted_rows();
    if (D.redraw_all_pending) {
        if (ed->set.gflags & GF_NO_REDRAW)
            D.redraw_all_pending = false;
        else
            full_redraw();
    }
    update_physical(force);
    move_cursor(D.cursor_row, D.cursor_col - D.shift_base);
    ed->term->flush();
}

// ---- commands ---------------------------------------------------------------------------

int update_screen(int, int) {
    update_display(true);
    return TRUE;
}

int clear_and_redraw(int f, int) {
    if (f) {
        ed->cur_window->reframe_row = 0;
        ed->cur_window->win_flags |= W_REFRAME;
    } else {
        ed->disp.redraw_all_pending = true;
    }
    return TRUE;
}
