// Tag lookups in a tags file of 1,000,000 entries: the one indexing pass,
// and a lookup once indexed (bisection when sorted, a scan of the class
// when not).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench_editor.h"
#include "files/tags.h"

namespace {

// Times indexing a generated tags file and looking names up in it. Each benchmark writes its own
// temporary file, opens a record on it, and closes the record before the file is unlinked. The
// lookup benchmark builds the index first, untimed, ahead of its loop.
struct BigTags {
    std::string path;
    explicit BigTags(bool sorted) {
        char tmpl[] = "/tmp/ormle_tags_bench_XXXXXX";
        int fd = mkstemp(tmpl);
        path = tmpl;
        std::FILE* f = fdopen(fd, "w");
        if (!sorted) std::fputs("!_TAG_FILE_SORTED\t0\t/0=unsorted/\n", f);
        for (int i = 0; i < 1000000; ++i) {
            // 7919 shares no factor with 1,000,000, so each number appears once, out of order: i =
            // 127 gives 1,005,713, hence 5713. The product outgrows a 32-bit int, so it is
            // computed as long long.
            int k = sorted ? i : (int)((i * 7919LL) % 1000000);
            std::fprintf(f, "name%07d\tsrc/file%d.c\t/^int name%07d(void)$/;\"\tf\n", k, k % 100, k);
        }
        std::fclose(f);
    }
    ~BigTags() { unlink(path.c_str()); }
};

TagsFile* open_record(const std::string& path) {
    auto* tf = new TagsFile{};
    tf->file = std::fopen(path.c_str(), "r");
    return tf;
}

void close_record(TagsFile* tf) {
    std::fclose(tf->file);
    delete tf;
}

void BM_TagsIndex(benchmark::State& state) {
    BenchEditor be;
    EditorScope use(be.e);
    BigTags big(true);
    TagsFile* tf = open_record(big.path);
    for (auto _ : state) tags_index(tf);
    close_record(tf);
}
BENCHMARK(BM_TagsIndex)->Unit(benchmark::kMillisecond);

void BM_TagsLookup(benchmark::State& state) {
    BenchEditor be;
    EditorScope use(be.e);
    BigTags big(state.range(0) != 0);
    TagsFile* tf = open_record(big.path);
    tags_index(tf);
    std::string line;
    int k = 0;
    for (auto _ : state) {
        char name[32];
        // The step cycles through 64 existing names spread over the number range: 390625, 781250,
        // 171875 and so on, back to 0.
        std::snprintf(name, sizeof name, "name%07d", (k = (k + 390625) % 1000000));
        benchmark::DoNotOptimize(tags_find(tf, name, false, &line));
    }
    close_record(tf);
}
// 1: sorted (bisection); 0: unsorted (the class is scanned)
BENCHMARK(BM_TagsLookup)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
