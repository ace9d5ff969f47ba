// Where a line lies in its buffer, in lines and characters (a line end
// counts one), without walking the whole buffer each time: an index of
// every 1024th line of one buffer, made while a file is read or while the
// buffer is walked once, and good until any line of any buffer changes.
#pragma once

#include <cstdint>

#include "core/editor.h"

// Every change to the links between lines calls this, and every other
// change that is not one of the current buffer's line lengths.
inline void char_index_note_change() { ++ed->charindex.generation; }
// A line of the current buffer, `was`, changed length by delta and is now
// `now` (the same line, or a copy that took its place).
void char_index_line_resized(const TextLine* was, const TextLine* now, int64_t delta);
// A new line of the current buffer was linked in (below its first line).
void char_index_line_added(const TextLine* lp);
// A line of the current buffer, still whole but unlinked, was joined onto
// the end of `into`, the line before it.
void char_index_line_joined(const TextLine* gone, const TextLine* into);

// An empty line of the current buffer, still linked, is about to be
// unlinked, the line after it taking its place.
void char_index_empty_line_dropped(const TextLine* gone);

// Making the index while bp's lines are visited in order from the first.
void char_index_start(const Buffer* bp);
void char_index_line(const TextLine* lp);
void char_index_finish();
// Or, while it is being made, from pieces made elsewhere (a reader's
// worker threads): an indexed line of a piece, with the lines and
// characters before it within the piece. A piece's first line is one.
struct CharIndexMark {
    const TextLine* line;
    int64_t lines_before;
    int64_t chars_before;
};
// Lines indexed every this many within a piece, as the index does.
constexpr int64_t CHAR_INDEX_STEP = 1024;
// The next piece, marks[0..n) of it, of lines lines and chars characters.
void char_index_join(const CharIndexMark* marks, size_t n, int64_t lines, int64_t chars);
void char_index_drop();

struct LinePlace {
    int64_t line;          // lines before the line
    int64_t chars_before;  // characters before the line's start
    int64_t lines;         // lines of the buffer
    int64_t chars;         // characters of the buffer
};
// The place of lp (a line of bp, or its header for the end), from the
// index when it holds for bp; otherwise by one walk, which makes the index
// anew.
LinePlace line_place(const Buffer* bp, const TextLine* lp);
