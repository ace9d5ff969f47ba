// The interactive trace of procedure lines while $debug is on.
#pragma once

#include "macro/directives.h"

// Shows the line about to run and asks what to do: true runs it, false
// aborts the execution. May turn $debug off or set x.step_over.
bool debug_step(Execution& x, const char* text);
