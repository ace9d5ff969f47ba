// The argument reader of every command: on a command line it takes and
// evaluates the next token; interactively it prompts.
#pragma once

#include "core/records.h"

int take_argument(const char* prompt, char* buf, int size, KeyCode terminator);
