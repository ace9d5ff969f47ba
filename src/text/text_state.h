// State of the text store: allocation wrappers, undo and the kill ring.
#pragma once

#include <cstddef>

#include "core/records.h"

struct MemState {
    // Test hook: when positive, that many further system allocations fail.
    long fail_count = 0;
};

struct UndoState {
    bool undo_replaying = false;
};

constexpr int NKILL = 16;
constexpr int KBLOCK = 250;

struct KillChunk;

struct KillState {
    KillChunk* kill_head[NKILL] = {};
    KillChunk* kill_tail[NKILL] = {};
    int kill_used[NKILL] = {};
    int kill_skip[NKILL] = {};
    int kill_index = 0;
    long yanked_count = 0;
};
