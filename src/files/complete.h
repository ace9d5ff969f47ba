// Names read at the message line with completion: commands, buffers, files.
#pragma once

#include "core/records.h"

enum : int { CMPL_BUFFER = 0, CMPL_COMMAND = 1, CMPL_FILE = 2 };

// Longest reply completion builds by itself; typed text may go further.
constexpr int NCOMPLETE = 127;

// Reads a name of the given kind: space, tab and the search terminator
// complete it, '?' lists the candidates in "[Completion list]", and for
// file names "~user/" and "$VAR/" expand. max is the size of the caller's
// name buffer: the reply holds at most max - 1 characters (and never more
// than the reply area). An Enter on nothing takes dflt when there is one.
// While a command line runs the reply is its next argument instead.
// Returns the reply (in the reply area, or dflt itself), valid until the
// next call; null when aborted or when the command line gave no argument.
// *status, when given: TRUE for a name, FALSE for an empty reply or none,
// ABORTED after an abort.
const char* complete_name(const char* prompt, const char* dflt, int kind, int max,
                          int* status = nullptr);

// complete_name, with the reply copied into buf (size bytes, the max):
// TRUE with a name, FALSE with an empty reply or none, ABORTED.
int complete_into(const char* prompt, const char* dflt, int kind, char* buf, int size);

// The command named at the prompt (shown as it stands), or null: none
// given, no such command, or aborted (then *status is ABORTED).
CommandFn ask_command_name(const char* prompt, int* status = nullptr);
// The buffer named at "prompt[dflt]: ", created when create is set and it
// does not exist; null when there is none (or on an abort: *status ABORTED).
Buffer* ask_buffer_name(const char* prompt, const char* dflt, bool create,
                        int* status = nullptr);
// A file name, offering the current buffer's file as the default; null or
// an empty text when there is none.
const char* ask_file_name(const char* prompt, int* status = nullptr);
