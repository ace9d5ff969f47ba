// The table of environment variables ($name), sorted in byte order, each
// with its reader and writer.
#pragma once

#include "core/records.h"

constexpr int NENVVARS = 96;

int env_index(const char* name);        // without "$"; -1 when unknown
const char* env_name(int idx);          // without "$"
const char* env_read(int idx);          // valid until the next evaluation
int env_write(int idx, const char* value);

// Points hook record b at the command called name, or at the procedure
// [name]; an empty name clears it. FALSE ("[No such function]") for neither.
int set_hook_target(KeyBinding* b, const char* name);
