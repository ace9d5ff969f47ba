// Lines and the primitives that change text at the current window's dot.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "text/linepool.h"

TextLine* line_alloc(int n);
// line_alloc from the packed chunks of a run (the file reader's lines).
inline TextLine* line_alloc_packed(LinePack* pk, int n);
// Adds delta to bp's line count while it is known.
void line_count_add(Buffer* bp, long delta);
void line_free(TextLine* lp);
void line_mark_changed(int flag);
int line_insert(int n, int c);
int line_insert_str(const char* s);
// line_insert_str for a counted text, which may hold NUL bytes. When
// inserted is given it receives the bytes that went in (line breaks
// included), also when the insertion stops short.
int line_insert_bytes(const unsigned char* s, int len, long* inserted = nullptr);
// Inserts len bytes literally into the dot's line (a byte 13 stays a byte;
// no undo record). Replay of deleted text uses it.
int line_insert_run(const unsigned char* s, int len);
int line_split();
int line_overwrite(int c);
int line_overwrite_str(const char* s);
int line_delete(long n, bool kill);
int line_join();
int line_append(Buffer* bp, const char* text);
int line_append_bytes(Buffer* bp, const unsigned char* text, int len);
int line_replace(const char* text);

// Shows "%%Out of memory"; null.
TextLine* line_alloc_failed();

inline TextLine* line_alloc_packed(LinePack* pk, int n) {
    if (n < 0 || n > INT32_MAX - 15) return line_alloc_failed();
    auto* lp = static_cast<TextLine*>(linepool_get(pk, sizeof(TextLine) + static_cast<size_t>(n)));
    if (!lp) return line_alloc_failed();
    lp->succ = lp->pred = lp;
    lp->alloc_len = lp->used_len = n;
    return lp;
}
