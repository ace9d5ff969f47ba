// The argument reader of every command: on a command line it takes and
// evaluates the next token; interactively it prompts.
#pragma once

#include "core/records.h"

// Reads one argument into buf (size bytes, always terminated). On a command
// line: the next token, evaluated; FALSE when it gives no value (buf then
// holds the raw token); a token longer than a token buffer holds is refused
// ("%Argument too long", FALSE, ed->macro.arg_cut set) rather than used
// cut. A value longer than
// buf holds is cut and ed->macro.arg_cut is set, so that readers of names
// can refuse it. Interactively: prompt (a message format) is shown when
// $discmd is on and the reply is read up to the terminator key.
int take_argument(const char* prompt, char* buf, int size, KeyCode terminator);
