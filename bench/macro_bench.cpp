// A procedure's !while loop: each pass adds to a counter with &add, moves
// down a line and inserts (and removes) a character. The cost of a pass
// must not depend on how many lines follow the loop in the procedure (the
// loop's jumps are resolved once, before the run) nor on how long the
// edited buffer is.
//
// ORMLE_BENCH_LOOPS sets the number of passes (default 1,000,000).
#include <benchmark/benchmark.h>

#include "bench_editor.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "core/editor.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "macro/procs.h"
#include "macro/variables.h"
#include "terminal/script_terminal.h"
#include "text/buffer.h"
#include "text/line.h"

namespace {

long loop_count() {
    const char* v = std::getenv("ORMLE_BENCH_LOOPS");
    long n = v ? std::atol(v) : 0;
    return n > 0 ? n : 1000000;
}

Buffer* make_procedure(long passes, int lines_after) {
    Buffer* bp = buffer_find("[bench]", true, B_INVISIBLE);
    std::string head[] = {
        "set $undoflag FALSE",
        "set %i 0",
        "!while &less %i " + std::to_string(passes),
        "  set %i &add %i 1",
        "  !force next-line",
        "  insert-string x",
        "  delete-previous-character",
        "!endwhile",
    };
    for (const std::string& l : head) line_append(bp, l.c_str());
    for (int i = 0; i < lines_after; ++i) line_append(bp, "set %after &add %after 1");
    return bp;
}

void fill_main(long lines) {
    Buffer* bp = ed->cur_buffer;
    for (long i = 0; i < lines; ++i) line_append(bp, "a line of the edited buffer");
    Window* wp = ed->cur_window;
    wp->dot_line = bp->header->succ();
    wp->dot_off = 0;
    wp->top_line = wp->dot_line;
}

void loop_pass(benchmark::State& state, long buffer_lines, int lines_after) {
    long passes = loop_count();
    for (auto _ : state) {
        state.PauseTiming();
        BenchEditor be;
        fill_main(buffer_lines);
        Buffer* proc = make_procedure(passes, lines_after);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        int s = run_procedure_buffer(proc);
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(s);
        double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
        state.counters["ns_per_pass"] = ns / (double)passes;
        if (s != TRUE || std::string(user_value("i")) != std::to_string(passes))
            state.SkipWithError("the procedure did not run its passes");
    }
}

void BM_LoopIn2MLineBuffer(benchmark::State& state) { loop_pass(state, 2000000, 0); }
void BM_LoopIn2MLineBufferWith1000LinesAfter(benchmark::State& state) {
    loop_pass(state, 2000000, 1000);
}
void BM_LoopIn10LineBuffer(benchmark::State& state) { loop_pass(state, 10, 0); }

BENCHMARK(BM_LoopIn2MLineBuffer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopIn2MLineBufferWith1000LinesAfter)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopIn10LineBuffer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
