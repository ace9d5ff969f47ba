// Reading a large file with worker threads.
//
// The file is cut into slices, four for each thread; a slice holds the
// lines that start in it, so every cut falls at a line end. The workers
// (this thread one of them) take the slices in turn, copy a slice's lines
// into pool chunks of their own and note, within the slice, what the
// character index and the line checkpoints need. The main thread then
// adopts the chunks, links the slices in order and joins their notes,
// each offset by the lines and characters before its slice.
//
// Only what the serial reader would read the same way is taken: lines
// ending in LF alone (a carriage return anywhere gives the read back),
// never an enciphered file. Workers block every signal, open nothing and
// take memory only from the system, never by giving up undo history: a
// worker that cannot get memory, a read error or anything else unusual
// gives the read back, and the serial reader reads the file from its
// start.
#pragma once

#include "core/records.h"

// Threads the reader would use for a file of size bytes: the CPUs this
// process may run on (its affinity, and the quota of its control groups),
// at most READ_THREADS_MAX, at most one per READ_SLICE_MIN bytes; 1 means
// the serial reader.
constexpr int READ_THREADS_MAX = 12;
constexpr long long READ_SLICE_MIN = 1LL << 20;
int read_thread_count(long long size);
// CPUs this process may use (at least 1).
int usable_cpus();

// Reads the open file (ed->files.stream, not yet read from) into bp,
// which is empty, when it is large enough: true when its lines are in bp,
// linked after the header, with *count lines and *chars characters (a
// line end counts one) and the character index and checkpoints made.
// False when the serial reader must read it: bp, the stream and the pool
// are then as they were.
bool read_threaded(Buffer* bp, long* count, long long* chars);
