// The change history of each buffer: what undo takes back and what redo
// brings back (docs/change-history.md).
#pragma once

#include <cstddef>

#include "core/records.h"
#include "text/linenum.h"

enum : int {
    UNDO_CMND = 1,  // a command boundary (on the redo list: with the positions)
    UNDO_DELC = 2,  // n copies of a character were deleted
    UNDO_INSC = 3,  // n characters were inserted (typing, breaks)
    UNDO_DSTR = 4,  // the bytes held were deleted from one line
    UNDO_ISTR = 5,  // n characters were inserted (a string)
    UNDO_REPC = 6,  // one character was replaced; the old one is held
    UNDO_CPOS = 7,  // the dot was here before the change
    UNDO_STEP = 8,  // a command boundary inside one undo group
};
constexpr int UNDO_NTYPES = 8;

// One change, as the list it sits on needs it: on the undo list its
// replay takes the change back, on the redo list its replay brings the
// undone change back. A replay is itself a change and leaves the record
// of its own inverse on the other list, so a record crosses from one
// list to the other inverted.
struct UndoRecord {
    UndoRecord* undo_next;  // older on the undo list, later on the redo list
    UndoRecord* undo_prev;  // the other way
    int32_t undo_type;
    int32_t undo_line;
    int32_t undo_off;
    int32_t undo_span;
    // the character, or span bytes + NUL, or a boundary's positions
    unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(this + 1); }
};

void undo_push(int type, long count, const unsigned char* data);
// Replays the newest undo record; its inverse goes on the redo list.
int undo_one();
// Replays the next redo record; its inverse goes on the undo list.
int redo_one();
// Replays the newest undo record and records nothing: a change taken back
// for good (a fill that failed part way).
int undo_take_back();
// Frees both lists of bp.
void undo_free_all(Buffer* bp);
void redo_free_all(Buffer* bp);

// True while pushes are recorded ($undoflag on, no string being inserted).
bool undo_recording();
// undo_push with an explicit position: the line primitives take the
// position before they change the text and push once the change is done.
void undo_push_at(int type, long count, const unsigned char* data, int32_t line, int32_t off);
// The boundary before a command: a command boundary, or an inner one while
// an undo group runs (a keyboard macro playing, a procedure from a key).
void undo_boundary();
// True for a record that ends an undo step: a command boundary, and an
// inner one while a group runs.
bool undo_ends_step(const UndoRecord* r);
// A boundary that carries the current window's dot and marks, to bring
// back when the step it starts is replayed: on the redo list before an
// undo step, on the undo list (in place of the boundary there) before a
// redo step.
void redo_push_positions();
void undo_push_positions();
bool undo_holds_positions(const UndoRecord* r);
// Brings back the positions such a boundary holds (current window).
void undo_restore_positions(const UndoRecord* r);
// Frees the next redo record of bp (a boundary once its step is done).
void redo_drop_newest(Buffer* bp);
// Frees the oldest undo record of bp; false when it has none.
bool undo_free_oldest(Buffer* bp);
// Sheds history of bp for memory: its whole redo list, else its oldest
// undo records until want bytes are freed. Each record costs O(1).
// Returns the bytes freed; 0 when bp has no history.
size_t undo_shed(Buffer* bp, size_t want);
// Gives back the emptied blocks kept for new records; false when there
// were none. Memory shortage does this before it sheds any history.
bool undo_free_spares();
// The bytes bp's history holds (records and their data).
size_t undo_history_bytes(const Buffer* bp);
// True for the records that hold one character (DELC, INSC, REPC).
bool undo_stores_char(int type);
// Sets $undoflag; a change of value first discards every buffer's history.
void undo_set_flag(int on);

// Runs one undo group for its scope: one boundary before, inner ones inside.
struct UndoGroup {
    UndoGroup();
    ~UndoGroup();
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;
};
