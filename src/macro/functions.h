// The functions (&name) of the macro language.
#pragma once

#include <cstdint>

constexpr int NFUNCS = 50;

// Applies the function named (without "&"; matched on its first three
// letters, any case; the name is lower-cased in place), reading its
// arguments from the running command line. "ERROR" on failure. The result
// stays valid until the next function evaluation.
const char* eval_function(char* name);

const char* function_name(int idx);   // table order, without "&"

// The next pseudo-random number of the minimal standard generator ($seed).
int32_t next_random();
