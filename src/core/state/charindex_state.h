// State of the character index (text/charindex.h).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

struct Buffer;
struct TextLine;

struct CharIndexState {
    // Counts every change to the lines of any buffer: their links, their
    // lengths, a buffer made or freed. The index holds while it is equal.
    uint64_t generation = 0;

    const Buffer* buffer = nullptr;  // the buffer indexed, or none
    uint64_t built_at = 0;           // generation when it was made
    bool building = false;
    // every STEP-th line from the first, with the lines and characters
    // before it
    std::vector<const TextLine*> lines;
    std::vector<int64_t> lines_before;
    std::vector<int64_t> chars_before;
    std::unordered_map<const TextLine*, uint32_t> slot;
    int64_t total_lines = 0;
    int64_t total_chars = 0;
    // changes to the indexed buffer since it was made, applied at the next
    // look-up: a line, and the lines and characters it added (or took
    // away) for every line after it
    struct Change {
        const TextLine* line;
        int64_t lines;
        int64_t chars;
    };
    std::vector<Change> pending;
};
