// Running one command line: an optional numeric argument, then a command
// or a procedure by name, its arguments taken from the rest of the line.
#pragma once

#include "core/records.h"

// Runs text as a command line; sets $status. A line is skipped (TRUE) while
// a false !if is open.
int run_command_line(const char* text);

// "[" + name + "]" into out (NBUFN bytes); false when that does not fit,
// so that a long name is never looked up cut.
bool procedure_buffer_name(char* out, const char* name);

// Reports a procedure error: the message (a message text whose "%%" shows
// as "%"), the buffer and the 1-based line number, forced onto the message
// line; the command loop then waits for a key before redrawing. A reason
// (what the failing line said) follows the report the waiting shows.
void macro_error(const char* message, Buffer* bp, int line_number, const char* reason = nullptr);
