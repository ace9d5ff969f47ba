// Turning one argument token into a value.
#pragma once

// The value of a token, or null when the token gives none (a directive, a
// label, an aborted "@" prompt, an unknown "#" buffer). token is a writable
// buffer of at least NSTRING bytes; "@" and "#" tokens are overwritten.
// The value stays valid until the next evaluation: copy what you keep.
const char* eval_token(char* token);

// The next token of the running command line, evaluated, into dest
// (NSTRING bytes, at most NSTRING - 1 characters). FALSE when the token
// gives no value (dest then holds the raw token).
int take_evaluated_token(char* dest);
