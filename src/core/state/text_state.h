// State of the text store: allocation wrappers, undo and the kill ring.
#pragma once

#include <cstddef>

#include "core/records.h"

// The head of a chunk; its lines follow it.
struct PoolChunk {
    size_t size;  // bytes of the chunk, this head included
    size_t live;  // lines handed out and not yet freed
    bool open;    // a run may still add lines
};

// One run of packing (one file read): the chunk being filled, its free
// stretch [next, limit), and the size of the next chunk. Chunks grow from
// small to large within a run, so a short file takes little memory and a
// long one few chunks.
struct LinePack {
    PoolChunk* open = nullptr;
    char* next = nullptr;
    char* limit = nullptr;
    size_t next_size = 0;
};

// The table of live chunks, sorted by address (lives in ed->mem).
struct PoolTable {
    PoolTable() = default;
    PoolTable(const PoolTable&) = delete;
    PoolTable& operator=(const PoolTable&) = delete;
    ~PoolTable();  // frees the table itself; chunks still holding lines leak

    PoolChunk** chunks = nullptr;
    int count = 0;
    int cap = 0;
    int last_hit = 0;  // index of the chunk found last (frees come in runs)
};

struct MemState {
    // Test hook: while positive, each system allocation made by the
    // wrappers fails and counts it down by one.
    long fail_count = 0;
    // Test hook: the system allocation numbered fail_at (counting from 1,
    // in calls, which every allocation attempt increments) fails; 0 none.
    long fail_at = 0;
    long calls = 0;
    // Test hook: from the call numbered fail_from on, every one fails; 0 none.
    long fail_from = 0;
    // Times a change was refused for want of memory ("%Out of memory").
    long out_of_memory_reports = 0;
    // Chunks holding packed lines (text/linepool.h).
    PoolTable pool;
};

struct UndoBlock;

struct UndoState {
    // Set while a string is inserted (one record stands for it) and while
    // changes are taken back for good: suppresses new records.
    bool undo_replaying = false;
    // Where the records of a change go: 0 a new change (the undo list; the
    // redo list ends), 1 an undo replaying (the redo list), 2 a redo
    // replaying (the undo list, the redo list kept).
    int side = 0;
    // Set when the redo list of the buffer being undone was shed for
    // memory during the undo: the rest of that undo is not recorded.
    bool redo_lost = false;
    // Above zero while one undo group runs (a procedure or command line
    // run from a key): the commands inside push inner boundaries only.
    int group_depth = 0;
    // Emptied blocks of records kept for the next ones (text/undo.cpp).
    UndoBlock* spare_blocks = nullptr;
    int spare_count = 0;
};

constexpr int NKILL = 16;
constexpr int KBLOCK = 250;

struct KillChunk;

// Sixteen kill buffers, each a chain of chunks (text/killring.h). An empty
// buffer has no chunks, kill_used KBLOCK and kill_skip 0.
struct KillState {
    KillChunk* kill_head[NKILL] = {};
    KillChunk* kill_tail[NKILL] = {};
    int kill_used[NKILL] = {KBLOCK, KBLOCK, KBLOCK, KBLOCK, KBLOCK, KBLOCK, KBLOCK, KBLOCK,
                            KBLOCK, KBLOCK, KBLOCK, KBLOCK, KBLOCK, KBLOCK, KBLOCK, KBLOCK};
    int kill_skip[NKILL] = {};  // free bytes at the front of the first chunk
    int kill_index = 0;         // the current kill buffer
    long yanked_count = 0;      // bytes inserted by the last copy of the last yank
    // changes to any kill buffer, counted; which buffers hold text killed
    // in a CRYPT buffer; and the top the clipboard was last brought up to
    unsigned long changes = 0;
    bool from_crypt[NKILL] = {};
    unsigned long clip_changes = 0;
    int clip_index = 0;
};
