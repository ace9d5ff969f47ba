// The change history: per buffer, a list of records to take back (newest
// first) and a list of records to bring back (next first). A replay runs
// through the line primitives like any change, and the records they push
// go to the other list: undoing a change leaves on the redo list exactly
// what brings it back, and redoing leaves on the undo list what takes it
// back again.
#include "text/undo.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/editor.h"
#include "core/report.h"
#include "text/line.h"
#include "text/mem.h"

namespace {

// The sides of ed->undo.side.
constexpr int SIDE_NEW = 0, SIDE_UNDOING = 1, SIDE_REDOING = 2;

// A boundary's positions: the dot's line and offset, then for each set
// mark its number, line and offset.
constexpr int POS_MAX_WORDS = 2 + 3 * NMARKS;

// One of the two lists of a buffer, and the block its new records come from.
struct Stack {
    UndoRecord*& newest;
    UndoRecord*& oldest;
    int32_t& count;
    UndoBlock*& block;
};

Stack undo_stack(Buffer* bp) { return {bp->undo_list, bp->undo_oldest, bp->undo_count, bp->undo_block}; }
Stack redo_stack(Buffer* bp) { return {bp->redo_list, bp->redo_last, bp->redo_count, bp->redo_block}; }

void link_newest(Stack s, UndoRecord* r) {
    r->undo_prev = nullptr;
    r->undo_next = s.newest;
    if (s.newest) s.newest->undo_prev = r;
    else s.oldest = r;
    s.newest = r;
    ++s.count;
}

UndoRecord* unlink_newest(Stack s) {
    UndoRecord* r = s.newest;
    if (!r) return nullptr;
    s.newest = r->undo_next;
    if (s.newest) s.newest->undo_prev = nullptr;
    else s.oldest = nullptr;
    --s.count;
    return r;
}

bool is_boundary(int type) { return type == UNDO_CMND || type == UNDO_STEP; }

bool holds_positions(int type, int64_t span) {
    // a plain boundary has a count of 1
    return is_boundary(type) && span >= 2 && span <= POS_MAX_WORDS && (span - 2) % 3 == 0;
}

// The bytes of a record of type and span: the same when it is made and
// when it is freed (a record changed in place keeps its size).
size_t record_size(int type, int64_t span) {
    size_t extra = 0;
    if (type == UNDO_DSTR) extra = static_cast<size_t>(span) + 1;
    else if (undo_stores_char(type)) extra = 2;
    else if (holds_positions(type, span)) extra = static_cast<size_t>(span) * sizeof(int32_t);
    return sizeof(UndoRecord) + extra;
}

size_t record_bytes(const UndoRecord* r) { return record_size(r->undo_type, r->undo_span); }

// Records are cut from blocks of REC_BLOCK bytes aligned to their size, so
// a record finds its block from its own address. Each list cuts its new
// records from a block of its own (so the records of one block go in about
// the order they came). A block counts its records and goes back to the
// system with its last one; a list's current block is kept for reuse
// instead, until the list is emptied. Freeing the record cut last from a
// block gives its room back at once: undo and redo take the newest record.
// A record too big for a block gets one of its own. Each step is O(1).
// A few emptied blocks are kept for the next ones, for any list: redo
// empties the blocks of one list as fast as it fills the other's.
constexpr size_t REC_BLOCK = size_t{64} * 1024;
constexpr size_t REC_BIG = REC_BLOCK / 4;
constexpr int REC_SPARES = 16;

}  // namespace

struct UndoBlock {
    UndoBlock** owner;  // the list's slot while records are cut from it
    UndoBlock* next_spare;
    size_t bytes;       // the block's size: REC_BLOCK, or more for one big record
    size_t top;         // bytes in use from the block's start
    size_t live;        // records not freed yet
};

namespace {

constexpr size_t REC_HEAD = (sizeof(UndoBlock) + 15) & ~size_t{15};

size_t rounded(size_t n) { return (n + 7) & ~size_t{7}; }

UndoBlock* block_of(const UndoRecord* r) {
    return reinterpret_cast<UndoBlock*>(reinterpret_cast<uintptr_t>(r) & ~uintptr_t{REC_BLOCK - 1});
}

UndoBlock* new_block(size_t bytes, UndoBlock** owner) {
    UndoState& u = ed->undo;
    UndoBlock* b;
    if (bytes == REC_BLOCK && u.spare_blocks) {
        b = u.spare_blocks;
        u.spare_blocks = b->next_spare;
        --u.spare_count;
    } else {
        b = static_cast<UndoBlock*>(std::aligned_alloc(REC_BLOCK, bytes));
        if (!b) return nullptr;
    }
    b->owner = owner;
    b->bytes = bytes;
    b->top = REC_HEAD;
    b->live = 0;
    return b;
}

// Room for a record of the given bytes on s; null when memory runs out
// (or the failure hook says so, as for any allocation).
UndoRecord* record_alloc(Stack s, size_t bytes) {
    if (mem_forced_failure()) return nullptr;
    bytes = rounded(bytes);
    UndoBlock* b;
    if (bytes > REC_BIG) {
        if (bytes > SIZE_MAX / 2) return nullptr;
        b = new_block((REC_HEAD + bytes + REC_BLOCK - 1) & ~(REC_BLOCK - 1), nullptr);
        if (!b) return nullptr;
    } else {
        b = s.block;
        if (!b || b->top + bytes > REC_BLOCK) {
            if (b && b->live == 0) {
                b->top = REC_HEAD;
            } else {
                b = new_block(REC_BLOCK, &s.block);
                if (!b) return nullptr;
                if (s.block) s.block->owner = nullptr;  // goes with its last record
                s.block = b;
            }
        }
    }
    auto* r = reinterpret_cast<UndoRecord*>(reinterpret_cast<unsigned char*>(b) + b->top);
    b->top += bytes;
    ++b->live;
    return r;
}

// True while history is shed for memory: emptied blocks go straight back.
bool shedding = false;

// A block whose records are all freed: kept as a spare, or given back.
void drop_block(UndoBlock* b) {
    UndoState& u = ed->undo;
    if (!shedding && b->bytes == REC_BLOCK && u.spare_count < REC_SPARES) {
        b->next_spare = u.spare_blocks;
        u.spare_blocks = b;
        ++u.spare_count;
    } else {
        std::free(b);
    }
}

void record_free(UndoRecord* r) {
    if (!r) return;
    UndoBlock* b = block_of(r);
    size_t bytes = rounded(record_bytes(r));
    if (reinterpret_cast<unsigned char*>(r) + bytes == reinterpret_cast<unsigned char*>(b) + b->top) b->top -= bytes;
    if (--b->live > 0) return;
    if (b->owner) b->top = REC_HEAD;
    else drop_block(b);
}

// Once s is empty its current block goes back too, unless a record taken
// off s (one being replayed) is still in it.
void release_block(Stack s) {
    if (s.newest || !s.block || s.block->live > 0) return;
    drop_block(s.block);
    s.block = nullptr;
}

// Frees the oldest record of s: O(1). Returns its bytes, 0 when s is empty.
size_t free_oldest(Stack s) {
    UndoRecord* r = s.oldest;
    if (!r) return 0;
    s.oldest = r->undo_prev;
    if (s.oldest) s.oldest->undo_next = nullptr;
    else s.newest = nullptr;
    --s.count;
    size_t bytes = record_bytes(r);
    record_free(r);
    release_block(s);
    return bytes;
}

size_t free_stack(Stack s) {
    size_t bytes = 0;
    while (UndoRecord* r = unlink_newest(s)) {
        bytes += record_bytes(r);
        record_free(r);
    }
    release_block(s);
    return bytes;
}

// Moves the dot to a recorded position, kept inside the text as it is now.
void move_dot_to(int32_t line, int32_t off) {
    Window* wp = ed->cur_window;
    TextLine* lp = line_by_number(ed->cur_buffer, line);
    if (off < 0) off = 0;
    if (off > lp->used_len) off = lp->used_len;
    wp->dot_line = lp;
    wp->dot_off = off;
    wp->win_flags |= W_MOVED;
}

int replay(const UndoRecord* r) {
    switch (r->undo_type) {
    case UNDO_CMND:
    case UNDO_CPOS:
    case UNDO_STEP:
        return TRUE;
    case UNDO_DELC: {
        unsigned char c = r->data()[0];
        if (c != '\r') return line_insert(r->undo_span, c);
        if (r->undo_span == 0) return FALSE;
        int s = TRUE;
        for (int32_t i = 0; i < r->undo_span && s == TRUE; ++i) s = line_split();
        return s;
    }
    case UNDO_INSC:
    case UNDO_ISTR:
        return line_delete(r->undo_span, false);
    case UNDO_DSTR: {
        // the bytes of one line, put back as they were (a CR byte in them
        // is text, not a break)
        int s = line_insert_run(r->data(), r->undo_span);
        if (s == TRUE) undo_push_at(UNDO_ISTR, r->undo_span, nullptr, r->undo_line, r->undo_off);
        return s;
    }
    case UNDO_REPC: {
        int s = line_delete(1, false);
        return s == TRUE ? line_insert(r->undo_span, r->data()[0]) : s;
    }
    default:
        return FALSE;
    }
}

// Replays the newest record of from, its records going to side.
int replay_newest(Stack from, int side) {
    UndoRecord* r = unlink_newest(from);
    if (!r) return FALSE;
    // Unlinked first: memory shortage during the replay may shed history.
    int was = ed->undo.side;
    ed->undo.side = side;
    move_dot_to(r->undo_line, r->undo_off);
    int s = replay(r);
    ed->undo.side = was;
    record_free(r);
    release_block(from);
    return s;
}

void free_every_history() {
    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next) undo_free_all(bp);
}

bool in_group() { return ed->undo.group_depth > 0 || ed->loop.macro_state == MACRO_PLAYING; }

bool is_change(int type) { return type >= UNDO_DELC && type <= UNDO_REPC; }

}  // namespace

bool undo_stores_char(int type) { return type == UNDO_DELC || type == UNDO_INSC || type == UNDO_REPC; }

bool undo_recording() {
    return ed && ed->cur_buffer && ed->set.undoflag && !ed->undo.undo_replaying;
}

// The position recorded is that of the dot, so callers must have it at the place of the change.
// The test comes first to spare the line number lookup when nothing is recorded.
void undo_push(int type, long count, const unsigned char* data) {
    if (!undo_recording()) return;
    Window* wp = ed->cur_window;
    undo_push_at(type, count, data, line_number(ed->cur_buffer, wp->dot_line), wp->dot_off);
}

void undo_push_at(int type, long count, const unsigned char* data, int32_t line, int32_t off) {
    if (!undo_recording()) return;
    Buffer* bp = ed->cur_buffer;
    int side = ed->undo.side;
    if (side == SIDE_UNDOING && ed->undo.redo_lost) return;
    Stack st = side == SIDE_UNDOING ? redo_stack(bp) : undo_stack(bp);
    // a new change ends what redo could bring back
    if (side == SIDE_NEW && is_change(type) && bp->redo_list) redo_free_all(bp);
    UndoRecord* top = st.newest;
    if (is_boundary(type) && top && is_boundary(top->undo_type)) {
        // no empty groups; a command boundary outranks an inner one
        if (type == UNDO_CMND) top->undo_type = UNDO_CMND;
        return;
    }
    auto lose = [&] {
        // a hole would make older records replay at wrong places
        free_stack(st);
        if (side == SIDE_UNDOING) ed->undo.redo_lost = true;
    };
    if (count < 0 || count > INT32_MAX || (type == UNDO_DSTR && count > 0 && !data)) {
        lose();
        return;
    }
    // Typing continues a record only where its insertion ended.
    if (type == UNDO_INSC && top && top->undo_type == UNDO_INSC && top->undo_line == line &&
        int64_t{top->undo_off} + top->undo_span == off && int64_t{top->undo_span} + count <= INT32_MAX) {
        top->undo_span += static_cast<int32_t>(count);
        return;
    }
    size_t extra = record_size(type, count) - sizeof(UndoRecord);
    UndoRecord* r = record_alloc(st, sizeof(UndoRecord) + extra);
    if (!r) {
        lose();
        return;
    }
    r->undo_type = type;
    r->undo_line = line;
    r->undo_off = off;
    r->undo_span = static_cast<int32_t>(count);
    if (type == UNDO_DSTR) {
        if (count) std::memcpy(r->data(), data, static_cast<size_t>(count));
        r->data()[count] = 0;
    } else if (undo_stores_char(type)) {
        r->data()[0] = data ? data[0] : 0;
        r->data()[1] = 0;
    } else if (extra) {
        std::memset(r->data(), 0, extra);
    }
    link_newest(st, r);
}

void undo_boundary() {
    // a command boundary ends the inner ones: redo's list is not affected
    undo_push(in_group() ? UNDO_STEP : UNDO_CMND, 1, nullptr);
}

bool undo_ends_step(const UndoRecord* r) {
    return r && (r->undo_type == UNDO_CMND || (r->undo_type == UNDO_STEP && in_group()));
}

namespace {

// A boundary of type on st holding the current window's dot and marks.
bool push_positions(Stack st, int type) {
    Buffer* bp = ed->cur_buffer;
    Window* wp = ed->cur_window;
    int32_t pos[POS_MAX_WORDS];
    int words = 0;
    pos[words++] = line_number(bp, wp->dot_line);
    pos[words++] = wp->dot_off;
    for (int m = 0; m < NMARKS; ++m)
        if (wp->mark_line[m]) {
            pos[words++] = m;
            pos[words++] = line_number(bp, wp->mark_line[m]);
            pos[words++] = wp->mark_off[m];
        }
    size_t bytes = static_cast<size_t>(words) * sizeof(int32_t);
    UndoRecord* r = record_alloc(st, record_size(type, words));
    if (!r) return false;
    std::memcpy(r->data(), pos, bytes);
    r->undo_type = type;
    r->undo_line = pos[0];
    r->undo_off = pos[1];
    r->undo_span = words;
    link_newest(st, r);
    return true;
}

}  // namespace

void redo_push_positions() {
    if (!ed->set.undoflag || ed->undo.redo_lost) return;
    Buffer* bp = ed->cur_buffer;
    if (!push_positions(redo_stack(bp), UNDO_CMND)) {
        free_stack(redo_stack(bp));
        ed->undo.redo_lost = true;
    }
}

void undo_push_positions() {
    if (!undo_recording()) return;
    Buffer* bp = ed->cur_buffer;
    // it stands for the boundary already there, a command boundary staying one
    int type = in_group() ? UNDO_STEP : UNDO_CMND;
    if (bp->undo_list && is_boundary(bp->undo_list->undo_type)) {
        if (bp->undo_list->undo_type == UNDO_CMND) type = UNDO_CMND;
        record_free(unlink_newest(undo_stack(bp)));
    }
    // without it the step still undoes, only the dot is not brought back
    if (!push_positions(undo_stack(bp), type)) undo_push(type, 1, nullptr);
}

bool undo_holds_positions(const UndoRecord* r) { return r && holds_positions(r->undo_type, r->undo_span); }

void undo_restore_positions(const UndoRecord* r) {
    if (!undo_holds_positions(r)) return;
    Buffer* bp = ed->cur_buffer;
    Window* wp = ed->cur_window;
    int32_t pos[POS_MAX_WORDS];
    std::memcpy(pos, r->data(), static_cast<size_t>(r->undo_span) * sizeof(int32_t));
    auto place = [bp](int32_t line, int32_t off, TextLine** lp, int32_t* op) {
        TextLine* l = line_by_number(bp, line);
        *lp = l;
        *op = off < 0 ? 0 : off > l->used_len ? l->used_len : off;
    };
    place(pos[0], pos[1], &wp->dot_line, &wp->dot_off);
    for (int m = 0; m < NMARKS; ++m) {
        wp->mark_line[m] = nullptr;
        wp->mark_off[m] = 0;
    }
    for (int i = 2; i + 2 < r->undo_span; i += 3) {
        int m = pos[i];
        if (m >= 0 && m < NMARKS) place(pos[i + 1], pos[i + 2], &wp->mark_line[m], &wp->mark_off[m]);
    }
    wp->win_flags |= W_MOVED;
}

int undo_one() {
    if (!ed->set.undoflag) return FALSE;
    return replay_newest(undo_stack(ed->cur_buffer), SIDE_UNDOING);
}

int redo_one() {
    if (!ed->set.undoflag) return FALSE;
    return replay_newest(redo_stack(ed->cur_buffer), SIDE_REDOING);
}

int undo_take_back() {
    if (!ed->set.undoflag) return FALSE;
    bool was = ed->undo.undo_replaying;
    ed->undo.undo_replaying = true;
    int s = replay_newest(undo_stack(ed->cur_buffer), SIDE_NEW);
    ed->undo.undo_replaying = was;
    return s;
}

void undo_free_all(Buffer* bp) {
    free_stack(undo_stack(bp));
    redo_free_all(bp);
}

void redo_free_all(Buffer* bp) {
    free_stack(redo_stack(bp));
    if (bp == ed->cur_buffer && ed->undo.side == SIDE_UNDOING) ed->undo.redo_lost = true;
}

void redo_drop_newest(Buffer* bp) {
    record_free(unlink_newest(redo_stack(bp)));
    release_block(redo_stack(bp));
}

bool undo_free_oldest(Buffer* bp) { return free_oldest(undo_stack(bp)) > 0; }

size_t undo_shed(Buffer* bp, size_t want) {
    shedding = true;
    size_t bytes = 0;
    if (bp->redo_list) {
        bytes = free_stack(redo_stack(bp));
        if (bp == ed->cur_buffer && ed->undo.side == SIDE_UNDOING) ed->undo.redo_lost = true;
    } else {
        while (bytes < want && bp->undo_oldest) bytes += free_oldest(undo_stack(bp));
    }
    shedding = false;
    return bytes;
}

bool undo_free_spares() {
    UndoState& u = ed->undo;
    bool any = u.spare_blocks != nullptr;
    while (UndoBlock* b = u.spare_blocks) {
        u.spare_blocks = b->next_spare;
        std::free(b);
    }
    u.spare_count = 0;
    return any;
}

size_t undo_history_bytes(const Buffer* bp) {
    size_t bytes = 0;
    for (const UndoRecord* r = bp->undo_list; r; r = r->undo_next) bytes += record_bytes(r);
    for (const UndoRecord* r = bp->redo_list; r; r = r->undo_next) bytes += record_bytes(r);
    return bytes;
}

void undo_set_flag(int on) {
    // Both sides are reduced to on or off, so setting the flag to the state it already has keeps
    // the histories. On a real switch they go in every buffer, because changes made while
    // recording is off leave gaps.
    if ((on != 0) != (ed->set.undoflag != 0)) free_every_history();
    ed->set.undoflag = on != 0 ? TRUE : FALSE;
}

UndoGroup::UndoGroup() {
    undo_boundary();
    ++ed->undo.group_depth;
}

UndoGroup::~UndoGroup() { --ed->undo.group_depth; }
