// Asking for a buffer or file name at the message line, with a default.
#pragma once

// Shows "prompt: " or "prompt[default]: " and reads a reply of at most
// size - 1 characters into buf, completing names of the given kind
// (CMPL_BUFFER or CMPL_FILE, system/complete.h). An empty reply takes the
// default. TRUE with a name in buf, FALSE when there is none, ABORTED when
// the user aborted.
int ask_completed_name(const char* prompt, const char* dflt, int kind, char* buf, int size);

// ask_completed_name with the kind told by the size: a buffer of NFILEN
// bytes holds a file name, a smaller one a buffer name.
int ask_name(const char* prompt, const char* dflt, char* buf, int size);

// Reads a reply with a prompt whose text may hold data ('%' is shown as is).
int ask_plain(const char* prompt, char* buf, int size);
