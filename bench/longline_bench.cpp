// Redisplay at the end of one long line: a character typed at the line's
// end and shown, then taken back and shown, on lines of 80 bytes, 1 kB, 1 MB and
// 100 MB. The CPU time per iteration should not grow with the line.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_editor.h"
#include "commands/motion.h"
#include "core/commands.h"
#include "text/line.h"

namespace {

void BM_TypeAtLongLineEnd(benchmark::State& state) {
    BenchEditor b;
    EditorScope use(b.e);
    // words and tabs, as minified text or a log holds them
    const std::string piece = "alpha\tbeta gamma,delta;";
    std::string text;
    text.reserve((size_t)state.range(0) + piece.size());
    while (text.size() < (size_t)state.range(0)) text += piece;
    text.resize((size_t)state.range(0));
    line_insert_bytes(reinterpret_cast<const unsigned char*>(text.data()), (int)text.size());
    end_of_line(FALSE, 1);
    update_display(true);
    for (auto _ : state) {
        line_insert(1, 'x');
        update_display(true);
        line_delete(-1, false);
        update_display(true);
    }
    state.SetLabel(std::to_string(state.range(0)) + " bytes");
}
BENCHMARK(BM_TypeAtLongLineEnd)->Arg(80)->Arg(1000)->Arg(1000000)->Arg(100000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
