// Lock files guard files being edited against other editors, on this host
// or another one sharing the file system. The lock of path D/N is the file
// D/_xlk/N: the holder's process number, user, host and the time it was
// made, one per line.
#pragma once

#include <string>

// The lock directory and lock file of a path ("/_xlk/foo" for "/foo",
// "./_xlk/foo" for "foo").
struct LockPlace {
    std::string dir;        // the directory part, "/" or "." at the least
    std::string lock_dir;   // dir + "/_xlk"
    std::string lock_file;  // lock_dir + "/" + name
    std::string name;       // empty when the path ends in "/"
};
LockPlace lock_place(const std::string& path);

enum : int { LOCK_TAKEN = 0, LOCK_ERROR = 1, LOCK_HELD = 2 };
struct LockResult {
    int kind = LOCK_ERROR;
    std::string text;   // LOCK_ERROR: "LOCK ERROR -- ..."; LOCK_HELD: "user@host at time"
    int error = 0;      // the system error number behind a LOCK_ERROR
};
// Makes the lock file of path as this editor's, exclusively, unless someone
// else holds it; replaces a lock of a process that no longer runs here.
LockResult check_or_create_lock(const char* path);

// TRUE when the file may be edited (ours now, or the user took it over);
// ABORTED when not (an error, a full table, or the user declined).
int lock_file_for(const char* path);
// Removes this editor's lock of path (one that another editor has taken
// since is left alone) and then the lock directory when it is empty. An
// empty text on success, else "could not remove lock file".
std::string remove_lock_file(const char* path, int* error);
// Removes every lock this editor holds: FALSE when one could not be removed.
int unlock_all();
void report_lock_error(const std::string& text, int error);
// The same without messages, for ways out where the terminal is gone.
int unlock_all_quietly();
