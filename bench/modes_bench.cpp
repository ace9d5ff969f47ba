// The position report against reading the file it reports on, and what a
// switch between two screens sends to the terminal.
//
// The file is the whole-program harness's 100 MiB file
// (/tmp/bench-data/large.txt, made by ../shared/bench/gen_data.py; the
// benchmarks that need it are skipped when it is missing, or take another
// file from ORMLE_BENCH_LARGE).
#include <benchmark/benchmark.h>

#include "bench_editor.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "commands/modes.h"
#include "core/commands.h"
#include "display/screen.h"
#include "files/fileio.h"
#include "text/buffer.h"
#include "text/charindex.h"
#include "text/line.h"

namespace {

std::string large_file() {
    const char* v = std::getenv("ORMLE_BENCH_LARGE");
    std::string path = v ? v : "/tmp/bench-data/large.txt";
    return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

void BM_ReadLargeFile(benchmark::State& state) {
    std::string path = large_file();
    if (path.empty()) {
        state.SkipWithError("no large file");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchEditor be;
            state.ResumeTiming();
            file_read_into(ed->cur_buffer, path.c_str(), false);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadLargeFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The large file read into the current buffer, the dot at per_mille of its
// lines; false (the benchmark skipped) without the file.
bool read_large_file(benchmark::State& state, long per_mille) {
    std::string path = large_file();
    if (path.empty()) {
        state.SkipWithError("no large file");
        return false;
    }
    Buffer* bp = ed->cur_buffer;
    file_read_into(bp, path.c_str(), false);
    long lines = 0;
    for (TextLine* lp = bp->header->succ(); lp != bp->header; lp = lp->succ()) ++lines;
    long target = lines * per_mille / 1000;
    TextLine* lp = bp->header->succ();
    for (long i = 0; i < target && lp->succ() != bp->header; ++i) lp = lp->succ();
    ed->cur_window->dot_line = lp;
    ed->cur_window->dot_off = 0;
    return true;
}

// buffer-position with the dot at a fraction (per mille) of the lines.
void BM_BufferPosition(benchmark::State& state) {
    BenchEditor be;
    if (!read_large_file(state, state.range(0))) return;
    BufferPosition p{};
    for (auto _ : state) {
        p = measure_position();
        benchmark::DoNotOptimize(p);
    }
    state.counters["line"] = (double)p.line;
}
BENCHMARK(BM_BufferPosition)->Arg(0)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The report after a change: a character typed, a line broken or two lines
// joined (the index takes them in), or any other change (one walk over
// every line makes the index anew: what every report cost without it).
enum class Change { type, split, join, other };
void position_after_change(benchmark::State& state, Change change) {
    BenchEditor be;
    if (!read_large_file(state, 500)) return;
    ed->set.undoflag = FALSE;
    BufferPosition p{};
    for (auto _ : state) {
        state.PauseTiming();
        if (change == Change::split)
            line_split();
        else if (change == Change::join)
            line_join();
        else if (change == Change::other)
            char_index_note_change();
        else
            line_insert(1, 'x');
        state.ResumeTiming();
        p = measure_position();
        benchmark::DoNotOptimize(p);
    }
}
void BM_BufferPositionAfterTyping(benchmark::State& state) { position_after_change(state, Change::type); }
BENCHMARK(BM_BufferPositionAfterTyping)->Unit(benchmark::kMicrosecond);
void BM_BufferPositionAfterANewLine(benchmark::State& state) { position_after_change(state, Change::split); }
BENCHMARK(BM_BufferPositionAfterANewLine)->Unit(benchmark::kMicrosecond);
// (the joined line grows by a line each time: counting its columns for the
// report is most of this one's cost)
void BM_BufferPositionAfterAJoin(benchmark::State& state) { position_after_change(state, Change::join); }
BENCHMARK(BM_BufferPositionAfterAJoin)->Unit(benchmark::kMicrosecond);
void BM_BufferPositionAfterOtherChanges(benchmark::State& state) { position_after_change(state, Change::other); }
BENCHMARK(BM_BufferPositionAfterOtherChanges)->Unit(benchmark::kMicrosecond);

// Two screens, each showing its own buffer of full rows: the bytes one
// switch and its redisplay send.
void BM_ScreenSwitch(benchmark::State& state) {
    BenchEditor be;
    Buffer* a = ed->cur_buffer;
    Buffer* b = buffer_find("other", true, 0);
    std::string row(79, 'a'), other(79, 'b');
    for (int i = 0; i < 100; ++i) {
        line_append(a, row.c_str());
        line_append(b, other.c_str());
    }
    ed->cur_window->dot_line = ed->cur_window->top_line = a->header->succ();
    Screen* main_s = ed->screen_list;
    Screen* second = new_screen("second", b);
    update_display(true);
    select_screen(second, false);
    update_display(true);
    long bytes = 0, iters = 0;
    bool to_main = true;
    for (auto _ : state) {
        be.term.reset_bytes_out();
        select_screen(to_main ? main_s : second, false);
        update_display(true);
        bytes += be.term.bytes_out();
        ++iters;
        to_main = !to_main;
    }
    state.counters["bytes"] = iters ? (double)bytes / (double)iters : 0;
    state.counters["screen_bytes"] = 24.0 * 80.0;
}
BENCHMARK(BM_ScreenSwitch);

}  // namespace

BENCHMARK_MAIN();
