// The argument reader's command-line half: the next token, evaluated. The
// reader itself is take_argument (display/message.h), which comes here
// through the editor's hook while a command line runs.
#pragma once

#include "core/records.h"

// Reads the next token of the command line being executed into buf (size
// bytes, always terminated), evaluated; FALSE when it gives no value (buf
// then holds the raw token); a token longer than buf holds (or than a
// token buffer, NSTRING, when buf is smaller) is refused ("%Argument too long", FALSE, ed->macro.arg_cut set) rather than
// used cut. A value longer than buf holds is cut and ed->macro.arg_cut is
// set, so that readers of names can refuse it.
int command_line_argument(char* buf, int size);
