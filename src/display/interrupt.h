// Stopping long runs: repeated commands and insertions, fills, replaces and
// procedures look at the keyboard now and then for the abort key.
#pragma once

// Reads every key waiting (up to a screenful of type-ahead) and looks for
// the abort key among them; the others go back, in order, for later.
bool abort_key_waiting();
// For a loop that may run long: cheap on most calls, and at least every
// tenth of a second it looks for the abort key. True when the run must stop
// ("[Aborted]" is shown).
bool long_run_interrupted();
// The same for a loop whose every step may itself take long (one may copy
// a large text): looks at the clock on every call.
bool long_step_interrupted();
