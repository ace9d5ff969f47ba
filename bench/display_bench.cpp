// What redisplay sends to the terminal for common edits on an 80x24
// screen: bytes written (put_char) and the control operations beside them
// (cursor moves, erases to end of line, reverse and colour switches).
// The counters are per iteration; the time is the cost of the update.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/commands.h"
#include "app/lifecycle.h"
#include "core/editor.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/syntax.h"
#include "macro/cmdline.h"
#include "terminal/script_terminal.h"
#include "text/line.h"


namespace {

// Measures how much output redisplay sends for typing at a line's end, typing inside a line and
// paging forward. The terminal class tallies control calls and forwards them to the scripted
// terminal, which keeps the byte count. A session fills a buffer, draws it once and discards those
// counts. Each pass then resets, edits, updates and adds up the counts, which are reported as
// averages.
class CountingTerminal : public ScriptTerminal {
public:
    CountingTerminal() : ScriptTerminal(24, 80) {}
    long moves = 0, erases = 0, reverses = 0, colours = 0;
    void move(int row, int col) override {
        ++moves;
        ScriptTerminal::move(row, col);
    }
    void erase_eol() override {
        ++erases;
        ScriptTerminal::erase_eol();
    }
    void reverse(bool on) override {
        ++reverses;
        ScriptTerminal::reverse(on);
    }
    void set_fg(int c) override {
        // Only a change of colour counts, though the call is forwarded either way: from the
        // initial -1, set_fg(2) twice adds one.
        if (c != fg_now) ++colours;
        fg_now = c;
        ScriptTerminal::set_fg(c);
    }
    void set_bg(int c) override {
        if (c != bg_now) ++colours;
        bg_now = c;
        ScriptTerminal::set_bg(c);
    }
    // The remembered colours survive, so a pass that begins with the colour last set does not
    // count it as a switch.
    void reset() {
        reset_bytes_out();
        moves = erases = reverses = colours = 0;
    }

private:
    int fg_now = -1, bg_now = -1;
};

struct Session {
    CountingTerminal* term;
    Editor* editor;
    explicit Session(int nlines) {
        term = new CountingTerminal;
        editor = editor_open(term);
        ed->set.timeflag = FALSE;
        ed->set.posflag = FALSE;
        ed->set.undoflag = FALSE;
        Buffer* bp = ed->cur_buffer;
        char text[96];
        for (int i = 0; i < nlines; ++i) {
            std::snprintf(text, sizeof text, "line %06d: the quick brown fox jumps over the lazy dog %d", i,
                          i * 7);
            line_append(bp, text);
        }
        bp->buf_flags |= B_CHANGED;
        show_top();
    }
    // The window at the buffer's top, drawn, nothing counted yet.
    void show_top() {
        Window* w = ed->cur_window;
        w->top_line = w->dot_line = ed->cur_buffer->header->succ();
        w->dot_off = 0;
        w->win_flags |= W_FULL | W_MODELINE;
        update_display(true);
        term->reset();
    }
    ~Session() {
        {
            EditorScope use(editor);
            editor_close();
        }
        delete term;
    }
    void report(benchmark::State& state, long iters, long bytes, long moves, long erases, long others) {
        double n = iters ? (double)iters : 1.0;
        state.counters["bytes"] = bytes / n;
        state.counters["moves"] = moves / n;
        state.counters["erases"] = erases / n;
        state.counters["rev+colour"] = others / n;
    }
};

TextLine* nth_line(int n) {
    TextLine* lp = ed->cur_buffer->header->succ();
    while (n-- > 0) lp = lp->succ();
    return lp;
}

// One character typed on line 5 at offset off (-1: the end of the line),
// then taken away again (the removal is not counted).
void type_one_character(benchmark::State& state, int off) {
    Session s(200);
    Window* w = ed->cur_window;
    w->dot_line = nth_line(5);
    w->dot_off = off < 0 ? w->dot_line->used_len : off;
    w->win_flags |= W_MOVED;
    update_display(true);
    // Taken before the loop, while the line has its original length: 59 bytes with the dot at 20
    // give 59 - 20 + 1 = 40.
    int span = w->dot_line->used_len - w->dot_off + 1;   // the new character and what moves right
    long bytes = 0, moves = 0, erases = 0, others = 0, iters = 0;
    for (auto _ : state) {
        s.term->reset();
        line_insert(1, 'x');
        update_display(false);
        bytes += s.term->bytes_out();
        moves += s.term->moves;
        erases += s.term->erases;
        others += s.term->reverses + s.term->colours;
        ++iters;
        state.PauseTiming();
        // Step back over the x so that the deletion takes it, leaving text and dot as the pass
        // found them. The update brings the screen level too, and the next reset drops its output.
        --w->dot_off;
        line_delete(1, false);
        update_display(false);
        state.ResumeTiming();
    }
    s.report(state, iters, bytes, moves, erases, others);
    if (off >= 0) state.counters["span"] = span;
}

void BM_TypeAtEndOfLine(benchmark::State& state) { type_one_character(state, -1); }
BENCHMARK(BM_TypeAtEndOfLine);

void BM_TypeInMiddleOfLine(benchmark::State& state) { type_one_character(state, 20); }
BENCHMARK(BM_TypeInMiddleOfLine);

// A page forward: every text row changes.
void BM_NextPage(benchmark::State& state) {
    Session s(100000);
    long bytes = 0, moves = 0, erases = 0, others = 0, iters = 0;
    for (auto _ : state) {
        s.term->reset();
        next_page(FALSE, 1);
        update_display(false);
        bytes += s.term->bytes_out();
        moves += s.term->moves;
        erases += s.term->erases;
        others += s.term->reverses + s.term->colours;
        ++iters;
    }
    s.report(state, iters, bytes, moves, erases, others);
    state.counters["text_cells"] = 22 * 80;
}
// The fixed count keeps the pages inside the buffer: at 22 lines or fewer a page, 2,000 passes use
// at most 44,000 of its 100,000 lines.
BENCHMARK(BM_NextPage)->Iterations(2000);

// ---- colouring: the same C text drawn with colour (Arg 1) and without (0) ----

// A C file of nlines lines: comments (one of them over three lines),
// strings, keywords, types, numbers and preprocessor lines.
void fill_c(Buffer* bp, int nlines) {
    static const char* const shape[] = {
        "/* part %d: the quick brown fox jumps over the lazy dog */",
        "#include <stdio.h>",
        "static int walk_%d(const char *s, size_t n) {",
        "    // count the line ends of the text",
        "    for (size_t i = 0; i < n; ++i) {",
        "        if (s[i] == '\\n' && n > %d) return 0x%x;",
        "    }",
        "    printf(\"walked %d: %%s\\n\", s);",
        "    return %d;",
        "}",
        "/*",
        " * block %d, over lines",
        " */",
        "",
    };
    const int k = (int)(sizeof shape / sizeof shape[0]);
    char text[160];
    for (int i = 0; i < nlines; ++i) {
        std::snprintf(text, sizeof text, shape[i % k], i, i * 7);
        line_append(bp, text);
    }
}

struct CSession : Session {
    CSession(int nlines, bool colour) : Session(0) {
        term->set_colours(colour);
        run_command_line(colour ? "set $syntax TRUE" : "set $syntax FALSE");
        Buffer* bp = ed->cur_buffer;
        fill_c(bp, nlines);
        set_buffer_language(bp, syntax_find("C"));
        show_top();
    }
};

// The whole window drawn anew (the screen forgotten, as after ^L).
void BM_CWindowFull(benchmark::State& state) {
    CSession s(200, state.range(0) != 0);
    long bytes = 0, iters = 0;
    for (auto _ : state) {
        s.term->reset();
        ed->cur_window->win_flags |= W_FULL;
        clear_and_redraw(FALSE, 1);
        update_display(false);
        bytes += s.term->bytes_out();
        ++iters;
    }
    state.counters["bytes"] = iters ? (double)bytes / (double)iters : 0;
}
BENCHMARK(BM_CWindowFull)->Arg(0)->Arg(1);

// One character typed inside a line of code, then taken away again (the
// removal is not counted).
void BM_CTypeCharacter(benchmark::State& state) {
    CSession s(200, state.range(0) != 0);
    Window* w = ed->cur_window;
    w->dot_line = nth_line(5);   // "if (s[i] == '\n' ..."
    w->dot_off = 12;
    w->win_flags |= W_MOVED;
    update_display(false);
    long bytes = 0, iters = 0;
    for (auto _ : state) {
        s.term->reset();
        line_insert(1, 'x');
        update_display(false);
        bytes += s.term->bytes_out();
        ++iters;
        state.PauseTiming();
        --w->dot_off;
        line_delete(1, false);
        update_display(false);
        state.ResumeTiming();
    }
    state.counters["bytes"] = iters ? (double)bytes / (double)iters : 0;
}
BENCHMARK(BM_CTypeCharacter)->Arg(0)->Arg(1);

// A page forward through a large C file: every text row changes.
void BM_CNextPage(benchmark::State& state) {
    CSession s(100000, state.range(0) != 0);
    long bytes = 0, iters = 0;
    for (auto _ : state) {
        s.term->reset();
        next_page(FALSE, 1);
        update_display(false);
        bytes += s.term->bytes_out();
        ++iters;
    }
    state.counters["bytes"] = iters ? (double)bytes / (double)iters : 0;
}
BENCHMARK(BM_CNextPage)->Arg(0)->Arg(1)->Iterations(2000);

// From the top of a large C file to its end, nothing remembered there: the
// state at the last window's top is found by looking back.
void BM_CJumpToEnd(benchmark::State& state) {
    CSession s(100000, state.range(0) != 0);
    Buffer* bp = ed->cur_buffer;
    for (auto _ : state) {
        end_of_file(FALSE, 1);
        update_display(false);
        state.PauseTiming();
        beginning_of_file(FALSE, 1);
        update_display(false);
        syntax_forget_states(bp);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CJumpToEnd)->Arg(0)->Arg(1);

// One line of the C text coloured (Arg: which of its 14 shapes), again
// and again: the rules' own cost, the drawing aside.
void BM_CColourLine(benchmark::State& state) {
    CSession s(200, true);
    Language* L = syntax_find("C");
    TextLine* lp = nth_line((int)state.range(0));
    static uint16_t attr[SYNTAX_LIMIT];
    for (auto _ : state) {
        int n;
        benchmark::DoNotOptimize(syntax_colour_line(L, lp, 0, attr, &n));
    }
}
BENCHMARK(BM_CColourLine)->DenseRange(0, 13);

// The line being edited coloured again after a character typed into it
// (and taken away again): what the kept colouring saves.
void BM_CColourEditedLine(benchmark::State& state) {
    CSession s(200, true);
    Language* L = syntax_find("C");
    TextLine* lp = nth_line(5);
    static uint16_t attr[SYNTAX_LIMIT];
    Window* w = ed->cur_window;
    w->dot_line = lp;
    w->dot_off = 12;
    int n;
    syntax_colour_line(L, w->dot_line, 0, attr, &n, true);
    for (auto _ : state) {
        line_insert(1, 'x');
        benchmark::DoNotOptimize(syntax_colour_line(L, w->dot_line, 0, attr, &n, true));
        --w->dot_off;
        line_delete(1, false);
        benchmark::DoNotOptimize(syntax_colour_line(L, w->dot_line, 0, attr, &n, true));
    }
}
BENCHMARK(BM_CColourEditedLine);

}  // namespace

BENCHMARK_MAIN();
