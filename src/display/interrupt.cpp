/*
 * Polls the keyboard for the abort key in two stages: a call counter limits looks at the clock,
 * and the clock limits looks at the keys. Both marks live in ed->loop and carry over from run to
 * run.
 */
#include "display/interrupt.h"

#include <ctime>

#include "core/editor.h"
#include "core/report.h"
#include "terminal/terminal.h"

namespace {

constexpr int MAX_TYPEAHEAD = 64;
// calls between looks at the clock, and the time between looks at the keys
constexpr unsigned long CLOCK_EVERY = 64;
constexpr long long LOOK_EVERY_NS = 50'000'000;

long long now_ns() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

bool abort_key_waiting() {
    if (ed->hooks.end_if_requested) ed->hooks.end_if_requested();
    Terminal* t = ed->term;
    if (!t || !t->input_waiting()) return false;
    KeyCode keys[MAX_TYPEAHEAD];
    int n = 0;
    bool hit = false;
    while (n < MAX_TYPEAHEAD && t->input_waiting()) {
        KeyCode k = t->read_key();
        if (k == ed->loop.abort_key) {
            hit = true;
            break;
        }
        keys[n++] = k;
    }
    // The abort key itself is used up; only the keys read before it go back.
    for (int i = 0; i < n; ++i) t->push_back_key(keys[i]);
    return hit;
}

bool long_run_interrupted() {
    // Calls 64, 128 and so on go on to the clock.
    if (++ed->loop.run_polls % CLOCK_EVERY != 0) return false;
    return long_step_interrupted();
}

bool long_step_interrupted() {
    LoopState& L = ed->loop;
    if (ed->hooks.end_if_requested) ed->hooks.end_if_requested();
    long long now = now_ns();
    if (now - L.last_look_ns < LOOK_EVERY_NS) return false;
    L.last_look_ns = now;
    if (!abort_key_waiting()) return false;
    // A hit above means ed->term is not null.
    ed->term->beep();
    msg_write("%s", "[Aborted]");
    return true;
}
