// The help file, the binding list of describe-bindings and apropos, and the
// search for start-up and help files.
#pragma once

#include "core/records.h"

// A readable file of that name: the name itself when it holds a path,
// else in $HOME first when home_first, then the current directory, along
// PATH, then /usr/local/ and /usr/lib/; null when there is none. The text
// stays valid until the next call.
const char* find_file_on_path(const char* name, bool home_first);
// Shows the binding list (every command when all, else those whose name
// contains pattern) in a pop-up.
int build_binding_list(bool all, const char* pattern);
// The lines of the binding list, appended to bp.
int fill_binding_list(Buffer* bp, bool all, const char* pattern);
