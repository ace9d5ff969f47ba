// State of file locking: the locks this editor holds.
#pragma once

constexpr int LOCK_TABLE_SIZE = 256;

struct LockState {
    // Heap copies (mem_get) of the paths whose lock files this editor made,
    // each in its absolute form (the real directory, then the name), so that
    // one file named two ways has one entry.
    char* lock_table[LOCK_TABLE_SIZE] = {};
    int lock_count = 0;
    // why the last lock_file_for could not lock (empty: it could, or the
    // user declined), for the file reader's note on its VIEW fallback
    char refused[192] = "";
};
