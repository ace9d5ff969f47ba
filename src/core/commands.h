// Every command, declared from the command list (core/commands.def), and
// the name table built from it.
#pragma once

#include "core/records.h"

#define COMMAND(name, fn, state, purpose) int fn(int f, int n);
#include "core/commands.def"
#undef COMMAND

// The number of command names (aliases included).
constexpr int NCOMMANDS = 0
#define COMMAND(name, fn, state, purpose) +1
#include "core/commands.def"
#undef COMMAND
    ;

// Every command by name, in byte order, then a null entry.
extern const CommandName command_table[NCOMMANDS + 1];
// What each command of command_table does, in the same order.
extern const char* const command_purposes[NCOMMANDS];

CommandFn find_command(const char* name);
const char* command_name_of(CommandFn fn);  // first table name, or null
