// Undo history of each buffer.
#pragma once

#include "core/records.h"
#include "text/linenum.h"

enum : int {
    UNDO_CMND = 1,
    UNDO_DELC = 2,
    UNDO_INSC = 3,
    UNDO_DSTR = 4,
    UNDO_ISTR = 5,
    UNDO_REPC = 6,
    UNDO_CPOS = 7,
};

struct UndoRecord {
    UndoRecord* undo_next;
    int32_t undo_type;
    int32_t undo_line;
    int32_t undo_off;
    int32_t undo_span;
    unsigned char* undo_data;  // the character, or span bytes + NUL
};

void undo_push(int type, long count, const unsigned char* data);
int undo_one();
void undo_free_all(Buffer* bp);

// True while pushes are recorded ($undoflag on, no replay running).
bool undo_recording();
// undo_push with an explicit position: the line primitives take the
// position before they change the text and push once the change is done.
void undo_push_at(int type, long count, const unsigned char* data, int32_t line, int32_t off);
// Frees the oldest record of bp; false when it has none.
bool undo_free_oldest(Buffer* bp);
// True for the records that hold one character (DELC, INSC, REPC).
bool undo_stores_char(int type);
// Sets $undoflag; a change of value first discards every buffer's history.
void undo_set_flag(int on);
