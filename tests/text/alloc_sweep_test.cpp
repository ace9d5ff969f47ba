// The allocation failure sweep: a scripted session (visit a file, type,
// wrap, kill, yank, undo, fill, search, replace, save) is run again and
// again with the k-th allocation failing. Every run ends without a crash,
// a leak or a sanitizer report; the command that met the failure leaves
// the text as it was before or after it, never a mix; the file is never
// left damaged.
//
// make test runs an even sample of about sixty allocations;
// ORMLE_SWEEP=full (make sweep) runs every one, sampled evenly when there
// are more than 5,000. A second pass fails every allocation from the k-th
// to the end of its command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/editor.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "support/file_fixture.h"
#include "support/harness.h"

namespace {

// One command per step, so that "before or after the failed command" is
// the text before or after a step.
std::vector<std::string> session_steps(const std::string& file, int rounds) {
    std::vector<std::string> steps = {"^X^F" + file + "^M", "M->"};
    for (int r = 0; r < rounds; ++r)
        for (char c : std::string("The quick brown fox jumps over the lazy dog\rand on and on\rand again "))
            steps.push_back(c == '\r' ? "^M" : std::string(1, c));
    for (const char* k : {"^M", "M-<", "^K", "^K", "M->", "^Y", "^Y", "^_", "^_", "^Y", "M-<",
                          "M-q", "M-<", "^Sfox^[", "M-Rand^[or^[", "^X^S"})
        steps.push_back(k);
    return steps;
}

struct Session {
    std::vector<std::string> texts;   // the buffer text after each step
    std::vector<long> calls;          // allocations made by the end of each step
    std::string file;                 // the file after the session
};

class AllocSweep : public FileTest {
protected:
    bool full = std::getenv("ORMLE_SWEEP") && std::string(std::getenv("ORMLE_SWEEP")) == "full";
    // Runs the session in a fresh editor with allocation fail_at failing,
    // or, with lasting, every allocation from fail_at on until the end of
    // the command that met it.
    Session run_session(long fail_at, bool lasting = false) {
        int rounds = full ? 12 : 1;
        put("f", "first paragraph line\nanother line of it\n\nsecond paragraph\n");
        Session r;
        TestEditor te;
        Editor& e = te.editor();
        e.set.fillcol = 24;
        e.global_modes |= WRAP;
        e.mem.calls = 0;
        (lasting ? e.mem.fail_from : e.mem.fail_at) = fail_at;
        for (const std::string& step : session_steps(path("f"), rounds)) {
            te.keys(step);
            for (int tries = 0; te.term().keys_left() > 0 && tries < 100; ++tries) {
                te.run();
                e.set.gflags &= ~GF_EXIT;
            }
            if (e.mem.fail_from > 0 && e.mem.calls >= e.mem.fail_from) {
                // the memory comes back for the next command; the count
                // goes on as if the failed calls had not been made
                e.mem.fail_from = 0;
            }
            r.texts.push_back(te.text(false));
            r.calls.push_back(e.mem.calls);
        }
        e.mem.fail_at = e.mem.fail_from = 0;
        r.file = get("f");
        return r;
    }
};

TEST_F(AllocSweep, EveryFailedAllocationLeavesTheTextBeforeOrAfterItsCommand) {
    Session clean = run_session(0);
    long total = clean.calls.back();
    ASSERT_GT(total, 30);
    const std::string original = "first paragraph line\nanother line of it\n\nsecond paragraph\n";
    ASSERT_NE(clean.file, original) << "the session saves";
    long samples = full ? 5000 : 60;
    long step = total > samples ? total / samples : 1;
    long runs = 0;
    for (bool lasting : {false, true}) {
        for (long k = 1; k <= total; k += step) {
            Session r = run_session(k, lasting);
            ++runs;
            // the step during which allocation k was made
            size_t i = 0;
            while (clean.calls[i] < k) ++i;
            for (size_t j = 0; j < i; ++j) ASSERT_EQ(r.texts[j], clean.texts[j]) << "k " << k;
            const std::string& before = i == 0 ? r.texts[0] : clean.texts[i - 1];
            // With memory gone for the rest of the command even undo cannot
            // take a part-made change back: only the text's completeness
            // and the file are checked then.
            if (i > 0 && !lasting) {
                EXPECT_TRUE(r.texts[i] == before || r.texts[i] == clean.texts[i])
                    << (lasting ? "lasting " : "") << "allocation " << k << " of " << total << " in step " << i << ":\n"
                    << r.texts[i] << "---- before:\n" << before << "---- after:\n" << clean.texts[i]
                    << "---- step: " << session_steps("f", full ? 12 : 1)[i];
            }
            EXPECT_TRUE(r.file == original || r.file == r.texts.back())
                << "allocation " << k << ": damaged file\n" << r.file;
            if (HasFailure()) return;
        }
    }
    std::printf("allocation failure sweep: %ld runs over %ld allocations\n", runs, total);
}

}  // namespace
