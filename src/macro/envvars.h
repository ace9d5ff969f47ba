// The table of environment variables ($name), sorted in byte order, each
// with its reader and writer.
#pragma once

constexpr int NENVVARS = 92;

int env_index(const char* name);        // without "$"; -1 when unknown
const char* env_name(int idx);          // without "$"
const char* env_read(int idx);          // valid until the next evaluation
int env_write(int idx, const char* value);
