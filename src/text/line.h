// Lines and the primitives that change text at the current window's dot.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "text/linepool.h"

// What each routine does beyond its text, in the terms below:
//   undo     records the change in the undo store (while recording)
//   repairs  moves every position into the lines it changes to the same
//            text: each window's top line, dot and marks, the saved dot and
//            marks of buffers no window shows, and the line-number cache
//   VIEW     refuses in a VIEW-mode buffer: beeps, "[Key illegal in VIEW
//            mode]", FALSE, nothing changed
//   frees    may free or move lines: a TextLine* kept across the call that
//            is not one of the repaired positions may dangle
//   marks    marks the buffer changed (the mode line on the first change)
//            and its windows for redraw
// The editing routines work at the current window's dot in the current
// buffer; a byte 13 in inserted text is a line break. They answer TRUE, or
// FALSE (with "%Out of memory" when memory ran out).

// A line of n bytes, used_len n, with room for at least n, linked to
// itself: not in any buffer. Null with "%Out of memory" when n is
// negative, too long or memory ran out.
TextLine* line_alloc(int n);
// Bytes of text lp has room for: what its allocation holds past the header.
int32_t line_capacity(const TextLine* lp);
// line_alloc from the packed chunks of a run (the file reader's lines).
inline TextLine* line_alloc_packed(LinePack* pk, int n);
// Adds delta to bp's line count while it is known.
void line_count_add(Buffer* bp, long delta);
// Unlinks lp from its ring and frees it. Positions on lp move to the start
// of the line after it; line caches and counts are kept. No undo, no VIEW
// check, no change mark. Frees.
void line_free(TextLine* lp);
// Frees every line of bp at once; every position on them goes to the end.
void line_free_all(Buffer* bp);
// Marks the current buffer changed and flags its windows: flag
// (W_LINE_EDIT, W_FULL, ...) in the only window, W_FULL when it shows in several.
void line_mark_changed(int flag);

// n copies of c at the dot, the dot after them; n < 0 is FALSE, 0 does
// nothing. Undo, repairs, VIEW, frees (the dot's line may move), marks.
int line_insert(int n, int c);
// line_insert_bytes of a C string.
int line_insert_str(const char* s);
// len bytes at the dot (NUL bytes allowed), as one undo record. When
// inserted is given it receives the bytes that went in (line breaks
// included), also when the insertion stops short ("%Can not insert
// string"). Undo, repairs, VIEW (when there is text), frees, marks.
int line_insert_bytes(const unsigned char* s, int len, long* inserted = nullptr);
// len bytes literally into the dot's line: a byte 13 stays a byte. No
// undo: replay of deleted text uses it. Repairs, VIEW, frees, marks.
int line_insert_run(const unsigned char* s, int len);
// Breaks the dot's line at the dot; the dot starts the second part. Undo,
// repairs, VIEW, marks (W_FULL).
int line_split();
// Replaces the character at the dot (a whole UTF-8 one in UTF-8 text) by
// the byte c; inserts instead at a line end, and on a tab unless the dot is
// at the tab's last column. Undo, repairs, VIEW, frees, marks.
int line_overwrite(int c);
// line_overwrite for each character of s (a UTF-8 sequence goes in whole);
// a byte 13 splits the line instead.
// "%Out of memory while overwriting" when one fails.
int line_overwrite_str(const char* s);
// Deletes n bytes after the dot (n > 0) or before it (n < 0); a line end
// counts as one byte and joins two lines. With kill the bytes go to the
// kill ring as well. FALSE at the end (or start) of the buffer, with what
// lay before it deleted. Undo, repairs, VIEW, frees, marks.
int line_delete(long n, bool kill);
// Joins the dot's line and the next one (the last line's end joins
// nothing). Undo, repairs, VIEW, frees, marks.
int line_join();
// Adds a line of text at the end of bp (any buffer): for building buffers,
// so no undo, no VIEW check and no change mark. Keeps bp's line count and
// caches; a saved dot on the header moves to the new line.
int line_append(Buffer* bp, const char* text);
int line_append_bytes(Buffer* bp, const unsigned char* text, int len);

// One replaced piece of a line: the old bytes [start, end) became len bytes.
struct LineEdit {
    int32_t start, end, len;
};
// Rewrites lp (a line of the current buffer) at once for n pieces replaced
// in order along it: the old bytes from edits[0].start to edits[n-1].end
// become the text_len bytes of text (the new pieces with the unchanged
// bytes between them). Positions on the line move as if each piece had been
// deleted and inserted by itself; the undo history gets one deletion and one
// insertion. FALSE (and nothing changed) when memory runs out.
int line_replace_pieces(TextLine* lp, const LineEdit* edits, int n, const unsigned char* text,
                        int64_t text_len);

// Shows "%%Out of memory"; null.
TextLine* line_alloc_failed();

inline TextLine* line_alloc_packed(LinePack* pk, int n) {
    if (n < 0 || n > INT32_MAX - 15) return line_alloc_failed();
    auto* lp = static_cast<TextLine*>(linepool_get(pk, LINE_HEAD + static_cast<size_t>(n)));
    if (!lp) return line_alloc_failed();
    lp->set_succ(lp);
    lp->set_pred(lp);
    lp->used_len = n;
    return lp;
}
