// Running stored procedures and command files.
#pragma once

#include "core/records.h"

int run_procedure_buffer(Buffer* bp);

// Where a command file was found: a file named with its path, or found in
// the home directory, is the user's choice; one found in the current
// directory or along PATH runs only when it is the user's (or root's) and
// no one else may write it.
enum : int { FOUND_NAMED, FOUND_IN_HOME, FOUND_ON_PATH };

// Runs the file at path as a procedure in a buffer of its own, which is
// deleted again when the run succeeds and no window shows it. Whether the
// file is trusted is judged from the path (under $HOME or not).
int run_command_file(const char* path);
int run_command_file_from(const char* path, int found);
// For a name looked up with find_file_on_path: how path was found.
int found_how(const char* name, const char* path);

// bp is being deleted: nothing may keep pointing at it.
void macro_forget_buffer(const Buffer* bp);
