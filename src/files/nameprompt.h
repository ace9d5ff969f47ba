// Asking for a buffer or file name at the message line, with a default.
#pragma once

// Shows "prompt: " or "prompt[default]: " and reads a reply of at most
// size - 1 characters into buf. An empty reply takes the default. TRUE with
// a name in buf, FALSE when there is none, ABORTED when the user aborted.
// (Plain reply for now; name completion plugs in here.)
int ask_name(const char* prompt, const char* dflt, char* buf, int size);

// Reads a reply with a prompt whose text may hold data ('%' is shown as is).
int ask_plain(const char* prompt, char* buf, int size);
