// What the journal adds to a keystroke: typing into a file's buffer of
// 10,000 lines (a character, a line break every 64) with the journal
// hearing every change and the key reader handing each command's group to
// the writer, against the same typing with the journal not hearing at all;
// the text's work alone, and with the screen brought up to date after each
// key as the loop does. The colouring hears the changes in both.
// The writer thread writes and syncs on its own core: the figure to compare
// is the CPU time of the typing thread.
#include <benchmark/benchmark.h>

#include "bench_editor.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/changes.h"
#include "display/syntax.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "text/buffer.h"
#include "text/line.h"

namespace {

// A scratch state folder and the file typed into, removed at exit.
struct Scratch {
    std::string dir;
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/ormle_journal_bench_XXXXXX";
        if (mkdtemp(templ.data())) dir = templ;
        setenv("XDG_STATE_HOME", dir.c_str(), 1);
        std::FILE* f = std::fopen(file().c_str(), "w");
        if (!f) std::abort();
        for (int i = 0; i < 10000; ++i) std::fprintf(f, "line %d of the text typed into\n", i);
        std::fclose(f);
    }
    ~Scratch() {
        std::string cmd = "rm -rf '" + dir + "'";
        if (!dir.empty() && std::system(cmd.c_str()) != 0) std::fprintf(stderr, "left %s\n", dir.c_str());
    }
    std::string file() const { return dir + "/typed.txt"; }
};

// The change hooks with the colouring's notes and without the journal's.
ChangeHooks without_journal() {
    ChangeHooks c;
    c.inserted = [](Buffer* bp, TextLine* lp, int32_t, const unsigned char*, int32_t) {
        syntax_note_change(bp, lp, false);
    };
    c.split = [](Buffer* bp, TextLine* lp, int32_t) { syntax_note_change(bp, lp, false); };
    c.deleted = [](Buffer* bp, TextLine* lp, int32_t, int32_t) { syntax_note_change(bp, lp, false); };
    c.joined = [](Buffer* bp, TextLine* lp) { syntax_note_change(bp, lp, false); };
    c.new_line = [](Buffer* bp, TextLine* before, const unsigned char*, int32_t) {
        syntax_note_change(bp, before, true);
    };
    c.line_dropped = [](Buffer* bp, TextLine* lp) { syntax_note_change(bp, lp, true); };
    c.narrowed = syntax_forget_states;
    c.widened = syntax_forget_states;
    c.emptied = syntax_forget_states;
    return c;
}

void type_keys(benchmark::State& state, bool journal, bool display) {
    static Scratch scratch;
    BenchEditor be;
    if (!journal) ed->hooks.changes = without_journal();
    file_read_into(ed->cur_buffer, scratch.file().c_str(), false);
    Window* wp = ed->cur_window;
    for (int i = 0; i < 5000; ++i) wp->dot_line = wp->dot_line->succ();
    wp->dot_off = 0;
    int k = 0;
    for (auto _ : state) {
        execute_key(++k % 64 ? 'x' : (CTRL | 'M'), FALSE, 1);
        if (display) update_display(false);
        note_commands_done();
    }
    journal_flush();
    if (journal && journal_path_of(ed->cur_buffer).empty()) state.SkipWithError("no journal was kept");
    if (!journal && !journal_path_of(ed->cur_buffer).empty()) state.SkipWithError("a journal was kept");
}

void BM_TypingJournalOff(benchmark::State& state) { type_keys(state, false, false); }
void BM_TypingJournalOn(benchmark::State& state) { type_keys(state, true, false); }
void BM_TypingShownJournalOff(benchmark::State& state) { type_keys(state, false, true); }
void BM_TypingShownJournalOn(benchmark::State& state) { type_keys(state, true, true); }

}  // namespace

// in turn, so that a drift of the machine's speed falls on both
BENCHMARK(BM_TypingJournalOff)->Iterations(1 << 20);
BENCHMARK(BM_TypingJournalOn)->Iterations(1 << 20);
BENCHMARK(BM_TypingJournalOff)->Iterations(1 << 20);
BENCHMARK(BM_TypingJournalOn)->Iterations(1 << 20);
BENCHMARK(BM_TypingJournalOff)->Iterations(1 << 20);
BENCHMARK(BM_TypingJournalOn)->Iterations(1 << 20);
BENCHMARK(BM_TypingShownJournalOff)->Iterations(1 << 18);
BENCHMARK(BM_TypingShownJournalOn)->Iterations(1 << 18);
BENCHMARK(BM_TypingShownJournalOff)->Iterations(1 << 18);
BENCHMARK(BM_TypingShownJournalOn)->Iterations(1 << 18);
BENCHMARK(BM_TypingShownJournalOff)->Iterations(1 << 18);
BENCHMARK(BM_TypingShownJournalOn)->Iterations(1 << 18);

BENCHMARK_MAIN();
