// Packed storage for the lines read from files.
//
// A file of millions of short lines would cost a heap block (and its
// header and rounding) per line. The reader instead carves its lines out of
// large chunks, one after another, aligned to LINE_ALIGN. A packed line is still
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
    size_t need = (size + LINE_ALIGN - 1) & ~(LINE_ALIGN - 1);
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
    pk->next += (size + LINE_ALIGN - 1) & ~(LINE_ALIGN - 1);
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

// ---- chunks filled away from the main thread -----------------------------
// A worker thread of the file reader carves lines out of chunks of its
// own. These calls touch nothing of the editor (no undo history is given
// up, no failure hook is asked), so that any thread may make them; their
// pages are taken as the lines are written. The main thread then adopts
// the chunks, or discards them when the read is given up.
//
// A chunk of size bytes (its head included), or null without memory. Its
// lines lie in [linepool_chunk_start, linepool_chunk_end).
PoolChunk* linepool_chunk_alone(size_t size);
char* linepool_chunk_start(PoolChunk* c);
inline char* linepool_chunk_end(PoolChunk* c) { return reinterpret_cast<char*>(c) + c->size; }
// Bytes a line of size bytes (a TextLine and its text) takes in a chunk.
size_t linepool_round(size_t size);
// Claims the line of size bytes at *next in c (which it must fit), moving
// *next past it.
inline TextLine* linepool_carve(PoolChunk* c, char** next, size_t size) {
    void* p = *next;
    *next += linepool_round(size);
    ++c->live;
    return static_cast<TextLine*>(p);
}
// A worker is done with c: nothing after next will be a line.
void linepool_chunk_seal(PoolChunk* c, char* next);
// Takes the sealed chunks cs[0..n) into the table (one holding no line is
// freed): false, with nothing taken, when there is no memory for the table.
bool linepool_adopt(PoolChunk* const* cs, size_t n);
// Frees a chunk that was never adopted (its lines go with it).
void linepool_chunk_discard(PoolChunk* c);

// For leaving the program only: gives the pages of every chunk back to the
// system, shared among up to `threads` threads (the kernel frees the
// pages of one process on one CPU as it ends, which for a large file is
// most of the time the exit takes). Every packed line is garbage
// afterwards. Chunks holding less than min_bytes in all are left to the exit.
void linepool_return_pages(int threads, size_t min_bytes);
