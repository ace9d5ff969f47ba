// Memory for lines. Every line, and every chunk lines are packed into,
// comes from here, inside line_range (core/records.h), so that a link can
// name a line in 32 bits. The range is reserved at the first request: the
// largest the links reach (16 GiB), or at most half the address space the
// process may have when that is limited (less again when even that cannot
// be had).
//
// A block up to 8 KiB comes from a size class cut from slabs and is kept
// for its class when freed; those are for the main thread only. A larger
// block is a run of whole pages, which any thread may take and free (the
// file reader's workers take their chunks this way); a freed run joins its
// free neighbours, and once more than a bound of freed runs is kept, its
// pages are given back for the system to take when it needs them (taken
// lazily: freeing a whole buffer's lines costs no page-by-page unmapping,
// and pages not yet taken serve again without a fault).
//
// These calls obey no failure hook and give up no history: text/mem.h
// wraps them for the main thread. Each returns null when the range is full
// or cannot be had.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records.h"

// A block of at least size bytes; main thread.
void* linemem_get(size_t size);
// A run of pages holding at least size bytes; any thread.
void* linemem_get_run(size_t size);
// The run p (from linemem_get_run) made to hold at least size bytes: it
// moves (its bytes copied) when it grows, gives its tail pages back when it
// shrinks; null, with p unchanged, when no room can be had.
void* linemem_resize_run(void* p, size_t size);
// Frees a block from any of these calls (nothing for null). A small block
// is freed on the main thread only.
void linemem_free(void* p);
// Whether the block p is a run of pages.
bool linemem_is_run(const void* p);
// Bytes the block at p may hold.
size_t linemem_usable(const void* p);
// Whether p lies in the line range.
inline bool linemem_holds(const void* p) {
    return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(line_range.base) < line_range.size;
}
// Bytes given out and not yet freed (blocks whole, with their rounding).
size_t linemem_in_use();
// Freed runs of pages kept mapped, at most this many bytes in all.
constexpr size_t LINEMEM_KEEP_MAPPED = size_t{64} << 20;
