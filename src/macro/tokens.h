// Cutting tokens from a command line.
#pragma once

// Cuts the token that starts at src (after blanks) into dest, at most
// size - 1 characters (the rest of a longer token is consumed and dropped),
// always terminated. A quoted token keeps its opening quote and loses its
// closing one; "~" escapes the next character. Returns the position after
// the token and its terminator.
const char* split_token(const char* src, char* dest, int size);

// The next token of the running command line (ed->macro.line_cursor),
// unevaluated; the cursor moves past it. With no line, or at its end, the
// token is empty.
void next_token(char* dest, int size);
