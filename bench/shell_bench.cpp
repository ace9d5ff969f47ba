// filter-buffer of a large file through cat, against its yardstick timed in
// the same run: cat of the file into another file, plus the editor's own
// open and save of that file. Each pass times all three, so the ratio is
// taken on a machine in the same state.
//
// The file is $ORMLE_FILTER_FILE, else /tmp/bench-data/large.txt (the
// shared whole-program benchmark's 101 MiB file), else one of about 101
// MiB made here in the temporary directory.
#include <benchmark/benchmark.h>

#include "bench_editor.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "core/commands.h"
#include "files/fileio.h"
#include "system/scratch.h"
#include "text/buffer.h"
#include "text/undo.h"

namespace {

struct MadeFile {
    std::string name;
    ~MadeFile() {
        if (!name.empty()) std::remove(name.c_str());
    }
};
MadeFile made;

std::string input_file() {
    if (const char* f = std::getenv("ORMLE_FILTER_FILE")) return f;
    if (access("/tmp/bench-data/large.txt", R_OK) == 0) return "/tmp/bench-data/large.txt";
    if (!made.name.empty()) return made.name;
    made.name = scratch_directory() + "/ormle_shell_bench_" + std::to_string(getpid()) + ".txt";
    std::FILE* f = std::fopen(made.name.c_str(), "w");
    if (!f) std::abort();
    std::mt19937 rng(20240611);
    long long total = 0, want = 101LL << 20;
    while (total < want) {
        int len = (int)(rng() % 72);
        for (int i = 0; i < len; ++i) std::fputc(i % 7 == 6 ? ' ' : 'a' + (int)(rng() % 26), f);
        std::fputc('\n', f);
        total += len + 1;
    }
    std::fclose(f);
    return made.name;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_FilterThroughCat(benchmark::State& state) {
    const std::string in = input_file();
    const std::string out = scratch_directory() + "/ormle_shell_bench_out_" + std::to_string(getpid());
    const std::string cat = "cat '" + in + "' > '" + out + "'";
    double cat_s = 0, open_save_s = 0, filter_s = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchEditor be;
        Buffer* bp = ed->cur_buffer;
        state.ResumeTiming();

        auto t0 = std::chrono::steady_clock::now();
        if (std::system(cat.c_str()) != 0) state.SkipWithError("cat failed");
        cat_s += seconds_since(t0);

        t0 = std::chrono::steady_clock::now();
        file_read_into(bp, in.c_str(), false);
        file_write(out.c_str(), "w");
        open_save_s += seconds_since(t0);

        // as a key runs it: an undo boundary, then the command
        undo_push(UNDO_CMND, 1, nullptr);
        be.term.add_text("cat\r");
        t0 = std::chrono::steady_clock::now();
        if (filter_buffer(FALSE, 1) != TRUE) state.SkipWithError("filter failed");
        filter_s += seconds_since(t0);

        state.PauseTiming();
        std::remove(out.c_str());
        state.ResumeTiming();
    }
    double n = (double)state.iterations();
    state.counters["cat_ms"] = 1000 * cat_s / n;
    state.counters["open_save_ms"] = 1000 * open_save_s / n;
    state.counters["filter_ms"] = 1000 * filter_s / n;
    state.counters["ratio"] = filter_s / (cat_s + open_save_s);
}
BENCHMARK(BM_FilterThroughCat)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
