// Reading a large source-like file into a buffer, and what it costs
// afterwards: scanning the file for lines, building the lines (packed),
// numbering the last line (as the first keystroke after going to the end
// does), and freeing every line again.
//
// The file is generated once in the temporary directory: lines of 0..120
// bytes, about 31 on average, as bench/whole_program.py makes them.
#include <benchmark/benchmark.h>

#include "bench_editor.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/editor.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "files/fileio.h"
#include "terminal/script_terminal.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/linepool.h"
#include "text/mem.h"
#include "text/undo.h"

namespace {

std::string make_line(std::mt19937& rng) {
    static const char* const words[] = {"int", "return", "if", "else", "for", "while", "static",
                                        "const", "buffer", "line", "count", "value", "index",
                                        "result", "next", "std::string", "TextLine*", "dot"};
    static const char* const punct[] = {" = ", ", ", "(", ")", ";", " + ", "->", ".", " ", " "};
    std::uniform_real_distribution<double> u(0, 1);
    if (u(rng) < 0.13) return "";
    std::exponential_distribution<double> len(1.0 / 36.0);
    size_t target = std::min<size_t>(120, 1 + static_cast<size_t>(len(rng)));
    std::string s(std::min<size_t>(4 * (rng() % 4), target / 2), ' ');
    while (s.size() < target) {
        s += words[rng() % (sizeof words / sizeof *words)];
        s += punct[rng() % (sizeof punct / sizeof *punct)];
    }
    s.resize(target);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The files made so far, removed at exit.
struct BenchFiles {
    std::vector<std::string> names;
    ~BenchFiles() {
        for (const std::string& n : names) std::remove(n.c_str());
    }
};
BenchFiles made;

// A file of about mb megabytes, made once per size.
std::string bench_file(int mb) {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/ormle_lines_bench_" +
                       std::to_string(getpid()) + "_" + std::to_string(mb) + ".txt";
    for (const std::string& n : made.names)
        if (n == name) return name;
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) std::abort();
    made.names.push_back(name);
    std::mt19937 rng(20240611);
    std::vector<std::string> pool(4096);
    for (auto& l : pool) l = make_line(rng);
    long long total = 0, want = static_cast<long long>(mb) * 1000 * 1000;
    while (total < want) {
        const std::string& l = pool[rng() % pool.size()];
        std::fwrite(l.data(), 1, l.size(), f);
        std::fputc('\n', f);
        total += static_cast<long long>(l.size()) + 1;
    }
    std::fclose(f);
    return name;
}

// Only the file layer: every line found and handed out, nothing built.
void BM_ScanLines(benchmark::State& state) {
    BenchEditor be;
    const std::string name = bench_file(static_cast<int>(state.range(0)));
    long lines = 0;
    for (auto _ : state) {
        fio_open_read(name.c_str());
        unsigned char* text;
        int len;
        lines = 0;
        while (fio_get_line(&text, &len) == FIO_OK) ++lines;
        fio_close();
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(state.range(0)) * 1000 * 1000);
}
BENCHMARK(BM_ScanLines)->Arg(10)->Unit(benchmark::kMillisecond);

// The whole read into a fresh buffer (making and freeing the editor is not
// timed).
void BM_ReadFile(benchmark::State& state) {
    const std::string name = bench_file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchEditor be;
            state.ResumeTiming();
            file_read_into(ed->cur_buffer, name.c_str(), false);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(state.range(0)) * 1000 * 1000);
}
BENCHMARK(BM_ReadFile)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The line number of the end of the buffer and of its last line, with no
// cached number: what the first change after going to the end asks.
void BM_NumberAtEnd(benchmark::State& state) {
    BenchEditor be;
    Buffer* bp = ed->cur_buffer;
    file_read_into(bp, bench_file(10).c_str(), false);
    TextLine* last = bp->header->pred();
    for (auto _ : state) {
        lnum_forget(bp);
        benchmark::DoNotOptimize(line_number(bp, bp->header));
        lnum_forget(bp);
        benchmark::DoNotOptimize(line_number(bp, last));
    }
}
BENCHMARK(BM_NumberAtEnd)->Unit(benchmark::kMicrosecond);

// Freeing every line of a read buffer, as quitting does.
void BM_FreeLines(benchmark::State& state) {
    BenchEditor be;
    const std::string name = bench_file(10);
    Buffer* bp = ed->cur_buffer;
    for (auto _ : state) {
        state.PauseTiming();
        file_read_into(bp, name.c_str(), false);
        TextLine* hp = bp->header;
        state.ResumeTiming();
        while (hp->succ() != hp) {
            TextLine* lp = hp->succ();
            hp->set_succ(lp->succ());
            mem_free(lp);
        }
        hp->set_pred(hp);
        bp->line_count = 0;
    }
    state.counters["chunks_left"] = linepool_chunk_count();
}
BENCHMARK(BM_FreeLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
