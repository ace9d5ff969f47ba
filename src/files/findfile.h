// Finding a readable file along the search path.
#pragma once

#include <cstddef>

// A readable file of that name: the name itself when it holds a path,
// else in $HOME first when home_first, then the current directory, along
// PATH, then /usr/local/ and /usr/lib/; null when there is none. The text
// stays valid until the next call.
const char* find_file_on_path(const char* name, bool home_first);
// dir (dlen bytes) + sep + name, built in the result buffer
// find_file_on_path uses and tried: the path when that file is readable,
// else null. A path that would not fit is skipped, never cut.
const char* try_file_path(const char* dir, size_t dlen, const char* sep, const char* name);
