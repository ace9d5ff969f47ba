// One keystroke's worth of text store work (a command boundary, one
// inserted character with its undo record, a step of the dot) must cost
// the same at the last line of a 2,000,000-line buffer as at line 5 of a
// 10-line buffer: the record's line number comes from the per-buffer cache.
#include <benchmark/benchmark.h>

#include "bench_editor.h"

#include <cstring>
#include <string>

#include "core/editor.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "terminal/script_terminal.h"
#include "text/line.h"
#include "text/undo.h"

namespace {

constexpr int LINE_LEN = 512;  // the dot walks it in LINE_LEN keystrokes

// Puts a fresh copy of the typing line in place of the dot's line, with
// no history; the dot at its start and the line-number cache warm.
void renew_typing_line(const std::string& text) {
    Buffer* bp = ed->cur_buffer;
    Window* wp = ed->cur_window;
    ed->set.undoflag = FALSE;
    line_free(wp->dot_line);
    line_split();  // an empty line before the dot's
    wp->dot_line = wp->dot_line->pred();
    wp->dot_off = 0;
    line_insert_run(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    wp->dot_off = 0;
    undo_free_all(bp);
    ed->set.undoflag = TRUE;
    line_number(bp, wp->dot_line);
}

void type_at(benchmark::State& state, int lines, int at_line) {
    BenchEditor be;
    Buffer* bp = ed->cur_buffer;
    Window* wp = ed->cur_window;
    const std::string filler = "some text on a line of the buffer";
    for (int i = 0; i < lines; ++i)
        line_append_bytes(bp, reinterpret_cast<const unsigned char*>(filler.data()),
                          static_cast<int>(filler.size()));
    lnum_forget(bp);
    TextLine* lp = bp->header->succ();
    for (int i = 1; i < at_line; ++i) lp = lp->succ();
    wp->dot_line = lp;
    wp->dot_off = 0;
    const std::string typing(LINE_LEN, 'a');
    renew_typing_line(typing);

    int k = 0;
    for (auto _ : state) {
        undo_push(UNDO_CMND, 1, nullptr);
        line_insert(1, 'x');
        if (wp->dot_off < wp->dot_line->used_len) ++wp->dot_off;
        if (++k == LINE_LEN) {
            state.PauseTiming();
            renew_typing_line(typing);
            k = 0;
            state.ResumeTiming();
        }
    }
    if (line_number(bp, wp->dot_line) != at_line) state.SkipWithError("dot left its line");
}

void BM_TypeAtLastLineOf2M(benchmark::State& state) { type_at(state, 2000000, 2000000); }
void BM_TypeAtLine5Of10(benchmark::State& state) { type_at(state, 10, 5); }

}  // namespace

BENCHMARK(BM_TypeAtLastLineOf2M)->Iterations(1 << 21);
BENCHMARK(BM_TypeAtLine5Of10)->Iterations(1 << 21);

BENCHMARK_MAIN();
