// State of the column cache (text/colcache.h).
#pragma once

#include <cstdint>
#include <vector>

struct TextLine;

// A place a walk along a line from its start reaches (the start of a
// character) and the column there.
struct ColumnPoint {
    int32_t off;
    int64_t col;
};

// What is remembered of one long line under one column rule: points from
// offset 0 on, no more than a step apart, up to the last one walked to,
// and the place of the last look-up.
struct ColumnLine {
    const TextLine* line = nullptr;  // none: the slot is free
    int rule = 0;
    uint64_t used = 0;               // for giving up the least recently used
    std::vector<ColumnPoint> points;
    ColumnPoint recent{0, 0};
};

struct ColumnCacheState {
    static constexpr int SLOTS = 32;
    ColumnLine slots[SLOTS];
    int in_use = 0;
    uint64_t clock = 0;
    // the settings the columns were counted under
    int hardtab = 0;
    int disphigh = 0;
    int zwjjoin = 1;
    bool utf8 = false;
};
