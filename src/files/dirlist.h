// Scanning a directory for the names of its files and subdirectories.
#pragma once

// Opens the directory part of path (up to its last '/'; the current
// directory when there is none) and gives its first usable entry as a full
// path: the directory part followed by the name, with a '/' after a
// directory. Only directories and regular files are entries ("." and ".."
// included). Null when the directory cannot be opened or has no entry.
// The text stays valid until the next dir_first or dir_next.
const char* dir_first(const char* path);
// The next usable entry of that directory, or null at its end.
const char* dir_next();
