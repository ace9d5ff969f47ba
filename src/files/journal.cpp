// The journal of changed buffers: records made at the line primitives,
// groups handed over at each key read, a writer thread that writes and
// syncs them, and the reading back and replay of a journal.
//
// Threads: the records of the command in progress belong to the editor's
// thread alone. They are written, with no lock, straight into their file's
// list of chunks, which the editor's thread alone fills and whoever writes
// (under `io_mu`) alone empties; a finished group is published at the key
// read, and the writer turns it into the file's form and frames it (time
// and checksum) as it takes it. The header of a new journal and the list of
// files are under `queue_mu` (held only to append or to take: no system call
// while held).
// Every file operation on a journal (create, write, sync, close, unlink) is
// made under `io_mu`, by the writer or by the editor when a journal must go
// at once (a save, the end), so a journal is never written after it was
// removed. The writer blocks every signal: they stay the editor's.
#include "files/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/commands.h"
#include "core/editor.h"
#include "core/report.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/window.h"
#include "files/bufswitch.h"
#include "files/fileio.h"
#include "files/nameprompt.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/linenum.h"

// ---- the hash ---------------------------------------------------------------

namespace {

constexpr uint64_t MUL = 0x9E3779B97F4A7C15ull;

inline uint64_t mix(uint64_t h, uint64_t w) {
    h ^= w;
    h *= MUL;
    return h ^ (h >> 29);
}

inline uint64_t load64(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

}  // namespace

namespace {

// Adds the 32-byte chunks of p (n of them) to the sums.
void add_chunks(uint64_t* sum, uint64_t* sum2, const unsigned char* p, size_t n) {
#if defined(__SSE2__)
    __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum));
    __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + 2));
    __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum2));
    __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum2 + 2));
    for (; n > 0; --n, p += 32) {
        s0 = _mm_add_epi64(s0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        s1 = _mm_add_epi64(s1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        t0 = _mm_add_epi64(t0, s0);
        t1 = _mm_add_epi64(t1, s1);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum + 2), s1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum2), t0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum2 + 2), t1);
#else
    for (; n > 0; --n, p += 32)
        for (int i = 0; i < 4; ++i) {
            sum[i] += load64(p + 8 * i);
            sum2[i] += sum[i];
        }
#endif
}

}  // namespace

void StreamHash::add(const void* data, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    total_ += n;
    if (tail_len_) {
        size_t take = 32 - tail_len_ < n ? 32 - tail_len_ : n;
        std::memcpy(tail_ + tail_len_, p, take);
        tail_len_ += take;
        p += take;
        n -= take;
        if (tail_len_ < 32) return;
        add_chunks(sum_, sum2_, tail_, 1);
        tail_len_ = 0;
    }
    add_chunks(sum_, sum2_, p, n / 32);
    p += n / 32 * 32;
    n %= 32;
    if (n) {
        std::memcpy(tail_, p, n);
        tail_len_ = n;
    }
}

void StreamHash::append(const StreamHash& next) {
    if (next.total_ == 0) return;
    // next's sums began from the same seeds: the running sums of its
    // blocks here are this stream's sums plus its own, less the seeds
    const StreamHash seeds;
    uint64_t blocks = (next.total_ - next.tail_len_) / 32;
    for (int i = 0; i < 4; ++i) {
        uint64_t mine = sum_[i] - seeds.sum_[i];
        sum2_[i] += next.sum2_[i] + blocks * mine;
        sum_[i] += next.sum_[i] - seeds.sum_[i];
    }
    std::memcpy(tail_, next.tail_, next.tail_len_);
    tail_len_ = next.tail_len_;
    total_ += next.total_;
}

uint64_t StreamHash::value() const {
    uint64_t h = total_ * MUL;
    for (int i = 0; i < 4; ++i) h = mix(mix(h, sum_[i]), sum2_[i]);
    for (size_t i = 0; i < tail_len_; ++i) h = mix(h, tail_[i] + 0x100u * (i + 1));
    return mix(h, total_);
}

namespace {

// A hash of a short text (a group, a path): its 8-byte words mixed in turn.
uint64_t hash_of(const void* data, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint64_t h = mix(0x243F6A8885A308D3ull, n);
    for (; n >= 8; p += 8, n -= 8) h = mix(h, load64(p));
    if (n) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = mix(h, w ^ (uint64_t{n} << 56));
    }
    return mix(h, h >> 32);
}

// ---- the format -----------------------------------------------------------------
// "ORMLEJ1\n", then groups: a kind byte ('H' the header, 'G' changes, 'C'
// a piece of a long command's changes, which counts only once the 'G' that
// ends the command follows), the payload's length (4 bytes), the time in ns
// (8), the payload's hash (8), then the payload. A header's payload is
// "key value" lines (a key it does not know is passed over: "start" came
// later, and a journal without it still reads); a change group's payload is
// records: a kind byte, line, offset and count (4 bytes each), then count
// bytes for the kinds that carry text.
const char JOURNAL_MAGIC[] = "ORMLEJ1\n";
constexpr size_t MAGIC_LEN = 8;
constexpr size_t GROUP_HEAD = 1 + 4 + 8 + 8;
constexpr size_t RECORD_HEAD = 1 + 12;

enum : unsigned char {
    R_INSERT = 'I',    // bytes into line at off
    R_SPLIT = 'S',     // a break at (line, off)
    R_DELETE = 'D',    // n bytes at (line, off)
    R_JOIN = 'J',      // line joined with the next
    R_NEWLINE = 'A',   // a new line of n bytes before line
    R_DROP = 'X',      // the empty line goes
    R_CUT = 'K',       // n lines from line on go
    R_CLEAR = 'Z',     // every line goes
    R_NARROW = 'N',    // marks only: the text is the same
    R_WIDEN = 'W',
};

uint32_t get32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint64_t get64(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The time of a group: the clock the kernel keeps at its tick, which is
// read without a system call and far more cheaply than the precise one (a
// group is dated to a few milliseconds).
long long now_ns() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void frame(std::string& out, char kind, const std::string& payload) {
    char head[GROUP_HEAD];
    head[0] = kind;
    uint32_t len = (uint32_t)payload.size();
    uint64_t t = (uint64_t)now_ns(), h = hash_of(payload.data(), payload.size());
    std::memcpy(head + 1, &len, 4);
    std::memcpy(head + 5, &t, 8);
    std::memcpy(head + 13, &h, 8);
    out.append(head, sizeof head).append(payload);
}

// ---- the writer's side ---------------------------------------------------------

// A piece of a journal's groups not yet written: the editor's thread
// writes the records of each command straight into the chunk as they are
// made, in a short form the writer turns into the file's (below), and
// publishes the new end in `filled` once the group is whole; the writer
// reads up to `filled`. A group never spans two chunks. Once the editor
// has gone on to the next chunk it never touches this one again, and links
// it in `next` after its last `filled`.
struct Chunk {
    explicit Chunk(size_t room) : cap(room), data(new char[room]) {}
    std::atomic<size_t> filled{0};
    std::atomic<Chunk*> next{nullptr};
    const size_t cap;
    const std::unique_ptr<char[]> data;
};

// The usual room of a chunk (a longer group gets a chunk of its own size),
// and how many emptied ones are kept for reuse.
constexpr size_t CHUNK_ROOM = size_t{64} << 10;
constexpr size_t CHUNK_POOL = 32;

// The records in a chunk: a record of the file's form (its kind letter,
// line, offset, count, and the bytes of an insert or new line), or a byte
// 1..SHORT_MOST followed by that many bytes: an insert where the last
// record left off (after an insert, at its end; after a delete, at its
// offset; a typed character costs two bytes). A group ends with
// END_GROUP or END_PIECE (a 'G' or 'C' group of the file).
constexpr unsigned char SHORT_MOST = 0x3F;
constexpr unsigned char END_GROUP = 0xF0, END_PIECE = 0xF1;

// Where the last record left off, for the short inserts: line (absolute)
// and offset.
struct Place {
    int32_t line = 0, off = 0;
};

// Where the editor's thread writes a journal's groups: the last chunk of
// its file, the running command's group from `begin` to `put` (published
// up to `begin`), and the end of the chunk's room (what a key uses
// first).
struct Cursor {
    char* put = nullptr;
    char* room = nullptr;
    Chunk* tail = nullptr;
    char* begin = nullptr;
};

// One journal file, shared by the editor and the writer.
struct JFile {
    JFile();
    ~JFile();
    std::string stem;        // the name in the folder, without ".jnl"
    // under queue_mu
    std::string queued;      // the magic and header, not yet handed over
    // the groups: the editor's thread writes them where its Cursor says;
    // `head` and `head_done` (under io_mu) are where the writer goes on,
    // `place` where its last record left off; each side on a cache line of
    // its own
    alignas(64) std::atomic<int> failed{0};   // errno of the failure that stopped it
    bool reported = false;   // (editor thread) the failure was shown
    alignas(64) Chunk* head = nullptr;
    size_t head_done = 0;
    Place place;
    // under io_mu: the bytes being written, then (emptied, its room kept)
    // the next queue, so that a steady stream of groups allocates nothing
    std::string writing;
    bool closing = false;    // close (and remove) once the queue is written
    // under io_mu
    int fd = -1;
    std::string made;        // the name it was created under
};

// The size of a queue at which the writer is woken before its period.
constexpr size_t QUEUE_HURRY = size_t{1} << 20;

struct BufJournal;

struct Writer {
    // the editor's thread alone, on cache lines the writer does not touch:
    // the bytes (as framed) ever handed to the queues, the most that ever
    // waited, `taken` as last read (the key path reads it again only when
    // the queues may have passed a bound by it), and the limits
    alignas(64) size_t handed = 0;
    size_t queued_peak = 0;
    size_t taken_seen = 0;
    // the groups of `roomy` handed over since they were last counted
    // (`unsettled` bytes), and the bytes it may hand over before they
    // must be counted (the limits cannot be passed by it): a key's group
    // is handed over with no more than a comparison
    BufJournal* roomy = nullptr;
    size_t room = 0;
    size_t unsettled = 0;
    JournalLimits limits;
    // the bytes taken off the queues (by the writer, once a round), and
    // the count of journals whose writes failed (read at every commit, on
    // a line of its own)
    alignas(64) std::atomic<size_t> taken{0};
    alignas(64) std::atomic<int> failures{0};
    alignas(64) std::mutex pool_mu;     // emptied chunks, kept for reuse
    std::vector<Chunk*> pool;
    alignas(64) std::mutex queue_mu, io_mu;
    std::condition_variable wake;
    std::atomic<bool> hurry{false};     // the queues outgrew QUEUE_HURRY
    std::vector<std::shared_ptr<JFile>> files;   // under queue_mu
    std::thread* thread = nullptr;
    bool use_thread = true;
    bool stop = false;                           // under queue_mu
    int dir_fd = -1;                             // under io_mu
    std::string dir_path;
    int dir_error = 0;
    FaultPlan faults;                            // under io_mu
};

// Never destroyed: the writer may still run while the program exits. Made
// before main (nothing journals earlier), so that the key path reaches it
// without a guard.
Writer* const the_writer = new Writer;

inline Writer& writer() { return *the_writer; }

JFile::JFile() { head = new Chunk(CHUNK_ROOM); }

JFile::~JFile() {
    for (Chunk* c = head; c;) {
        Chunk* n = c->next.load(std::memory_order_acquire);
        delete c;
        c = n;
    }
}

// A chunk with room for at least `need` bytes, from the pool when it can.
Chunk* take_chunk(Writer& w, size_t need) {
    if (need <= CHUNK_ROOM) {
        std::lock_guard<std::mutex> g(w.pool_mu);
        if (!w.pool.empty()) {
            Chunk* c = w.pool.back();
            w.pool.pop_back();
            return c;
        }
    }
    return new Chunk(std::max(need, CHUNK_ROOM));
}

void give_chunk(Writer& w, Chunk* c) {
    if (c->cap == CHUNK_ROOM) {
        c->filled.store(0, std::memory_order_relaxed);
        c->next.store(nullptr, std::memory_order_relaxed);
        std::lock_guard<std::mutex> g(w.pool_mu);
        if (w.pool.size() < CHUNK_POOL) {
            w.pool.push_back(c);
            return;
        }
    }
    delete c;
}

// A cursor at the start of f's first chunk.
Cursor cursor_of(JFile& f) {
    Cursor c;
    c.tail = f.head;
    c.begin = c.put = f.head->data.get();
    c.room = c.begin + f.head->cap - 1;
    return c;
}

// Moves the running group to a new chunk with room for `more` bytes after
// it (the old chunk is final up to what it published). The room always
// keeps one byte for the group's end.
void move_group(Writer& w, Cursor& c, size_t more) {
    size_t have = (size_t)(c.put - c.begin);
    size_t need = have + more + 1;
    // a long group gets twice its room, so that growing it stays cheap
    Chunk* n = take_chunk(w, need <= CHUNK_ROOM ? need : 2 * need);
    char* data = n->data.get();
    if (have) std::memcpy(data, c.begin, have);
    c.tail->next.store(n, std::memory_order_release);
    c.tail = n;
    c.begin = data;
    c.put = data + have;
    c.room = data + n->cap - 1;
}

// Room for n more bytes of the running group (editor's thread only); the
// byte kept for a group's end may have gone to the last one (then `put` is
// one past `room`).
inline __attribute__((always_inline)) char* group_room(Writer& w, Cursor& c, size_t n) {
    if (c.room - c.put < (ptrdiff_t)n) move_group(w, c, n);
    char* p = c.put;
    c.put += n;
    // the cache line a little ahead is fetched for writing now, so that the
    // stores of the next keys do not wait for it (the writer read it last)
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("prefetchw %0" ::"m"(*(const volatile char*)(p + 1024)));
#else
    __builtin_prefetch(p + 1024, 1);
#endif
    return p;
}

// The running group ends as a group of that kind ('G' or 'C') and is
// published to the writer.
inline void publish_group(Cursor& c, char kind) {
    *c.put++ = (char)(kind == 'C' ? END_PIECE : END_GROUP);
    c.begin = c.put;
    c.tail->filled.store((size_t)(c.put - c.tail->data.get()), std::memory_order_release);
}

// The running group is dropped.
void discard_group(Cursor& c) { c.put = c.begin; }

// Turns the records of one group (from p, up to its end byte, before end)
// into the file's form onto out; the kind of the group, or 0 when the
// bytes end first. Where the last record left off is kept in place.
char expand_group(const char* p, const char* end, Place& place, std::string& out, const char** after) {
    while (p < end) {
        unsigned char b = (unsigned char)*p;
        if (b == END_GROUP || b == END_PIECE) {
            *after = p + 1;
            return b == END_GROUP ? 'G' : 'C';
        }
        if (b >= 1 && b <= SHORT_MOST) {
            if ((size_t)(end - p) < 1u + b) break;
            char head[RECORD_HEAD];
            int32_t n = b;
            head[0] = (char)R_INSERT;
            std::memcpy(head + 1, &place.line, 4);
            std::memcpy(head + 5, &place.off, 4);
            std::memcpy(head + 9, &n, 4);
            out.append(head, sizeof head).append(p + 1, b);
            place.off += n;
            p += 1 + b;
            continue;
        }
        if ((size_t)(end - p) < RECORD_HEAD) break;
        int32_t line = (int32_t)get32(p + 1), off = (int32_t)get32(p + 5), n = (int32_t)get32(p + 9);
        size_t text = (b == R_INSERT || b == R_NEWLINE) && n > 0 ? (size_t)n : 0;
        if ((size_t)(end - p) - RECORD_HEAD < text) break;
        out.append(p, RECORD_HEAD + text);
        place.line = line;
        place.off = b == R_INSERT ? off + n : off;
        p += RECORD_HEAD + text;
    }
    *after = end;
    return 0;
}

// Frames the groups of f's chunks not yet taken onto out, and frees the
// chunks passed over; the bytes taken (as framed). Under io_mu.
size_t take_groups(Writer& w, JFile& f, std::string& out) {
    size_t taken = 0;
    long long t = now_ns();
    for (;;) {
        Chunk* c = f.head;
        size_t end = c->filled.load(std::memory_order_acquire);
        Chunk* next = c->next.load(std::memory_order_acquire);
        // once the next chunk is linked, this one's end is final
        if (next) end = c->filled.load(std::memory_order_acquire);
        const char* base = c->data.get();
        while (f.head_done < end) {
            size_t at = out.size();
            out.append(GROUP_HEAD, '\0');
            const char* after = nullptr;
            char kind = expand_group(base + f.head_done, base + end, f.place, out, &after);
            f.head_done = (size_t)(after - base);
            if (!kind) {
                // never made so: what does not end as a group is not taken
                out.resize(at);
                break;
            }
            uint32_t len = (uint32_t)(out.size() - at - GROUP_HEAD);
            uint64_t h = hash_of(out.data() + at + GROUP_HEAD, len);
            char* head = out.data() + at;
            head[0] = kind;
            std::memcpy(head + 1, &len, 4);
            std::memcpy(head + 5, &t, 8);
            std::memcpy(head + 13, &h, 8);
            taken += GROUP_HEAD + len;
        }
        if (!next) return taken;
        f.head = next;
        f.head_done = 0;
        give_chunk(w, c);
    }
}

bool planned(FaultPlan& p) {
    ++p.calls;
    if (p.fail_at == 0 || p.calls != p.fail_at) return false;
    errno = p.error;
    return true;
}

// Makes each missing folder of path with mode 0700.
bool make_folders(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::string state_folder() {
    const char* x = std::getenv("XDG_STATE_HOME");
    if (x && x[0] == '/') return std::string(x) + "/ormle";
    const char* home = std::getenv("HOME");
    if (!home || !*home) return "";
    return std::string(home) + "/.local/state/ormle";
}

// The state folder, opened without following a link, ours and 0700.
// Under io_mu.
int open_folder(Writer& w) {
    if (w.dir_fd >= 0) return w.dir_fd;
    std::string path = state_folder();
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    make_folders(path);
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    if ((st.st_mode & 077) != 0) fchmod(fd, 0700);
    w.dir_fd = fd;
    w.dir_path = path;
    return fd;
}

// Creates the journal file: stem.jnl, else stem.N.jnl for the first N free
// (a planted name, a link included, is never opened). Under io_mu.
bool create_file(Writer& w, JFile& f) {
    int dir = open_folder(w);
    if (dir < 0) return false;
    for (int n = 0; n < 100; ++n) {
        std::string name = f.stem;
        if (n) name += "." + std::to_string(n);
        name += ".jnl";
        int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            f.fd = fd;
            f.made = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

bool write_all(Writer& w, int fd, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
        if (planned(w.faults)) return false;
        ssize_t n = write(fd, s.data() + off, s.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        off += (size_t)n;
    }
    return true;
}

// Closes f and removes its file. Under io_mu.
void remove_file(Writer& w, JFile& f) {
    if (f.fd >= 0) close(f.fd);
    f.fd = -1;
    if (!f.made.empty() && w.dir_fd >= 0) unlinkat(w.dir_fd, f.made.c_str(), 0);
    f.made.clear();
}

// One round of the writer: every queue written and synced. Under io_mu.
void write_round(Writer& w) {
    std::vector<std::shared_ptr<JFile>> work;
    {
        std::lock_guard<std::mutex> q(w.queue_mu);
        for (auto& f : w.files) {
            if (!f->queued.empty()) {
                f->writing.swap(f->queued);
                w.taken.fetch_add(f->writing.size(), std::memory_order_relaxed);
            }
            work.push_back(f);
        }
    }
    for (auto& f : work) {
        // the groups are framed here, off the editor's thread
        w.taken.fetch_add(take_groups(w, *f, f->writing), std::memory_order_relaxed);
        if (f->writing.empty()) continue;
        if (f->failed.load()) {
            f->writing.clear();
            continue;
        }
        bool fresh = f->fd < 0;
        bool ok = (!fresh || create_file(w, *f)) && write_all(w, f->fd, f->writing);
        if (ok && planned(w.faults)) ok = false;
        if (ok && fdatasync(f->fd) != 0) ok = false;
        // a new name in the folder is durable once the folder is synced
        if (ok && fresh) fsync(w.dir_fd);
        // the room is kept for the next queue, unless a burst made it large
        if (f->writing.capacity() > (size_t{64} << 20)) std::string().swap(f->writing);
        else f->writing.clear();
        if (!ok) {
            f->failed = errno ? errno : EIO;
            w.failures.fetch_add(1, std::memory_order_release);
            if (f->fd >= 0) close(f->fd);
            f->fd = -1;
        }
    }
}

void writer_main() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    Writer& w = writer();
    for (;;) {
        {
            std::unique_lock<std::mutex> q(w.queue_mu);
            w.wake.wait_for(q, std::chrono::milliseconds(JOURNAL_PERIOD_MS), [&] { return w.stop || w.hurry.load(); });
            w.hurry = false;
            if (w.stop) return;
        }
        std::lock_guard<std::mutex> io(w.io_mu);
        write_round(w);
    }
}

void start_writer() {
    Writer& w = writer();
    if (w.thread || !w.use_thread) return;
    w.thread = new std::thread(writer_main);
}

// ---- the editor's side -------------------------------------------------------

// What a buffer's text was when its journal would start.
struct Base {
    std::string file;       // the file the buffer belongs to ("" none)
    std::string real;       // its real path, the journal's name comes from it
    bool empty = true;      // the records apply to an empty text
    bool exists = false;    // the file existed when read (or saved)
    unsigned long long dev = 0, ino = 0;
    long long size = -1, mtime_sec = 0, mtime_nsec = 0;
    uint64_t hash = 0;
};

struct alignas(64) BufJournal {
    // what each key uses, on one cache line (the cursor's `begin` on the
    // next): the line the last record left off on, while its journal runs
    // and the writer's place is valid, where an insert can be short; its
    // number in the ring (lines cut above by narrowing not counted) and
    // the offset
    TextLine* place_lp = nullptr;
    Editor* owner = nullptr;
    size_t group = 0;           // the running command's records, as the file will hold them
    size_t piece = 1;           // the size of a piece (a quarter of the memory limit)
    Place place;
    Cursor cur;                 // where its groups are written
    bool started = false;       // the header is queued
    bool stopped = false;       // failed or refused: nothing more is kept
    bool pieces = false;        // pieces of the running command were handed over
    bool dirty = false;         // in `dirty` (records or pieces to hand over)
    long long bytes = 0;        // the bytes handed to its file
    long long limit = 0;        // past which it stops
    Base base;
    bool told_crypt = false;
    bool too_large = false;     // stopped for its size, not yet said
    long long text_bytes = 0;   // the size of the text it starts from
    int32_t above = -1;         // lines cut above by narrowing, -1 not counted
    std::shared_ptr<JFile> file;
    std::vector<std::string> leftovers;   // recovered from: removed at the save
};

std::unordered_map<const Buffer*, BufJournal>& journals() {
    static auto* m = new std::unordered_map<const Buffer*, BufJournal>;
    return *m;
}

// What the editor's thread looks at on each key, on one cache line.
struct alignas(64) KeyState {
    // the entry the last change went to (entries of the map stay where
    // they are until erased; an erase forgets this)
    const Buffer* last_buffer = nullptr;
    BufJournal* last_journal = nullptr;
    // the journals with a running group to hand over at the next commit,
    // and the one among them when it is alone
    std::vector<BufJournal*> dirty;
    BufJournal* lone = nullptr;
    // something for journal_commit to do: a group with records, or a stop
    // to tell (a failure of the writer counts in Writer::failures, the
    // number of them already looked at is kept here)
    int failures_seen = 0;
    bool commit_pending = false;
    bool stops_pending = false;   // a journal stopped for its size, not yet said
    bool replaying = false;       // a replay's changes are not journalled again
};
KeyState ks;

// The groups roomy handed over since they were last counted are counted
// now, in its bytes and in the queues'.
void settle(Writer& w) {
    if (!w.unsettled) return;
    w.roomy->bytes += (long long)w.unsettled;
    w.handed += w.unsettled;
    w.unsettled = 0;
    // the writer can only have taken more since taken_seen was read: the
    // queues held at most this meanwhile
    w.queued_peak = std::max(w.queued_peak, w.handed - w.taken_seen);
}

// The bytes waiting in the queues (the editor's thread).
size_t queued_now(Writer& w) {
    settle(w);
    return w.handed - w.taken.load(std::memory_order_relaxed);
}

void note_queued(Writer& w, size_t n) {
    w.handed += n;
    w.queued_peak = std::max(w.queued_peak, queued_now(w));
}

// j may hand over groups of `room` bytes before they are counted again:
// as many as keep it within its disk limit, and the queues within theirs
// and below the size at which the writer is hurried.
void make_room(Writer& w, BufJournal& j) {
    settle(w);
    w.taken_seen = w.taken.load(std::memory_order_relaxed);
    size_t queued = w.handed - w.taken_seen, room = 0;
    if (!j.stopped && j.bytes <= j.limit) {
        room = std::min(w.limits.memory > queued ? w.limits.memory - queued : 0,
                        QUEUE_HURRY > queued ? QUEUE_HURRY - queued : 0);
        room = (size_t)std::min<unsigned long long>(room, (unsigned long long)(j.limit - j.bytes));
    }
    w.roomy = &j;
    w.room = room;
}

void forget_journal(BufJournal& j) {
    ks.last_buffer = nullptr;
    ks.last_journal = nullptr;
    Writer& w = writer();
    settle(w);
    if (w.roomy == &j) {
        w.roomy = nullptr;
        w.room = 0;
    }
    if (j.dirty) ks.dirty.erase(std::find(ks.dirty.begin(), ks.dirty.end(), &j));
    j.dirty = false;
    ks.lone = ks.dirty.size() == 1 ? ks.dirty[0] : nullptr;
}

void erase_journal(std::unordered_map<const Buffer*, BufJournal>::iterator it) {
    forget_journal(it->second);
    journals().erase(it);
}

std::string host_name() {
    static std::string host;
    if (host.empty()) {
        char buf[256];
        if (gethostname(buf, sizeof buf) == 0) {
            buf[sizeof buf - 1] = 0;
            host = buf;
        }
        if (host.empty()) host = "?";
    }
    return host;
}

// The first line of a small file of /proc ("" when it cannot be read).
std::string proc_text(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    char buf[1024];
    ssize_t n;
    do n = read(fd, buf, sizeof buf - 1);
    while (n < 0 && errno == EINTR);
    close(fd);
    if (n <= 0) return "";
    buf[n] = 0;
    return std::string(buf, std::strcspn(buf, "\n"));
}

// When process pid started, as "BOOT TICKS": the id of this boot and the
// process's start in clock ticks since the boot (the 22nd field of its
// stat; its name, the 2nd, is in parentheses and may hold anything). ""
// when it is not known (no such process, no /proc).
std::string process_start(long long pid) {
    static const std::string boot = proc_text("/proc/sys/kernel/random/boot_id");
    if (boot.empty() || pid <= 0) return "";
    std::string stat = proc_text(("/proc/" + std::to_string(pid) + "/stat").c_str());
    size_t at = stat.rfind(')');
    if (at == std::string::npos) return "";
    // the fields after the name, from the 3rd: `at` ends on the space
    // before the 22nd
    for (int field = 3; field <= 22; ++field) {
        at = stat.find(' ', at + 1);
        if (at == std::string::npos) return "";
    }
    std::string ticks = stat.substr(at + 1, stat.find(' ', at + 1) - at - 1);
    if (ticks.empty() || ticks.find_first_not_of("0123456789") != std::string::npos) return "";
    return boot + " " + ticks;
}

// This session's start, read once.
const std::string& own_start() {
    static const std::string start = process_start((long long)getpid());
    return start;
}

std::string real_path_of(const std::string& file) {
    if (file.empty()) return "";
    if (char* r = realpath(file.c_str(), nullptr)) {
        std::string s = r;
        std::free(r);
        return s;
    }
    // a new file: the real folder and the name
    size_t slash = file.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (char* r = realpath(dir.c_str(), nullptr)) {
        std::string s = r;
        std::free(r);
        if (s.back() != '/') s += '/';
        return s + name;
    }
    return file[0] == '/' ? file : "";
}

// The name a journal of that path takes in the folder: the path with '%'
// for '/' ('%' itself as "%%"); a long one is cut to a hash and its end.
std::string stem_for_path(const std::string& real) {
    std::string s;
    for (char c : real) {
        if (c == '%') s += "%%";
        else if (c == '/') s += '%';
        else s += c;
    }
    if (s.size() > 180) {
        char h[24];
        std::snprintf(h, sizeof h, "#%016llx", (unsigned long long)hash_of(real.data(), real.size()));
        s = h + s.substr(s.size() - 120);
    }
    return s;
}

std::string stem_for_unnamed(const Buffer* bp) {
    std::string s = "=";
    for (const char* p = bp->buf_name; *p; ++p) s += (*p == '/' || *p == '%') ? '%' : *p;
    return s + "." + std::to_string((long long)getpid());
}

bool journalled(const Buffer* bp) {
    return !ks.replaying && bp && !(bp->buf_flags & B_INVISIBLE) && ed;
}

// A header's payload: "key value" lines.
std::string header_of(const JournalImage& img) {
    char line[512];
    std::string h;
    h += "file " + img.path + "\n";
    h += "real " + img.real + "\n";
    h += "buffer " + img.buffer + "\n";
    h += "host " + img.host + "\n";
    std::snprintf(line, sizeof line, "pid %lld\n", img.pid);
    h += line;
    if (!img.start.empty()) h += "start " + img.start + "\n";
    std::snprintf(line, sizeof line,
                  "empty %d\nexists %d\ndev %llu\nino %llu\nsize %lld\nmtime %lld.%09lld\nhash %016llx\n",
                  img.empty ? 1 : 0, img.exists ? 1 : 0, img.dev, img.ino, img.size, img.mtime_sec,
                  img.mtime_nsec, (unsigned long long)img.hash);
    h += line;
    return h;
}

std::string header_text(const Buffer* bp, const Base& b) {
    JournalImage img;
    img.path = b.file;
    img.real = b.real;
    img.buffer = bp->buf_name;
    img.host = host_name();
    img.pid = (long long)getpid();
    img.start = own_start();
    img.empty = b.empty;
    img.exists = b.exists;
    img.dev = b.dev;
    img.ino = b.ino;
    img.size = b.size;
    img.mtime_sec = b.mtime_sec;
    img.mtime_nsec = b.mtime_nsec;
    img.hash = b.hash;
    return header_of(img);
}

// Removes bp's journal file now (after the queue is dropped).
void drop_file(BufJournal& j) {
    if (!j.file) return;
    Writer& w = writer();
    std::lock_guard<std::mutex> io(w.io_mu);
    {
        std::lock_guard<std::mutex> q(w.queue_mu);
        // what was not written goes (the writer is held off by io_mu)
        std::string gone;
        size_t taken = take_groups(w, *j.file, gone);
        w.taken.fetch_add(j.file->queued.size() + taken, std::memory_order_relaxed);
        std::string().swap(j.file->queued);
        for (size_t i = 0; i < w.files.size(); ++i)
            if (w.files[i] == j.file) {
                w.files.erase(w.files.begin() + (long)i);
                break;
            }
    }
    remove_file(w, *j.file);
    j.file.reset();
}

// The journal of bp, started on its first change; null when bp keeps none.
BufJournal* find_journal(Buffer* bp) {
    if (bp != ks.last_buffer) {
        auto& m = journals();
        auto it = m.find(bp);
        if (it == m.end()) {
            it = m.emplace(bp, BufJournal{}).first;
            it->second.owner = ed;
            it->second.base.file = bp->file_name;
            it->second.base.real = real_path_of(bp->file_name);
        }
        ks.last_buffer = bp;
        ks.last_journal = &it->second;
    }
    BufJournal& j = *ks.last_journal;
    if (j.owner != ed) return nullptr;
    if (j.stopped) return nullptr;
    if (bp->modes & CRYPT) {
        // its text must never reach the disk in the clear
        j.place_lp = nullptr;
        if (!j.told_crypt) {
            j.told_crypt = true;
            msg_write("%s", "[No journal is kept of a buffer in CRYPT mode]");
        }
        return nullptr;
    }
    if (!j.started) {
        j.started = true;
        j.file = std::make_shared<JFile>();
        j.cur = cursor_of(*j.file);
        j.file->stem = j.base.real.empty() ? stem_for_unnamed(bp) : stem_for_path(j.base.real);
        std::string head = JOURNAL_MAGIC;
        frame(head, 'H', header_text(bp, j.base));
        Writer& w = writer();
        {
            std::lock_guard<std::mutex> q(w.queue_mu);
            j.file->queued = head;
            note_queued(w, head.size());
            w.files.push_back(j.file);
        }
        j.bytes = (long long)head.size();
        const JournalLimits& lim = w.limits;
        j.limit = j.text_bytes > 0 && lim.disk_factor > 0 && j.text_bytes > LLONG_MAX / lim.disk_factor
                      ? LLONG_MAX
                      : std::max(lim.disk_floor, lim.disk_factor * j.text_bytes);
        j.above = -1;
        j.place_lp = nullptr;
        j.piece = std::max<size_t>(lim.memory / 4, 1);
        start_writer();
    }
    return &j;
}

// The same, the last journal that took a change found at once.
inline __attribute__((always_inline)) BufJournal* journal_for(Buffer* bp) {
    if (!journalled(bp)) return nullptr;
    if (bp == ks.last_buffer) {
        BufJournal* j = ks.last_journal;
        if (j->owner == ed && j->started && !j->stopped && !(bp->modes & CRYPT)) return j;
    }
    return find_journal(bp);
}

inline int32_t lines_above(Buffer* bp, BufJournal& j) {
    if (!bp->cut_above) return 0;
    if (j.above < 0) {
        int32_t n = 0;
        for (TextLine* lp = bp->cut_above; lp; lp = lp->succ()) ++n;
        j.above = n;
    }
    return j.above;
}

// The journal grew past its limit: it stops, and its file goes (a save
// starts it again).
void stop_for_size(BufJournal& j) {
    discard_group(j.cur);
    drop_file(j);
    j.stopped = true;
    j.place_lp = nullptr;
    // the next commit tells of it
    writer().room = 0;
    j.too_large = true;
    ks.stops_pending = true;
    ks.commit_pending = true;
}

// Hands the running group of j to its file's queue as a group of that
// kind ('G' a command's last, 'C' a piece of it); when the queues would
// outgrow their limit they are written first, here. False when the
// journal stopped.
bool queue_group_slow(BufJournal& j, char kind, size_t size) {
    Writer& w = writer();
    settle(w);
    j.bytes += (long long)size;
    if (j.bytes > j.limit) {
        stop_for_size(j);
        return false;
    }
    if (queued_now(w) + size > w.limits.memory) {
        std::lock_guard<std::mutex> io(w.io_mu);
        write_round(w);
    }
    publish_group(j.cur, kind);
    j.group = 0;
    j.pieces = kind == 'C';
    note_queued(w, size);
    // a burst of work is written before the period is up, so that the
    // queues stay small (typing never fills them)
    if (queued_now(w) > QUEUE_HURRY && !w.hurry.load(std::memory_order_relaxed) &&
        !w.hurry.exchange(true)) {
        { std::lock_guard<std::mutex> q(w.queue_mu); }
        w.wake.notify_one();
    }
    make_room(w, j);
    if (j.pieces) w.room = 0;
    return true;
}

// The same; most groups (a key's) fit the room and go at once, counted later.
inline bool queue_group(BufJournal& j, char kind) {
    Writer& w = writer();
    size_t size = GROUP_HEAD + j.group;
    if (&j != w.roomy || size > w.room) return queue_group_slow(j, kind, size);
    w.room -= size;
    w.unsettled += size;
    publish_group(j.cur, kind);
    j.group = 0;
    j.pieces = kind == 'C';
    // the command's commit must end its pieces: not the key's way
    if (j.pieces) w.room = 0;
    return true;
}

// j has records to hand over at the next commit.
__attribute__((noinline)) void list_dirty(BufJournal& j) {
    if (!j.dirty) {
        j.dirty = true;
        ks.dirty.push_back(&j);
    }
    ks.lone = ks.dirty.size() == 1 ? ks.dirty[0] : nullptr;
}

inline void note_dirty(BufJournal& j) {
    ks.commit_pending = true;
    if (ks.lone != &j) list_dirty(j);
}

// Adds records of the file's form to the running command's group as they
// are.
void put_bytes(BufJournal& j, const char* data, size_t n) {
    std::memcpy(group_room(writer(), j.cur, n), data, n);
    j.group += n;
    j.place_lp = nullptr;
    note_dirty(j);
}

// Adds a record to the running command's group; a text longer than a piece
// goes as several records, and a group that reaches a piece is handed over.
// False when the journal stopped. Where it leaves off is not known after
// it (add_record tells it).
bool put_record(BufJournal& j, unsigned char kind, int32_t line, int32_t off, int32_t n,
                const unsigned char* data) {
    Writer& w = writer();
    size_t piece = j.piece;
    j.place_lp = nullptr;
    note_dirty(j);
    for (;;) {
        int32_t part = data && (size_t)n > piece ? (int32_t)piece : n;
        size_t text = data && part > 0 ? (size_t)part : 0;
        char* p = group_room(w, j.cur, RECORD_HEAD + text);
        p[0] = (char)kind;
        std::memcpy(p + 1, &line, 4);
        std::memcpy(p + 5, &off, 4);
        std::memcpy(p + 9, &part, 4);
        if (text) std::memcpy(p + RECORD_HEAD, data, text);
        j.group += RECORD_HEAD + text;
        if (j.group >= piece && !queue_group(j, 'C')) return false;
        if (part == n) return true;
        // the rest goes into the same line, after the part
        off = kind == R_NEWLINE ? part : off + part;
        kind = R_INSERT;
        data += part;
        n -= part;
    }
}

// Whether lp, the line the last record left off on, is still at its
// number: asked of the numbers the line primitives keep (a line freed and
// another made at its address, by a change the journal does not hear,
// would else look the same).
inline __attribute__((always_inline)) bool still_there(Buffer* bp, BufJournal& j, TextLine* lp) {
    int32_t n;
    // the line asked for last is first among the numbers kept: typing asks
    // for no other
    if (bp->lnum_line[0] == lp) n = bp->lnum[0];
    else if (!lnum_known(bp, lp, &n)) return false;
    return n == j.place.line;
}

// A short insert of n (1..SHORT_MOST) bytes where the last record left off.
inline __attribute__((always_inline)) void put_short(BufJournal& j, const unsigned char* data, int32_t n) {
    Writer& w = writer();
    char* p = group_room(w, j.cur, 1 + (size_t)n);
    p[0] = (char)n;
    if (n == 1) p[1] = (char)data[0];
    else std::memcpy(p + 1, data, (size_t)n);
    j.group += RECORD_HEAD + (size_t)n;
    j.place.off += n;
    note_dirty(j);
    if (j.group >= j.piece) queue_group(j, 'C');
}

// A record of a new line holding lp's text, before line k.
bool put_line_record(BufJournal& j, int32_t k, const TextLine* lp) {
    return put_record(j, R_NEWLINE, k, 0, lp->used_len, lp->text());
}

void add_record(Buffer* bp, BufJournal& j, unsigned char kind, TextLine* lp, int32_t off, int32_t n,
                const unsigned char* data) {
    int32_t ring = lp ? line_number(bp, lp) : 0;
    int32_t line = lp ? ring + lines_above(bp, j) : 0;
    if (!put_record(j, kind, line, off, n, data) || j.stopped) return;
    if ((kind == R_INSERT || kind == R_DELETE) && lp != bp->header) {
        j.place_lp = lp;
        j.place.line = ring;
        j.place.off = kind == R_INSERT ? off + n : off;
    }
}

}  // namespace

// ---- hooks ------------------------------------------------------------------------

namespace {

__attribute__((noinline)) void insert_record(Buffer* bp, TextLine* lp, int32_t off, const unsigned char* s,
                                             int32_t n) {
    if (n <= 0) return;
    if (BufJournal* j = journal_for(bp)) {
        if (lp && lp == j->place_lp && off == j->place.off && n <= SHORT_MOST && still_there(bp, *j, lp))
            put_short(*j, s, n);
        else if (lp == bp->header) add_record(bp, *j, R_NEWLINE, lp, 0, n, s);
        else add_record(bp, *j, R_INSERT, lp, off, n, s);
    }
}

}  // namespace

void journal_insert(Buffer* bp, TextLine* lp, int32_t off, const unsigned char* s, int32_t n) {
    // a key typed where the last one went, into the buffer the last change
    // went to (whose line the last record named only while its journal
    // runs): two bytes, no look-up
    BufJournal* j = ks.last_journal;
    if (j && bp == ks.last_buffer && lp == j->place_lp && lp && off == j->place.off &&
        (uint32_t)n - 1 < SHORT_MOST && j->owner == ed && !ks.replaying &&
        !(bp->modes & CRYPT) && !(bp->buf_flags & B_INVISIBLE) && still_there(bp, *j, lp)) {
        put_short(*j, s, n);
        return;
    }
    insert_record(bp, lp, off, s, n);
}

void journal_split(Buffer* bp, TextLine* lp, int32_t off) {
    if (BufJournal* j = journal_for(bp)) {
        if (lp == bp->header) add_record(bp, *j, R_NEWLINE, lp, 0, 0, nullptr);
        else add_record(bp, *j, R_SPLIT, lp, off, 0, nullptr);
    }
}

void journal_delete(Buffer* bp, TextLine* lp, int32_t off, int32_t n) {
    if (n <= 0) return;
    if (BufJournal* j = journal_for(bp)) add_record(bp, *j, R_DELETE, lp, off, n, nullptr);
}

void journal_join(Buffer* bp, TextLine* lp) {
    if (BufJournal* j = journal_for(bp)) add_record(bp, *j, R_JOIN, lp, 0, 0, nullptr);
}

void journal_new_line(Buffer* bp, TextLine* before, const unsigned char* s, int32_t n) {
    if (BufJournal* j = journal_for(bp)) add_record(bp, *j, R_NEWLINE, before, 0, n, s);
}

void journal_drop_line(Buffer* bp, TextLine* lp) {
    if (BufJournal* j = journal_for(bp)) add_record(bp, *j, R_DROP, lp, 0, 0, nullptr);
}

void journal_lines_linked(Buffer* bp, TextLine* first, TextLine* last) {
    BufJournal* j = journal_for(bp);
    if (!j) return;
    int32_t k = line_number(bp, first) + lines_above(bp, *j);
    for (TextLine* lp = first;; lp = lp->succ()) {
        if (!put_line_record(*j, k++, lp) || lp == last) break;
    }
}

void journal_ring_replacing(Buffer* bp, TextLine* first) {
    BufJournal* j = journal_for(bp);
    if (!j) return;
    int32_t count = 0;
    for (TextLine* lp = bp->header->succ(); lp != bp->header; lp = lp->succ()) ++count;
    int32_t k = lines_above(bp, *j) + 1;
    if (!put_record(*j, R_CUT, k, 0, count, nullptr)) return;
    for (TextLine* lp = first; lp; lp = lp->succ())
        if (!put_line_record(*j, k++, lp)) return;
}

void journal_narrowed(Buffer* bp) {
    auto it = journals().find(bp);
    if (it != journals().end()) {
        it->second.above = -1;
        it->second.place_lp = nullptr;
    }
    if (BufJournal* j = journal_for(bp); j && bp->buf_flags & B_CHANGED)
        add_record(bp, *j, R_NARROW, nullptr, 0, lines_above(bp, *j), nullptr);
}

void journal_widened(Buffer* bp) {
    auto it = journals().find(bp);
    if (it == journals().end()) return;
    it->second.above = -1;
    it->second.place_lp = nullptr;
    if (it->second.started && !it->second.stopped) add_record(bp, it->second, R_WIDEN, nullptr, 0, 0, nullptr);
}

void journal_read(Buffer* bp, const char* path, bool exists, uint64_t hash) {
    if (!bp) return;
    auto& m = journals();
    auto it = m.find(bp);
    if (it != m.end()) {
        drop_file(it->second);
        erase_journal(it);
    }
    if (bp->buf_flags & B_INVISIBLE) return;
    BufJournal& j = m[bp];
    j.owner = ed;
    j.base.file = bp->file_name;
    j.base.real = real_path_of(bp->file_name);
    j.base.empty = !exists;
    j.base.exists = exists;
    j.base.hash = hash;
    struct stat st;
    if (exists && path && stat(path, &st) == 0) {
        j.text_bytes = st.st_size;
        j.base.dev = st.st_dev;
        j.base.ino = st.st_ino;
        j.base.size = st.st_size;
        j.base.mtime_sec = st.st_mtim.tv_sec;
        j.base.mtime_nsec = st.st_mtim.tv_nsec;
    }
    // read now rather than at the first change
    host_name();
    own_start();
}

namespace {

// The whole text of bp, the lines hidden by narrowing too, as the first
// records of a journal that starts from an empty text.
void journal_whole_text(Buffer* bp) {
    journal_read(bp, nullptr, false, 0);
    long long size = 0;
    auto measure = [&](TextLine* lp, TextLine* end) {
        for (; lp && lp != end; lp = lp->succ()) size += lp->used_len + 1;
    };
    measure(bp->cut_above, nullptr);
    measure(bp->header->succ(), bp->header);
    measure(bp->cut_below, nullptr);
    if (auto it = journals().find(bp); it != journals().end()) it->second.text_bytes = size;
    BufJournal* j = journal_for(bp);
    if (!j) return;
    int32_t k = 1;
    bool going = true;
    auto put = [&](TextLine* lp, TextLine* end) {
        for (; going && lp && lp != end; lp = lp->succ()) going = put_line_record(*j, k++, lp);
    };
    put(bp->cut_above, nullptr);
    put(bp->header->succ(), bp->header);
    put(bp->cut_below, nullptr);
    if (!going) return;
    if (bp->buf_flags & B_NARROWED) add_record(bp, *j, R_NARROW, nullptr, 0, lines_above(bp, *j), nullptr);
}

}  // namespace

void journal_saved(Buffer* bp, const char* path, uint64_t hash) {
    auto& m = journals();
    auto it = m.find(bp);
    std::vector<std::string> leftovers;
    if (it != m.end()) leftovers = it->second.leftovers;
    if (path) {
        // the save is durable once the folder's entry is
        std::string p = path;
        size_t slash = p.rfind('/');
        std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
        int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            fsync(dfd);
            close(dfd);
        }
    }
    if (bp->buf_flags & B_NARROWED) {
        // the file holds the narrowed text only: the journal keeps the whole
        journal_whole_text(bp);
        journal_commit();
    } else {
        journal_read(bp, path, true, hash);
    }
    // what the text was recovered from is no longer needed
    for (const std::string& f : leftovers) unlink(f.c_str());
}

void journal_buffer_gone(const Buffer* bp) {
    auto& m = journals();
    auto it = m.find(bp);
    if (it == m.end()) return;
    drop_file(it->second);
    erase_journal(it);
}

namespace {

// The commit of anything but one key's group: several journals, a group
// larger than the room, a stop or a failure to tell.
__attribute__((noinline)) void commit_slow(Writer& w, int failures) {
    if (!ks.commit_pending && failures == ks.failures_seen) return;
    ks.commit_pending = false;
    // another editor's groups and stops wait for its own commit
    bool left = false;
    if (ks.stops_pending || failures != ks.failures_seen) {
        ks.stops_pending = false;
        ks.failures_seen = failures;
        for (auto& [bp, j] : journals()) {
            bool unreported = j.file && j.file->failed.load() && !j.file->reported;
            if (j.owner != ed) {
                if (j.too_large || unreported) left = ks.stops_pending = true;
                continue;
            }
            if (j.too_large) {
                j.too_large = false;
                long long mib = j.limit >> 20;
                std::string size = mib > 0 ? std::to_string(mib) + " MiB" : std::to_string(j.limit) + " bytes";
                msg_write("[Journal of %s stopped: it grew past %s; editing goes on, it starts again at the next save]",
                          bp->buf_name, size.c_str());
            } else if (unreported) {
                j.file->reported = true;
                j.stopped = true;
                j.place_lp = nullptr;
                if (w.roomy == &j) w.room = 0;
                discard_group(j.cur);
                j.group = 0;
                j.pieces = false;
                msg_write("[Journal of %s stopped: %s; editing goes on, it starts again at the next save]",
                          bp->buf_name, std::strerror(j.file->failed.load()));
            }
        }
    }
    size_t kept = 0;
    for (BufJournal* j : ks.dirty) {
        if (j->owner != ed) {
            ks.dirty[kept++] = j;
            left = true;
            continue;
        }
        j->dirty = false;
        // a command whose last record filled a piece still ends with its
        // group, empty, or its pieces would never count
        if (!j->stopped && j->file && (j->group > 0 || j->pieces)) queue_group(*j, 'G');
    }
    ks.dirty.resize(kept);
    ks.lone = kept == 1 ? ks.dirty[0] : nullptr;
    if (left) ks.commit_pending = true;
}

}  // namespace

void journal_commit() {
    Writer& w = writer();
    int failures = w.failures.load(std::memory_order_acquire);
    BufJournal* j = w.roomy;
    // a key's group: its journal alone took records, and they fit its room
    if (failures == ks.failures_seen && ks.lone == j && j) {
        size_t size = GROUP_HEAD + j->group;
        // (a journal with pieces of the command handed over has no room)
        if (size <= w.room && j->group > 0 && j->owner == ed) {
            w.room -= size;
            w.unsettled += size;
            publish_group(j->cur, 'G');
            j->group = 0;
            // it stays in the list: the next key's records find it there
            ks.commit_pending = false;
            return;
        }
    }
    commit_slow(w, failures);
}

// ---- the way out -----------------------------------------------------------------

void journal_end_clean() {
    auto& m = journals();
    for (auto it = m.begin(); it != m.end();) {
        if (it->second.owner != ed) {
            ++it;
            continue;
        }
        drop_file(it->second);
        forget_journal(it->second);
        it = m.erase(it);
    }
}

void journal_flush() {
    journal_commit();
    Writer& w = writer();
    std::lock_guard<std::mutex> io(w.io_mu);
    write_round(w);
}

void journal_flush_for_end() { journal_flush(); }

std::string journal_path_of(const Buffer* bp) {
    auto it = journals().find(bp);
    if (it == journals().end() || !it->second.file) return "";
    Writer& w = writer();
    std::lock_guard<std::mutex> io(w.io_mu);
    if (it->second.file->made.empty() || w.dir_path.empty()) return "";
    return w.dir_path + "/" + it->second.file->made;
}

std::string journal_folder() { return state_folder(); }

bool make_state_folder() {
    std::string path = state_folder();
    return !path.empty() && make_folders(path);
}

void journal_use_writer_thread(bool on) {
    Writer& w = writer();
    w.use_thread = on;
    if (!on && w.thread) {
        {
            std::lock_guard<std::mutex> q(w.queue_mu);
            w.stop = true;
        }
        w.wake.notify_all();
        w.thread->join();
        delete w.thread;
        w.thread = nullptr;
        std::lock_guard<std::mutex> q(w.queue_mu);
        w.stop = false;
    }
    // a test may point the state folder elsewhere between editors
    std::lock_guard<std::mutex> io(w.io_mu);
    if (w.dir_fd >= 0) close(w.dir_fd);
    w.dir_fd = -1;
    w.dir_path.clear();
}

FaultPlan& journal_faults() { return writer().faults; }

JournalLimits& journal_limits() { return writer().limits; }

size_t journal_queued_bytes() { return queued_now(writer()); }

size_t journal_queued_peak() { return writer().queued_peak; }

void journal_reset_peak() {
    Writer& w = writer();
    w.queued_peak = queued_now(w);
}

// ---- reading back -------------------------------------------------------------------

JournalImage journal_parse(const std::string& bytes) {
    JournalImage img;
    if (bytes.size() < MAGIC_LEN || bytes.compare(0, MAGIC_LEN, JOURNAL_MAGIC) != 0) return img;
    size_t pos = MAGIC_LEN;
    bool first = true;
    std::string pieces;   // of a command whose last group is still to come
    while (bytes.size() - pos >= GROUP_HEAD) {
        const char* p = bytes.data() + pos;
        char kind = p[0];
        uint32_t len = get32(p + 1);
        long long t = (long long)get64(p + 5);
        uint64_t h = get64(p + 13);
        if (bytes.size() - pos - GROUP_HEAD < len) break;   // torn
        const char* payload = p + GROUP_HEAD;
        if (hash_of(payload, len) != h) break;               // torn or damaged
        if (first != (kind == 'H') || (kind != 'H' && kind != 'G' && kind != 'C')) break;
        if (kind == 'H') {
            std::string text(payload, len);
            size_t at = 0;
            while (at < text.size()) {
                size_t nl = text.find('\n', at);
                if (nl == std::string::npos) nl = text.size();
                std::string line = text.substr(at, nl - at);
                at = nl + 1;
                size_t sp = line.find(' ');
                if (sp == std::string::npos) continue;
                std::string key = line.substr(0, sp), v = line.substr(sp + 1);
                if (key == "file") img.path = v;
                else if (key == "real") img.real = v;
                else if (key == "buffer") img.buffer = v;
                else if (key == "host") img.host = v;
                else if (key == "pid") img.pid = std::atoll(v.c_str());
                else if (key == "start") img.start = v;
                else if (key == "empty") img.empty = v == "1";
                else if (key == "exists") img.exists = v == "1";
                else if (key == "dev") img.dev = std::strtoull(v.c_str(), nullptr, 10);
                else if (key == "ino") img.ino = std::strtoull(v.c_str(), nullptr, 10);
                else if (key == "size") img.size = std::atoll(v.c_str());
                else if (key == "mtime") {
                    img.mtime_sec = std::atoll(v.c_str());
                    size_t dot = v.find('.');
                    img.mtime_nsec = dot == std::string::npos ? 0 : std::atoll(v.c_str() + dot + 1);
                } else if (key == "hash") img.hash = std::strtoull(v.c_str(), nullptr, 16);
            }
            img.valid = true;
            img.started_ns = t;
            img.last_time_ns = t;
        } else if (kind == 'C') {
            pieces.append(payload, len);
        } else {
            img.records.append(pieces).append(payload, len);
            pieces.clear();
            ++img.groups;
            img.last_time_ns = t;
        }
        first = false;
        pos += GROUP_HEAD + len;
    }
    return img;
}

std::string journal_bytes(const JournalImage& img) {
    std::string out = JOURNAL_MAGIC;
    frame(out, 'H', header_of(img));
    if (!img.records.empty()) frame(out, 'G', img.records);
    return out;
}

int journal_replay(Buffer* bp, const JournalImage& img) {
    Window* wp = ed->cur_window;
    if (!wp || wp->buffer != bp || (bp->buf_flags & B_NARROWED)) return FALSE;
    int32_t modes = bp->modes;
    bp->modes &= ~(VIEW | OVER);
    bool was_replaying = ed->undo.undo_replaying;
    ed->undo.undo_replaying = true;
    ks.replaying = true;
    int ok = TRUE;
    const std::string& r = img.records;
    size_t pos = 0;
    TextLine* hp = bp->header;
    while (ok == TRUE && r.size() - pos >= RECORD_HEAD) {
        unsigned char kind = (unsigned char)r[pos];
        int32_t k = (int32_t)get32(r.data() + pos + 1);
        int32_t off = (int32_t)get32(r.data() + pos + 5);
        int32_t n = (int32_t)get32(r.data() + pos + 9);
        pos += RECORD_HEAD;
        bool has_text = kind == R_INSERT || kind == R_NEWLINE;
        if (n < 0 || (has_text && r.size() - pos < (size_t)n)) {
            ok = FALSE;
            break;
        }
        const unsigned char* text = reinterpret_cast<const unsigned char*>(r.data() + pos);
        if (has_text) pos += (size_t)n;
        if (kind == R_NARROW || kind == R_WIDEN) continue;
        if (kind == R_CLEAR) {
            line_free_all(bp);
            continue;
        }
        // the line the record names, which must be there (the header: one
        // past the last line)
        if (k < 1) {
            ok = FALSE;
            break;
        }
        TextLine* lp = line_by_number(bp, k);
        if (lp == hp && line_number(bp, hp) != k) {
            ok = FALSE;
            break;
        }
        int32_t used = lp == hp ? 0 : lp->used_len;
        if (off < 0 || off > used) {
            ok = FALSE;
            break;
        }
        wp->dot_line = lp;
        wp->dot_off = off;
        switch (kind) {
        case R_INSERT:
            ok = lp == hp ? FALSE : line_insert_run(text, n);
            break;
        case R_SPLIT:
            ok = lp == hp ? FALSE : line_split();
            break;
        case R_DELETE:
            ok = lp == hp || n > used - off ? FALSE : line_delete(n, false);
            break;
        case R_JOIN:
            ok = lp == hp || lp->succ() == hp ? FALSE : line_join();
            break;
        case R_NEWLINE:
            if (lp == hp) {
                ok = n > 0 ? line_insert_run(text, n) : line_split();
            } else {
                ok = n > 0 ? line_insert_run(text, n) : TRUE;
                if (ok == TRUE) ok = line_split();
            }
            break;
        case R_DROP:
            if (lp == hp || lp->used_len != 0) ok = FALSE;
            else line_free(lp);
            break;
        case R_CUT:
            for (int32_t i = 0; i < n; ++i) {
                if (lp == hp) {
                    ok = FALSE;
                    break;
                }
                TextLine* next = lp->succ();
                line_free(lp);
                lp = next;
            }
            break;
        default:
            ok = FALSE;
            break;
        }
    }
    if (pos != r.size()) ok = FALSE;
    ks.replaying = false;
    // lines came and went unrecorded: no line's number is known
    if (auto it = journals().find(bp); it != journals().end()) it->second.place_lp = nullptr;
    ed->undo.undo_replaying = was_replaying;
    bp->modes = modes;
    bp->buf_flags |= B_CHANGED;
    wp->dot_line = hp->succ();
    wp->dot_off = 0;
    for (Window* w = ed->window_list; w; w = w->win_next)
        if (w->buffer == bp) {
            w->top_line = hp->succ();
            w->win_flags |= W_FULL | W_MODELINE;
        }
    return ok;
}

// ---- recovery ---------------------------------------------------------------------

namespace {

struct Found {
    std::string path;   // the journal file
    JournalImage img;
};

bool read_whole(const std::string& path, std::string* out) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out->append(buf, (size_t)n);
    }
    close(fd);
    return true;
}

// A session that may still be running: this one, a live process of this
// host, or one of another host (which cannot be asked). A process that
// runs under the session's pid is the session only when it started when
// the session did (pids are reused); a journal that does not say when its
// session started goes by the pid alone.
bool session_alive(const JournalImage& img) {
    if (img.host != host_name()) return true;
    if (img.pid <= 0 || img.pid > INT_MAX) return false;
    if (!img.start.empty()) {
        std::string now = process_start(img.pid);
        if (!now.empty()) return now == img.start;
        // no process of that pid, or /proc not to be read: as below
    }
    if (img.pid == (long long)getpid()) return true;
    return kill((pid_t)img.pid, 0) == 0 || errno == EPERM;
}

bool ends_with(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Journals in the state folder whose names pass keep, read back (only
// whole ones of sessions that no longer run), newest first.
template <class Keep>
std::vector<Found> find_journals(Keep keep, bool with_aside) {
    std::vector<Found> found;
    std::string dir = state_folder();
    DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
    if (!d) return found;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        bool jnl = ends_with(name, ".jnl"), aside = ends_with(name, ".jnl.aside");
        if (!(jnl || (with_aside && aside)) || !keep(name)) continue;
        Found f;
        f.path = dir + "/" + name;
        std::string bytes;
        if (!read_whole(f.path, &bytes)) continue;
        f.img = journal_parse(bytes);
        if (!f.img.valid || (jnl && session_alive(f.img))) continue;
        found.push_back(std::move(f));
    }
    closedir(d);
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.img.last_time_ns > b.img.last_time_ns; });
    return found;
}

std::vector<Found> journals_of_file(const std::string& real) {
    std::string stem = stem_for_path(real);
    auto v = find_journals(
        [&](const std::string& name) {
            if (name.compare(0, stem.size(), stem) != 0) return false;
            char next = name.size() > stem.size() ? name[stem.size()] : 0;
            return next == '.';
        },
        false);
    // names are cut for long paths: the header says whose it is
    std::vector<Found> mine;
    for (auto& f : v)
        if (f.img.real == real) mine.push_back(std::move(f));
    return mine;
}

std::string date_text(long long ns) {
    time_t t = (time_t)(ns / 1000000000LL);
    struct tm tm;
    char buf[64];
    if (!localtime_r(&t, &tm) || !strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm)) return "?";
    return buf;
}

// Whether the text bp was just read as is the text img's records apply to.
bool base_matches(const Buffer* bp, const JournalImage& img) {
    auto it = journals().find(bp);
    if (it == journals().end()) return false;
    const Base& b = it->second.base;
    if (img.empty) return b.empty && bp->header->succ() == bp->header;
    return !b.empty && b.exists && img.exists && b.dev == img.dev && b.ino == img.ino && b.size == img.size &&
           b.mtime_sec == img.mtime_sec && b.mtime_nsec == img.mtime_nsec && b.hash == img.hash;
}

// After bp (shown in the current window, its journal just started from
// its base) took img's changes: the journal carries them on, and the files
// recovered from go at its next save.
void adopt(Buffer* bp, const JournalImage& img, const std::vector<std::string>& from) {
    if (BufJournal* j = journal_for(bp)) {
        put_bytes(*j, img.records.data(), img.records.size());
        for (const std::string& f : from) j->leftovers.push_back(f);
        journal_commit();
    }
}

// bp's whole text as the journal's first records (a text that no file
// holds: a recovered NAME.save).
void adopt_as_text(Buffer* bp, const std::vector<std::string>& from) {
    journal_read(bp, nullptr, false, 0);
    if (BufJournal* j = journal_for(bp)) {
        if (bp->header->succ() != bp->header) journal_lines_linked(bp, bp->header->succ(), bp->header->pred());
        for (const std::string& f : from) j->leftovers.push_back(f);
        journal_commit();
    }
}

// A new buffer for recovered text, shown in the current window, named
// after name and belonging to file.
Buffer* recovery_buffer(const std::string& name, const std::string& file) {
    char bname[NBUFN];
    std::snprintf(bname, sizeof bname, "%s", (name.empty() ? std::string("recovered") : name + ".recovered").c_str());
    if (!make_unique_name(bname)) return nullptr;
    Buffer* rb = buffer_find(bname, true, 0);
    if (!rb) return nullptr;
    rb->is_active = 1;
    if (file.size() < sizeof rb->file_name) std::strcpy(rb->file_name, file.c_str());
    buffer_switch(rb);
    return rb;
}

// img's text in a buffer of its own: its file's present text (or none)
// with the changes replayed. The buffer, or null.
Buffer* recover_apart(const JournalImage& img, const std::string& jpath, const std::string& name) {
    Buffer* rb = recovery_buffer(name, img.path);
    if (!rb) return nullptr;
    if (!img.empty && !img.path.empty()) {
        file_read_into(rb, img.path.c_str(), false);
    } else {
        journal_read(rb, nullptr, false, 0);
    }
    bool fits = base_matches(rb, img);
    int s = journal_replay(rb, img);
    if (s == TRUE) adopt(rb, img, {jpath});
    std::string note = fits ? "" : "; the file changed since, so they were made on its present text";
    if (s != TRUE) note += "; some did not fit and were left out";
    msg_write("[The changes from %s are in buffer %s%s]", date_text(img.last_time_ns).c_str(), rb->buf_name,
              note.c_str());
    return rb;
}

// A single-key choice: the key typed, lower-cased, or 0 at the abort key.
int ask_choice(const std::string& question) {
    PromptScope waiting;
    msg_write("%s", question.c_str());
    KeyCode k = get_command_key();
    if (k == ed->loop.abort_key || ed->loop.quit_requested) return 0;
    return k >= 'A' && k <= 'Z' ? k - 'A' + 'a' : k;
}

// The newest save file of path that is newer than the file itself.
std::string newer_save_of(const std::string& file) {
    std::string best;
    struct timespec best_t {};
    struct stat fst, sst;
    bool file_there = stat(file.c_str(), &fst) == 0;
    for (int n = 0; n <= 1000; ++n) {
        std::string name = file + ".save";
        if (n) name += "." + std::to_string(n);
        if (lstat(name.c_str(), &sst) != 0) {
            if (n > 0) break;
            continue;
        }
        if (!S_ISREG(sst.st_mode)) continue;
        if (file_there && (sst.st_mtim.tv_sec < fst.st_mtim.tv_sec ||
                           (sst.st_mtim.tv_sec == fst.st_mtim.tv_sec && sst.st_mtim.tv_nsec <= fst.st_mtim.tv_nsec)))
            continue;
        if (best.empty() || sst.st_mtim.tv_sec > best_t.tv_sec) {
            best = name;
            best_t = sst.st_mtim;
        }
    }
    return best;
}

// Text of a save file into a buffer of its own that belongs to file.
Buffer* recover_save_apart(const std::string& save, const std::string& file) {
    std::string base = file;
    size_t slash = base.rfind('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    Buffer* rb = recovery_buffer(base, file);
    if (!rb) return nullptr;
    file_read_into(rb, save.c_str(), false);
    if (file.size() < sizeof rb->file_name) std::strcpy(rb->file_name, file.c_str());
    rb->modes &= ~VIEW;
    rb->buf_flags |= B_CHANGED;
    adopt_as_text(rb, {save});
    mark_all_modelines();
    msg_write("[The text of %s is in buffer %s]", save.c_str(), rb->buf_name);
    return rb;
}

// The journal at path renamed so that it is offered no more, and said so.
bool keep_aside(const std::string& path) {
    std::string aside = path + ".aside";
    rename(path.c_str(), aside.c_str());
    msg_write("[The journal is kept in %s; recover-file recovers it]", aside.c_str());
    return true;
}

}  // namespace

bool journal_offer_recovery(Buffer* bp) {
    if (!bp || ed->macro.executing_line || (bp->buf_flags & B_INVISIBLE) || !bp->file_name[0]) return false;
    if (ed->cur_window->buffer != bp) return false;
    std::string file = bp->file_name;
    std::string real = real_path_of(file);
    if (real.empty()) return false;
    std::vector<Found> found = journals_of_file(real);
    // a journal that holds no change loses nothing: it goes
    while (!found.empty() && found.front().img.groups == 0) {
        unlink(found.front().path.c_str());
        found.erase(found.begin());
    }
    if (!found.empty()) {
        const Found& f = found.front();
        std::vector<std::string> from;
        for (const Found& g : found) from.push_back(g.path);
        std::string when = date_text(f.img.last_time_ns);
        if (!base_matches(bp, f.img)) {
            int c = ask_choice("File changed since; recover the changes of " + when + " apart [y/n]? ");
            if (c == 'y') {
                split_current_window(FALSE, 1);
                return recover_apart(f.img, f.path, bp->buf_name) != nullptr;
            }
            return keep_aside(f.path);
        }
        int c = ask_choice("Unsaved changes from " + when + ": y recover, n file as is, b both [y/n/b]? ");
        if (c == 'y') {
            int s = journal_replay(bp, f.img);
            if (s == TRUE) {
                adopt(bp, f.img, from);
                msg_write("[Recovered the unsaved changes from %s]", when.c_str());
            } else {
                msg_write("%s", "[The journal did not fit the file: some changes were left out]");
            }
            mark_all_modelines();
            return true;
        }
        if (c == 'b') {
            split_current_window(FALSE, 1);
            return recover_apart(f.img, f.path, bp->buf_name) != nullptr;
        }
        return keep_aside(f.path);
    }
    std::string save = newer_save_of(file);
    if (save.empty()) return false;
    struct stat st;
    std::string when = lstat(save.c_str(), &st) == 0 ? date_text((long long)st.st_mtim.tv_sec * 1000000000LL) : "?";
    bool partial = save.find(".partial") != std::string::npos;
    int c = ask_choice(save + (partial ? " (cut short) from " : " from ") + when + ": y take it, n file as is, b both? ");
    if (c != 'y' && c != 'b') return false;
    if (c == 'b') split_current_window(FALSE, 1);
    return recover_save_apart(save, file) != nullptr;
}

void journal_startup_listing() {
    if (ed->macro.executing_line) return;
    std::vector<std::string> lines;
    for (const Found& f : find_journals([](const std::string& n) { return n[0] == '='; }, false)) {
        if (f.img.groups == 0) continue;
        lines.push_back("recover-file " + f.path + "    (buffer " + f.img.buffer + ", " +
                        date_text(f.img.last_time_ns) + ")");
    }
    for (const Found& f : find_journals([](const std::string&) { return true; }, true)) {
        if (!ends_with(f.path, ".aside") || f.img.groups == 0) continue;
        lines.push_back("recover-file " + f.path + "    (" + (f.img.path.empty() ? f.img.buffer : f.img.path) +
                        ", " + date_text(f.img.last_time_ns) + ", kept aside)");
    }
    std::vector<std::string> folders = {"."};
    if (const char* h = std::getenv("HOME"); h && *h) folders.push_back(h);
    if (!state_folder().empty()) folders.push_back(state_folder());
    for (const std::string& dir : folders) {
        DIR* d = opendir(dir.c_str());
        if (!d) continue;
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.compare(0, 6, "ormle.") != 0 || n.find(".save") == std::string::npos) continue;
            lines.push_back("recover-file " + (dir == "." ? n : dir + "/" + n) +
                            (n.find(".partial") != std::string::npos ? "    (incomplete)" : ""));
        }
        closedir(d);
    }
    if (lines.empty()) return;
    int s;
    Buffer* lb = reset_list_buffer("[Recover]", &s);
    if (!lb) return;
    line_append(lb, "Unsaved text from earlier sessions; each line's command recovers it:");
    for (const std::string& l : lines) line_append(lb, l.c_str());
    show_list_buffer(lb);
    msg_write("%s", "[Unsaved text from an earlier session waits: recover-file recovers it]");
}

int recover_file(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    char name[NFILEN];
    int s = ask_name("Recover file", nullptr, name, sizeof name);
    if (s != TRUE) return s == ABORTED ? ABORTED : FALSE;
    std::string n = name;
    // a journal named directly
    if (ends_with(n, ".jnl") || ends_with(n, ".aside")) {
        std::string bytes;
        JournalImage img;
        if (read_whole(n, &bytes)) img = journal_parse(bytes);
        if (!img.valid) {
            msg_write("%%%s is not a journal", n.c_str());
            return FALSE;
        }
        if (ends_with(n, ".jnl") && session_alive(img)) {
            msg_write("%%%s belongs to a session that is running", n.c_str());
            return FALSE;
        }
        std::string bn = img.path.empty() ? img.buffer : img.path.substr(img.path.rfind('/') + 1);
        return recover_apart(img, n, bn) ? TRUE : FALSE;
    }
    // a save file named directly
    size_t at = n.find(".save");
    if (at != std::string::npos && fio_exists(n.c_str())) {
        std::string file = n.substr(0, at);
        std::string base = file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
        // an unnamed buffer's save belongs to no file
        if (base.compare(0, 6, "ormle.") == 0) file.clear();
        return recover_save_apart(n, file) ? TRUE : FALSE;
    }
    // a file: its newest journal, else its newest save
    std::string real = real_path_of(n);
    std::vector<Found> found = real.empty() ? std::vector<Found>{} : journals_of_file(real);
    if (!found.empty()) {
        std::string bn = n.substr(n.rfind('/') == std::string::npos ? 0 : n.rfind('/') + 1);
        return recover_apart(found.front().img, found.front().path, bn) ? TRUE : FALSE;
    }
    std::string save = newer_save_of(n);
    if (save.empty()) {
        struct stat st;
        if (lstat((n + ".save").c_str(), &st) == 0) save = n + ".save";
    }
    if (!save.empty()) return recover_save_apart(save, n) ? TRUE : FALSE;
    msg_write("[No unsaved text of %s was found]", n.c_str());
    return FALSE;
}
