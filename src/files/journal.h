// The journal: every changed buffer's changes, as they happen, in a file of
// the user's state folder, so that a session killed at any moment (a crash,
// kill -9, a power cut) loses at most the last fraction of a second of work.
//
// A journal starts with the first change after a read or a save. It holds
// what identifies the text it applies to (the file's path, device, inode,
// size, modification time and a hash of its bytes taken as they were read,
// the process, its start and the host of the session), then groups of forward records:
// one group per finished command, each framed with its length, time and a
// checksum, so that a group torn by a power cut is seen and ignored. The
// line primitives add records to the current command's group in memory; the
// key reader hands finished groups to a writer thread that writes and
// syncs them within JOURNAL_PERIOD_MS, so typing costs no system call.
// A durable save, a clean exit and the deletion of a buffer remove its
// journal; an emergency end leaves it, and the next visit of the file (or
// recover-file) offers to replay it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "files/sysio.h"

// The longest time between a finished command and its journal group being
// on the disk, plus the time the write and sync themselves take.
constexpr int JOURNAL_PERIOD_MS = 200;

// What a journal may take. Memory: the groups waiting for the writer, every
// journal's together, never pass `memory` bytes (when the next group would,
// the key path writes the queues itself and waits), and the running
// command's records are handed over in pieces of a quarter of it (a piece
// counts only once the command's last piece is on the disk, so a replay
// still takes a command whole or not at all). Disk: a journal that grows
// past `disk_floor` bytes, or past `disk_factor` times the text it started
// from when that is more, stops (its file removed) until the next save.
struct JournalLimits {
    size_t memory = size_t{32} << 20;
    long long disk_floor = 256LL << 20;
    long long disk_factor = 2;
};

// A hash of a stream of bytes that does not depend on how the stream is cut.
// It is taken as a file is read, so it must cost next to nothing beside the
// read: the stream's 8-byte words are summed in four lanes, and the running
// sums summed again (so that words moved about change it too); the sums are
// mixed only at the end. It tells a changed text from the one it was taken
// of; it is no defence against a text made to look the same.
class StreamHash {
public:
    void add(const void* p, size_t n);
    uint64_t value() const;
    // Adds the stream `next` hashed on its own, as though its bytes had
    // been added here; this stream must be a multiple of 32 bytes long
    // (then pieces of a file hashed apart, one by each thread of the
    // threaded reader, join into the hash of the whole).
    void append(const StreamHash& next);

private:
    uint64_t sum_[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                        0x082EFA98EC4E6C89ull};
    uint64_t sum2_[4] = {};
    unsigned char tail_[32] = {};
    size_t tail_len_ = 0;
    uint64_t total_ = 0;
};

// ---- what the rest of the editor tells the journal ------------------------
// The line primitives (current buffer, line numbers as in the ring): bytes
// inserted at (line, off) with no line break among them; a break made at
// (line, off); n bytes deleted at (line, off) within the line; the line
// joined with the next; a new line of bytes made before the line (the
// header: after the last line); an empty line removed.
void journal_insert(Buffer* bp, TextLine* lp, int32_t off, const unsigned char* s, int32_t n);
void journal_split(Buffer* bp, TextLine* lp, int32_t off);
void journal_delete(Buffer* bp, TextLine* lp, int32_t off, int32_t n);
void journal_join(Buffer* bp, TextLine* lp);
void journal_new_line(Buffer* bp, TextLine* before, const unsigned char* s, int32_t n);
void journal_drop_line(Buffer* bp, TextLine* lp);
// Lines linked in by hand: the chain first..last now lies in bp's ring.
void journal_lines_linked(Buffer* bp, TextLine* first, TextLine* last);
// Every line of bp's ring is about to be replaced by the null-ended chain
// first (a filter's output).
void journal_ring_replacing(Buffer* bp, TextLine* first);
// Narrowing and widening of bp (lines leave the ring or come back).
void journal_narrowed(Buffer* bp);
void journal_widened(Buffer* bp);
// bp's text was read from path (hash: of its bytes as read; exists: false
// for a new file), or emptied without a file: the journal starts anew.
void journal_read(Buffer* bp, const char* path, bool exists, uint64_t hash);
// bp was written whole and durably to path, whose bytes hash to hash: its
// journal goes (a later change starts one on this text).
void journal_saved(Buffer* bp, const char* path, uint64_t hash);
// bp is being freed: its journal goes.
void journal_buffer_gone(const Buffer* bp);
// A command has finished: its records become a group for the writer.
void journal_commit();

// ---- the way out ----------------------------------------------------------
// Clean exit: every journal of this session is removed.
void journal_end_clean();
// Emergency end: what is queued is written and synced now, and the journals
// stay. The path of bp's journal, or "" when it has none.
void journal_flush_for_end();
std::string journal_path_of(const Buffer* bp);

// ---- recovery -------------------------------------------------------------
// After bp was read from its file (interactively): a journal of a session
// that no longer runs, or a newer NAME.save, is offered (replay, keep aside,
// or both). Nothing is asked while a command file or procedure runs. True
// when the text was recovered (and said so).
bool journal_offer_recovery(Buffer* bp);
// With no file named at start-up: the journals of unnamed buffers and the
// leftover ormle.BUFFER.save files, with how to recover them.
void journal_startup_listing();

// ---- for tests --------------------------------------------------------------
// The state folder ($XDG_STATE_HOME/ormle, else ~/.local/state/ormle).
std::string journal_folder();
// Makes the state folder and each missing folder on its way (mode 0700);
// true when it is there.
bool make_state_folder();
// Without the writer thread, the writes happen only at journal_flush.
void journal_use_writer_thread(bool on);
// Writes and syncs every queued group now (on this thread).
void journal_flush();
// The fault plan of the journal's own writes (files/sysio).
FaultPlan& journal_faults();
// The limits in force (a test may make them small).
JournalLimits& journal_limits();
// The bytes now waiting for the writer, and the most that ever waited since
// the last journal_reset_peak().
size_t journal_queued_bytes();
size_t journal_queued_peak();
void journal_reset_peak();

// A journal file read back: what it applies to and its records.
struct JournalImage {
    bool valid = false;            // the header was whole
    std::string path, real, buffer, host;
    bool empty = true;             // the records apply to an empty text
    bool exists = false;           // the file existed when its text was taken
    long long pid = 0;
    std::string start;             // "BOOT TICKS": when the session's process started ("" not said)
    unsigned long long dev = 0, ino = 0;
    long long size = -1;           // -1: the file did not exist
    long long mtime_sec = 0, mtime_nsec = 0;
    uint64_t hash = 0;
    long long started_ns = 0;      // time of the header
    long long last_time_ns = 0;    // time of the last whole group
    long groups = 0;               // whole groups
    std::string records;           // the records of every whole group
};
JournalImage journal_parse(const std::string& bytes);
// A journal's bytes holding img's header and its records as one group (a
// test makes the journal of another session with it).
std::string journal_bytes(const JournalImage& img);
// Replays the records of img onto bp, which is shown in the current window
// and holds the text they apply to. FALSE when a record does not fit it.
int journal_replay(Buffer* bp, const JournalImage& img);
