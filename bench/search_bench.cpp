// Searching and replacing in large buffers, each case beside its baseline
// in the same run, so that the figures read as ratios:
//   - a plain search near the end of a 10 MB source-like file, beside a
//     memmem over the same bytes held in one block;
//   - patterns that backtrack (a*a*a*a*a*b over 100,000 a's, [^x]*y over
//     the 10 MB file), beside the plain search of that file;
//   - replacing every 'a' of a 1 MB line by "bb", beside replacing as many
//     a's spread one per line;
//   - replacing 100,000 words of the 10 MB file without asking, and saving
//     the result (the save alone beside it);
//   - how long a search runs after the abort key is typed (at most 0.1 s);
//   - a redisplay with the last match's highlight, its two ends far apart,
//     beside one with no highlight.
#include <benchmark/benchmark.h>

#include "bench_editor.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "commands/motion.h"
#include "core/commands.h"
#include "files/fileio.h"
#include "macro/cmdline.h"
#include "search/pattern.h"
#include "search/scan.h"
#include "text/line.h"

namespace {

// Source-like text without any 'y': "zqword" about every third line, the
// marker "zqmarkalpha" once at 99 %.
std::string make_text(long bytes, long words) {
    static const char* const vocab[] = {"int", "return", "if", "else", "for", "while", "static",
                                        "const", "buffer", "line", "count", "value", "index",
                                        "result", "next", "string", "TextLine*", "dot"};
    static const char* const punct[] = {" = ", ", ", "(", ")", ";", " + ", "->", ".", " ", " "};
    std::mt19937 rng(20241224);
    std::string out;
    out.reserve((size_t)bytes + 200);
    long every = 2;
    long n = 0, placed = 0;
    bool marked = false;
    while ((long)out.size() < bytes) {
        std::string l(4 * (rng() % 4), ' ');
        size_t target = 10 + rng() % 50;
        while (l.size() < target) {
            l += vocab[rng() % 18];
            l += punct[rng() % 10];
        }
        if (placed < words && n % every == 0) {
            l += " zqword";
            ++placed;
        }
        if (!marked && (long)out.size() > bytes / 100 * 99) {
            l += " zqmarkalpha";
            marked = true;
        }
        out += l;
        out += '\n';
        ++n;
    }
    return out;
}

struct BenchFile {
    std::string name;
    explicit BenchFile(const std::string& text) {
        const char* tmp = std::getenv("TMPDIR");
        name = std::string(tmp && *tmp ? tmp : "/tmp") + "/ormle_search_bench_" + std::to_string(getpid()) +
               "_" + std::to_string(text.size()) + ".txt";
        std::FILE* f = std::fopen(name.c_str(), "w");
        if (!f) std::abort();
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    ~BenchFile() { std::remove(name.c_str()); }
};

const std::string& medium_text() {
    static const std::string t = make_text(11L * 1000 * 1000, 100000);   // made once, never changed
    return t;
}
const BenchFile& medium_file() {
    static const BenchFile f(medium_text());
    return f;
}

void load(const std::string& name) {
    file_read_into(ed->cur_buffer, name.c_str(), false);
    ed->cur_window->dot_line = ed->cur_buffer->header->succ();
    ed->cur_window->dot_off = 0;
}

void to_top() {
    ed->cur_window->dot_line = ed->cur_buffer->header->succ();
    ed->cur_window->dot_off = 0;
}

// A buffer of the given lines (no file).
void fill(const std::string& line, long count) {
    for (long i = 0; i < count; ++i) line_append(ed->cur_buffer, line.c_str());
    to_top();
}

void BM_MemmemBaseline(benchmark::State& state) {
    const std::string& t = medium_text();
    for (auto _ : state) benchmark::DoNotOptimize(memmem(t.data(), t.size(), "zqmarkalpha", 11));
    state.SetBytesProcessed(state.iterations() * (int64_t)t.size());
}
BENCHMARK(BM_MemmemBaseline)->Unit(benchmark::kMillisecond);

void BM_PlainSearchNearEnd(benchmark::State& state) {
    BenchEditor be;
    load(medium_file().name);
    set_search_string("zqmarkalpha");
    int found = 0;
    for (auto _ : state) {
        to_top();
        found += scan(search_list(false), false, true, 1) == TRUE;
    }
    state.counters["found"] = found == (int)state.iterations();
    state.SetBytesProcessed(state.iterations() * (int64_t)medium_text().size());
}
BENCHMARK(BM_PlainSearchNearEnd)->Unit(benchmark::kMillisecond);

void magic_search(benchmark::State& state, const char* pattern, bool want) {
    ed->cur_buffer->modes |= MAGIC;
    set_search_string(pattern);
    compile_pattern();
    int right = 0;
    for (auto _ : state) {
        to_top();
        right += (scan(search_list(false), false, true, 1) == TRUE) == want;
    }
    state.counters["as_expected"] = right == (int)state.iterations();
}

void BM_StarredClassOverFile(benchmark::State& state) {
    BenchEditor be;
    load(medium_file().name);
    magic_search(state, "[^x]*y", false);
    state.SetBytesProcessed(state.iterations() * (int64_t)medium_text().size());
}
BENCHMARK(BM_StarredClassOverFile)->Unit(benchmark::kMillisecond);

void BM_NestedStarsOverLine(benchmark::State& state) {
    BenchEditor be;
    fill(std::string(100000, 'a'), 1);
    magic_search(state, "a*a*a*a*a*b", false);
}
BENCHMARK(BM_NestedStarsOverLine)->Unit(benchmark::kMillisecond);

// Each round on a fresh editor (made and freed outside the timing).
template <class Setup>
void replace_all(benchmark::State& state, Setup setup, const char* cmdline) {
    double subs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchEditor be;
            setup();
            state.ResumeTiming();
            run_command_line(cmdline);
            state.PauseTiming();
            subs = (double)std::strtol(ed->disp.last_message, nullptr, 10);
        }
        state.ResumeTiming();
    }
    state.counters["substitutions"] = subs;
}

void BM_ReplaceOnOneLongLine(benchmark::State& state) {
    replace_all(state, [] { fill(std::string(1000000, 'a'), 1); }, "replace-string a bb");
}
BENCHMARK(BM_ReplaceOnOneLongLine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReplaceSpreadOverLines(benchmark::State& state) {
    replace_all(state, [] { fill("a", 1000000); }, "replace-string a bb");
}
BENCHMARK(BM_ReplaceSpreadOverLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReplaceWordsInFile(benchmark::State& state) {
    replace_all(state, [] { load(medium_file().name); }, "replace-string zqword zqreplacement");
}
BENCHMARK(BM_ReplaceWordsInFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveFile(benchmark::State& state) {
    BenchEditor be;
    load(medium_file().name);
    std::string out = medium_file().name + ".out";
    for (auto _ : state) file_write(out.c_str(), "w");
    std::remove(out.c_str());
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The abort key is waiting when a long search starts (a backtracking
// pattern over 50 MB that holds no match): the time until it gives up. The
// key counts once the search has run $abort_grace_ms (50 ms).
void BM_AbortDuringSearch(benchmark::State& state) {
    BenchEditor be;
    fill(std::string(100, 'a'), 500000);
    ed->cur_buffer->modes |= MAGIC;
    set_search_string("[^x]*y");
    compile_pattern();
    int aborted = 0;
    for (auto _ : state) {
        to_top();
        be.term.add_key(ed->loop.abort_key);
        aborted += scan(search_list(false), false, true, 1) == ABORTED;
    }
    state.counters["aborted"] = aborted == (int)state.iterations();
}
BENCHMARK(BM_AbortDuringSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

void highlight(benchmark::State& state, bool marks) {
    BenchEditor be;
    fill("some text of a line", 1000000);
    Window* wp = ed->cur_window;
    TextLine* far = ed->cur_buffer->header->pred();
    // the window shows the middle; the marks lie at both ends of the buffer
    TextLine* mid = ed->cur_buffer->header->succ();
    for (int i = 0; i < 500000; ++i) mid = mid->succ();
    wp->dot_line = mid;
    wp->win_flags |= W_REFRAME;
    wp->mark_line[10] = marks ? ed->cur_buffer->header->succ() : nullptr;
    wp->mark_off[10] = 0;
    wp->mark_line[11] = marks ? far : nullptr;
    wp->mark_off[11] = 3;
    update_display(true);
    for (auto _ : state) {
        wp->dot_off = wp->dot_off ? 0 : 1;
        wp->win_flags |= W_MOVED;
        update_display(true);
    }
}

void BM_RedisplayHighlightFarEnds(benchmark::State& state) { highlight(state, true); }
BENCHMARK(BM_RedisplayHighlightFarEnds)->Unit(benchmark::kMicrosecond);

void BM_RedisplayNoHighlight(benchmark::State& state) { highlight(state, false); }
BENCHMARK(BM_RedisplayNoHighlight)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
