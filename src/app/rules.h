// The colouring rules the editor is shipped with, in its own command
// language, run as it opens (a user's own, from a start-up file, come
// later and replace a language of the same name).
#pragma once

// Runs every shipped rule; the number of lines that failed (none, unless
// the rules themselves are wrong), the last one's message on the line.
int load_builtin_rules();
// The shipped rules, piece i (a command a line); null past the last.
const char* builtin_rules_text(int i);
