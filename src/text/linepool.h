// Packed storage for the lines read from files.
//
// A file of millions of short lines would cost a heap block (and its
// header and rounding) per line. The reader instead carves its lines out of
// large chunks, one after another, 8-byte aligned. A packed line is still
// freed with mem_free and resized with mem_resize, which recognise it by its
// address; a chunk goes back to the system when its last line is freed. A
// packed line that must grow is given a plain allocation of its own by the
// line primitives (they always reallocate by copying).
#pragma once

#include <cstddef>

#include "core/records.h"
#include "core/state/text_state.h"

// size bytes (a TextLine and its text) from pk's chunks, or from a plain
// allocation when the request is large or no chunk can be had; null when
// memory is exhausted. Starting a chunk may give up undo history (mem_get).
void* linepool_get_more(LinePack* pk, size_t size);
inline void* linepool_get(LinePack* pk, size_t size) {
#if !defined(__SANITIZE_ADDRESS__)  // there every line is unpoisoned on the way out
    size_t need = (size + 7) & ~size_t{7};
    if (need >= size && static_cast<size_t>(pk->limit - pk->next) >= need) {
        void* p = pk->next;
        pk->next += need;
        ++pk->open->live;
        return p;
    }
#endif
    return linepool_get_more(pk, size);
}
// For a line whose length is known only once its text is in place: the
// free stretch of pk's chunk, at least min bytes (a new chunk is started
// when the stretch is shorter), into which the caller writes; null when no
// chunk can be had. linepool_take then claims the first size bytes of it
// (size at most what was given) as a line.
char* linepool_reserve(LinePack* pk, size_t min, size_t* room);
inline void* linepool_take(LinePack* pk, size_t size) {
    void* p = pk->next;
    pk->next += (size + 7) & ~size_t{7};
    ++pk->open->live;
    return p;
}
// Ends a run: a chunk that got no lines (or lost them all) is released.
void linepool_finish(LinePack* pk);

// Whether p lies in a chunk.
bool linepool_holds(const void* p);
// Bytes a packed line takes in its chunk (header, text and rounding).
size_t linepool_line_bytes(const void* p);
// Frees a packed line: true when p was packed (else nothing is done).
bool linepool_release(void* p);
// Frees the lines linked by succ from first up to (not including) stop,
// packed or not, in one go: a run of lines from one chunk costs one count,
// and a chunk is released once its last line is gone.
void linepool_free_chain(TextLine* first, const TextLine* stop);
// Number of live chunks (tests and benchmarks).
int linepool_chunk_count();
