// The threaded reader: slices of a file read by worker threads into pool
// chunks of their own, joined in order by the main thread.
#include "files/threadread.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/editor.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "text/charindex.h"
#include "text/colcache.h"
#include "text/linenum.h"
#include "text/linemem.h"
#include "text/linepool.h"

static_assert(CHAR_INDEX_STEP == LNUM_STEP, "a slice's marks serve as its checkpoints too");

namespace {

// Bytes a worker reads from the file at a time.
constexpr size_t READ_BLOCK = 256 * 1024;
// A worker's chunks grow from the first size to the last, as a run of the
// serial pool does.
constexpr size_t CHUNK_FIRST = 64 * 1024;
constexpr size_t CHUNK_LAST = 1024 * 1024;
// Free room of a chunk below which a line starts in the next chunk.
constexpr size_t LINE_ROOM_MIN = 512;
// Text longer than this goes to a block of its own, as the pool gives a
// line bigger than an eighth of its largest chunk.
constexpr size_t OWN_TEXT = CHUNK_LAST / 8 - LINE_HEAD;
// Slices a thread reads, in all, and the smallest slice.
constexpr long long SLICES_PER_THREAD = 4;
constexpr long long SLICE_BYTES_MIN = 256 * 1024;
// The longest line a buffer holds (its length is an int32_t).
constexpr size_t TEXT_MAX = static_cast<size_t>(INT32_MAX) - 64;

enum class Outcome { Done, CarriageReturn, NoMemory, ReadError };

struct Slice;

// What every worker of one read shares: the slices, taken in turn.
struct Shared {
    int fd = -1;
    long fail_alloc = 0;           // the allocation that fails (tests), 0 none
    std::atomic<long> allocs{0};   // allocations made so far, over all workers
    std::vector<Slice>* slices = nullptr;
    std::atomic<size_t> next{0};   // the next slice no worker has taken
    std::atomic<bool> failed{false};
    bool hashing = false;          // the bytes are hashed too (files/journal.h)
};

// One slice: the lines that start in [begin, end) (the last slice: from
// begin to the end of the file, however long it has grown), and what the
// worker that took it made of them.
struct Slice {
    long long begin = 0;
    long long end = 0;
    bool last = false;

    Outcome outcome = Outcome::Done;
    TextLine* first = nullptr;   // linked by succ and pred within the slice
    TextLine* tail = nullptr;
    int64_t lines = 0;
    int64_t chars = 0;
    bool saw_lf = false;
    // The hash of the file's bytes [hash_from, hash_to), which the worker
    // reads anyway but for a few: these pieces are cut at multiples of 32
    // bytes, so that they join into the hash of the whole file.
    long long hash_from = 0;
    long long hash_to = 0;
    StreamHash hash;
    std::vector<TextLine*> own;          // lines in blocks of their own
    // every CHAR_INDEX_STEP-th line from the first: the character index's
    // marks and the line checkpoints
    std::vector<CharIndexMark> index;
};

#if defined(__SSE2__)
unsigned break_bits(__m128i v) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
}
#endif

// Copies src to dst up to the first line feed or carriage return, at most
// lim bytes: the offset of that byte (not copied), or lim when there is
// none. Bytes past the break may be copied too, never past lim.
size_t copy_to_break(unsigned char* dst, const unsigned char* src, size_t lim) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= lim; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
        if (unsigned m = break_bits(v)) return i + static_cast<size_t>(__builtin_ctz(m));
    }
#endif
    for (; i < lim; ++i) {
        if (src[i] == '\n' || src[i] == '\r') return i;
        dst[i] = src[i];
    }
    return lim;
}

// A worker takes slice after slice until none is left (or one failed),
// filling chunks of its own across them: a slice's lines are a chain of
// their own, wherever they lie.
class Worker {
public:
    explicit Worker(Shared& sh) : sh_(sh) {}
    ~Worker() {
        std::free(buf_);
        linemem_free(big_);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void run() {
        std::vector<Slice>& all = *sh_.slices;
        for (;;) {
            if (sh_.failed.load(std::memory_order_relaxed)) break;
            size_t i = sh_.next.fetch_add(1, std::memory_order_relaxed);
            if (i >= all.size()) break;
            s_ = &all[i];
            try {
                hashed_ = s_->hash_from;
                read_slice();
                if (s_->outcome == Outcome::Done) hash_rest();
            } catch (const std::bad_alloc&) {
                s_->outcome = Outcome::NoMemory;
            }
            if (s_->outcome != Outcome::Done) sh_.failed.store(true, std::memory_order_relaxed);
        }
        if (chunk_) linepool_chunk_seal(chunk_, next_);
    }
    // The chunks it filled.
    std::vector<PoolChunk*> chunks;

private:
    // An allocation of the system's, or null (also when the tests' hook
    // says this one fails).
    void* take(size_t n) { return hook_fails() ? nullptr : std::malloc(n); }
    // Room for a line of its own, in the line range.
    void* take_line(size_t n) { return hook_fails() ? nullptr : linemem_get_run(n); }
    bool hook_fails() {
        long k = sh_.allocs.fetch_add(1, std::memory_order_relaxed) + 1;
        return sh_.fail_alloc > 0 && k == sh_.fail_alloc;
    }
    bool out_of_memory() {
        s_->outcome = Outcome::NoMemory;
        return false;
    }

    // The file offset of the next byte not yet taken from the block.
    long long here() const { return file_at_ - static_cast<long long>(end_ - pos_); }

    // Bytes in the block: false at the end of the file or on an error (the
    // outcome then says so).
    bool fill() {
        if (pos_ < end_) return true;
        if (eof_) return false;
        ssize_t n;
        do n = pread(sh_.fd, buf_, READ_BLOCK, static_cast<off_t>(file_at_));
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            s_->outcome = Outcome::ReadError;
            return false;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        pos_ = 0;
        end_ = static_cast<size_t>(n);
        hash_block(file_at_, end_);
        file_at_ += n;
        return true;
    }

    // The part of the slice's hash piece among the n bytes just read at
    // file offset at (the blocks come in order).
    void hash_block(long long at, size_t n) {
        if (!sh_.hashing) return;
        long long hi = at + static_cast<long long>(n);
        long long to = hi < s_->hash_to ? hi : s_->hash_to;
        if (hashed_ < at || hashed_ >= to) return;
        s_->hash.add(buf_ + (hashed_ - at), static_cast<size_t>(to - hashed_));
        hashed_ = to;
    }

    // The bytes of the slice's hash piece that reading its lines did not
    // reach (at most a few beyond its last line end).
    void hash_rest() {
        while (sh_.hashing && hashed_ < s_->hash_to) {
            long long left = s_->hash_to - hashed_;
            size_t want = left < static_cast<long long>(READ_BLOCK) ? static_cast<size_t>(left) : READ_BLOCK;
            ssize_t n;
            do n = pread(sh_.fd, buf_, want, static_cast<off_t>(hashed_));
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                s_->outcome = Outcome::ReadError;
                return;
            }
            if (n == 0) return;
            s_->hash.add(buf_, static_cast<size_t>(n));
            hashed_ += n;
        }
    }

    void read_slice() {
        if (!buf_) buf_ = static_cast<unsigned char*>(take(READ_BLOCK));
        if (!buf_) {
            out_of_memory();
            return;
        }
        pos_ = end_ = 0;
        eof_ = false;
        file_at_ = s_->begin > 0 ? s_->begin - 1 : 0;
        if (s_->begin > 0) {
            // past the line that started before the slice: its line end
            // is the byte before the first line of the slice
            for (;;) {
                if (!fill()) return;
                auto* nl = static_cast<unsigned char*>(std::memchr(buf_ + pos_, '\n', end_ - pos_));
                if (nl) {
                    pos_ = static_cast<size_t>(nl - buf_) + 1;
                    break;
                }
                pos_ = end_;
                if (!s_->last && here() >= s_->end) return;  // no line starts in the slice
            }
        }
        while ((s_->last || here() < s_->end) && fill())
            if (!read_line()) return;
    }

    // Starts a chunk of the next size for the line being read, moving the
    // len bytes of it read so far there.
    bool next_chunk(size_t len) {
        chunks.reserve(chunks.size() + 1);
        PoolChunk* c = hook_fails() ? nullptr : linepool_chunk_alone(next_size_);
        if (!c) return out_of_memory();
        chunks.push_back(c);
        char* start = linepool_chunk_start(c);
        if (len > 0) std::memcpy(start + LINE_HEAD, dst_, len);
        if (chunk_) linepool_chunk_seal(chunk_, next_);
        chunk_ = c;
        next_ = start;
        limit_ = linepool_chunk_end(c);
        next_size_ = next_size_ * 2 < CHUNK_LAST ? next_size_ * 2 : CHUNK_LAST;
        set_room();
        return true;
    }

    void set_room() {
        dst_ = reinterpret_cast<unsigned char*>(next_) + LINE_HEAD;
        size_t r = static_cast<size_t>(limit_ - next_) - LINE_HEAD;
        room_ = r < OWN_TEXT ? r : OWN_TEXT;
    }

    // The line being read outgrew its room: a chunk with more, or a block
    // of its own that doubles as it fills.
    bool grow(size_t len) {
        if (!big_) {
            // cut short by the end of its chunk: the next one has room
            if (room_ < OWN_TEXT && len < next_size_ / 2) return next_chunk(len);
            size_t cap = 2 * OWN_TEXT > 2 * len ? 2 * OWN_TEXT : 2 * len;
            big_ = static_cast<unsigned char*>(take_line(LINE_HEAD + cap));
            if (!big_) return out_of_memory();
            std::memcpy(big_ + LINE_HEAD, dst_, len);
            dst_ = big_ + LINE_HEAD;
            room_ = cap;
            return true;
        }
        if (room_ >= TEXT_MAX) return out_of_memory();  // the longest line there may be
        size_t cap = room_ > TEXT_MAX / 2 ? TEXT_MAX : room_ * 2;
        auto* p = static_cast<unsigned char*>(linemem_resize_run(big_, LINE_HEAD + cap));
        if (!p) return out_of_memory();
        big_ = p;
        dst_ = big_ + LINE_HEAD;
        room_ = cap;
        return true;
    }

    // Reads the line starting at the block position; false when the slice
    // must end (its outcome says whether it failed).
    bool read_line() {
        if (!chunk_ || static_cast<size_t>(limit_ - next_) < LINE_HEAD + LINE_ROOM_MIN) {
            if (!next_chunk(0)) return false;
        } else {
            set_room();
        }
        size_t len = 0;
        for (;;) {
            if (pos_ == end_ && !fill()) {
                if (s_->outcome != Outcome::Done) return false;
                break;  // the last line, without a line end
            }
            size_t avail = end_ - pos_;
            size_t space = room_ - len;
            size_t lim = avail < space ? avail : space;
            size_t i = copy_to_break(dst_ + len, buf_ + pos_, lim);
            len += i;
            pos_ += i;
            if (i < lim) {
                if (buf_[pos_] == '\r') {
                    s_->outcome = Outcome::CarriageReturn;
                    return false;
                }
                ++pos_;
                s_->saw_lf = true;
                break;
            }
            if (len == room_ && !grow(len)) return false;
        }
        return end_line(len);
    }

    bool end_line(size_t len) {
        TextLine* lp;
        if (big_) {
            s_->own.reserve(s_->own.size() + 1);
            // the room the line did not use goes back (a failure keeps it all)
            void* p = linemem_resize_run(big_, LINE_HEAD + (len > 4 ? len : 4));
            lp = static_cast<TextLine*>(p ? p : big_);
            big_ = nullptr;
            s_->own.push_back(lp);
        } else {
            lp = linepool_carve(chunk_, &next_, LINE_HEAD + len);
        }
        lp->used_len = static_cast<int32_t>(len);
        lp->set_succ(nullptr);
        lp->set_pred(s_->tail);
        if (s_->tail) s_->tail->set_succ(lp);
        else s_->first = lp;
        s_->tail = lp;
        if (s_->lines % CHAR_INDEX_STEP == 0) s_->index.push_back({lp, s_->lines, s_->chars});
        ++s_->lines;
        s_->chars += static_cast<int64_t>(len) + 1;
        return true;
    }

    Shared& sh_;
    Slice* s_ = nullptr;   // the slice being read
    unsigned char* buf_ = nullptr;
    size_t pos_ = 0, end_ = 0;
    long long file_at_ = 0;   // the file offset of the byte after the block
    long long hashed_ = 0;    // the slice's piece is hashed up to here
    bool eof_ = false;
    PoolChunk* chunk_ = nullptr;
    char* next_ = nullptr;
    char* limit_ = nullptr;
    size_t next_size_ = CHUNK_FIRST;
    // the line being read: its text goes to dst_, room_ bytes of it fit;
    // big_ is its block of its own once it has one
    unsigned char* dst_ = nullptr;
    size_t room_ = 0;
    unsigned char* big_ = nullptr;
};

void work(Worker* w) { w->run(); }

void discard(std::vector<Slice>& slices, std::deque<Worker>& workers) {
    for (Slice& s : slices) {
        for (TextLine* lp : s.own) linemem_free(lp);
        s.own.clear();
    }
    for (Worker& w : workers) {
        for (PoolChunk* c : w.chunks) linepool_chunk_discard(c);
        w.chunks.clear();
    }
}

// The text of a small system file (/proc, /sys), empty when it cannot be read.
std::string small_file(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    char b[4096];
    ssize_t n;
    do n = read(fd, b, sizeof b - 1);
    while (n < 0 && errno == EINTR);
    close(fd);
    return n > 0 ? std::string(b, static_cast<size_t>(n)) : std::string();
}

// CPUs a quota of quota over period microseconds allows; 0 for none.
long quota_cpus(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return 0;
    long long n = (quota + period - 1) / period;
    return n < 1 ? 1 : n > INT32_MAX ? INT32_MAX : static_cast<long>(n);
}

// The tightest CPU quota of this process's control groups, 0 for none.
long cgroup_cpus() {
    long best = 0;
    auto take = [&best](long n) {
        if (n > 0 && (best == 0 || n < best)) best = n;
    };
    // the unified hierarchy: cpu.max of the group and of each one above it
    std::string groups = small_file("/proc/self/cgroup");
    size_t at = groups.find("0::");
    if (at != std::string::npos && (at == 0 || groups[at - 1] == '\n')) {
        size_t eol = groups.find('\n', at);
        std::string path = groups.substr(at + 3, eol == std::string::npos ? std::string::npos : eol - at - 3);
        std::string dir = "/sys/fs/cgroup" + (path == "/" ? std::string() : path);
        for (;;) {
            std::string m = small_file(dir + "/cpu.max");
            long long q = 0, p = 0;
            if (!m.empty() && m.compare(0, 3, "max") != 0 && std::sscanf(m.c_str(), "%lld %lld", &q, &p) == 2)
                take(quota_cpus(q, p));
            size_t slash = dir.rfind('/');
            if (dir == "/sys/fs/cgroup" || slash == std::string::npos || slash < 14) break;
            dir.erase(slash);
        }
    }
    // the older cpu controller
    std::string q1 = small_file("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
    std::string p1 = small_file("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    if (!q1.empty() && !p1.empty()) take(quota_cpus(std::atoll(q1.c_str()), std::atoll(p1.c_str())));
    return best;
}

}  // namespace

int usable_cpus() {
    long n = 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
    long q = cgroup_cpus();
    if (q > 0 && q < n) n = q;
    return n < 1 ? 1 : static_cast<int>(n);
}

int read_thread_count(long long size) {
    long long n = usable_cpus();
    if (n > READ_THREADS_MAX) n = READ_THREADS_MAX;
    long long slices = size / READ_SLICE_MIN;
    if (n > slices) n = slices;
    return n < 1 ? 1 : static_cast<int>(n);
}

namespace {

// Reads every slice with `threads` workers, one of them this thread: true
// when all were read (else all is discarded).
bool run_slices(Shared& sh, int nthreads) {
    std::vector<Slice>& slices = *sh.slices;
    std::deque<Worker> workers;
    std::vector<std::thread> threads;
    bool started = true;
    // The workers are born with every signal blocked: the handlers (a
    // size change, the emergency save) rely on running on this thread.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        for (int i = 0; i < nthreads; ++i) workers.emplace_back(sh);
        threads.reserve(static_cast<size_t>(nthreads - 1));
        for (int i = 1; i < nthreads; ++i) threads.emplace_back(work, &workers[static_cast<size_t>(i)]);
    } catch (...) {
        started = false;
        sh.failed = true;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!workers.empty()) work(&workers[0]);
    for (std::thread& t : threads) t.join();

    bool ok = started && !sh.failed;
    for (const Slice& s : slices) ok = ok && s.outcome == Outcome::Done;
    std::vector<PoolChunk*> chunks;
    if (ok) {
        try {
            for (const Worker& w : workers) chunks.insert(chunks.end(), w.chunks.begin(), w.chunks.end());
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok || !linepool_adopt(chunks.data(), chunks.size())) {
        discard(slices, workers);
        return false;
    }
    return true;
}

// Links the slices' lines into bp in order and joins what each made of
// the index and the checkpoints, offset by the lines and characters
// before it. The lines and characters of them all.
void join_slices(Buffer* bp, std::vector<Slice>& slices, int64_t* nlines, int64_t* nchars) {
    char_index_note_change();
    TextLine* hp = bp->header;
    TextLine* at = hp;
    int64_t lines = 0, chars = 0;
    bool marks = true;
    for (Slice& s : slices) {
        if (!s.first) continue;
        at->set_succ(s.first);
        s.first->set_pred(at);
        at = s.tail;
        char_index_join(s.index.data(), s.index.size(), s.lines, s.chars);
        for (size_t j = 0; marks && j < s.index.size(); ++j) {
            int64_t n = lines + s.index[j].lines_before + 1;
            auto* lp = const_cast<TextLine*>(s.index[j].line);
            marks = n <= INT32_MAX && lnum_add_checkpoint(bp, lp, static_cast<int32_t>(n));
        }
        // a long line's end is then found at once, as when read serially
        for (TextLine* lp : s.own)
            if (lp->used_len >= FIO_BLOCK) colcache_prime(lp, COL_DISPLAY);
        lines += s.lines;
        chars += s.chars;
    }
    at->set_succ(hp);
    hp->set_pred(at);
    *nlines = lines;
    *nchars = chars;
}

}  // namespace

bool read_threaded(Buffer* bp, long* count, long long* chars) {
    FilesState& fs = ed->files;
    fs.read_slices = 0;
    if (!fs.stream || fs.crypt_active || bp->header->succ() != bp->header) return false;
    Shared shared;
    shared.fd = fileno(fs.stream);
    shared.fail_alloc = fs.thread_fail_chunk;
    struct stat st;
    if (shared.fd < 0 || fstat(shared.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    long long size = st.st_size;
    if (size <= 0 || size < fs.thread_min_bytes) return false;
    // More slices than threads, taken in turn: a thread the system leaves
    // waiting holds up one small slice, not a whole share of the file.
    long long threads, k;
    if (fs.thread_count > 0) {
        k = fs.thread_count < size ? fs.thread_count : size;
        threads = k < 4 ? k : 4;
    } else {
        threads = read_thread_count(size);
        k = threads * SLICES_PER_THREAD;
        if (k > size / SLICE_BYTES_MIN) k = size / SLICE_BYTES_MIN;
        if (k < threads) k = threads;
    }
    if (k < 2 || threads < 2) return false;

    std::vector<Slice> slices;
    try {
        slices.resize(static_cast<size_t>(k));
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto cut = [size, k](long long i) {
        return static_cast<long long>(static_cast<unsigned __int128>(size) * static_cast<unsigned long long>(i) /
                                      static_cast<unsigned long long>(k));
    };
    for (long long i = 0; i < k; ++i) {
        Slice& s = slices[static_cast<size_t>(i)];
        s.begin = cut(i);
        s.end = cut(i + 1);
        s.last = i == k - 1;
        s.hash_from = (s.begin + 31) & ~31LL;
        if (i > 0) slices[static_cast<size_t>(i - 1)].hash_to = s.hash_from;
    }
    slices.back().hash_to = LLONG_MAX;
    shared.hashing = fs.read_hash != nullptr;
    shared.slices = &slices;
    if (!run_slices(shared, static_cast<int>(threads))) return false;

    int64_t lines = 0, nchars = 0;
    join_slices(bp, slices, &lines, &nchars);
    for (const Slice& s : slices) {
        if (s.saw_lf) fs.read_line_end = LINE_END_LF;
        if (fs.read_hash) fs.read_hash->append(s.hash);
    }
    *count = static_cast<long>(lines);
    *chars = nchars;
    fs.read_slices = static_cast<int>(k);
    return true;
}
