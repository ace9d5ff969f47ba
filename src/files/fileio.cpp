// The file layer and reading files into buffers: read-in, visiting and
// inserting.
#include "files/fileio.h"
#include "files/journal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <string>

#include "core/editor.h"
#include "display/syntax.h"
#include "display/keyread.h"
#include "core/report.h"
#include "display/screen.h"
#include "display/redisplay.h"
#include "files/cipher.h"
#include "files/diskstate.h"
#include "files/lock.h"
#include "files/nameprompt.h"
#include "files/sysio.h"
#include "files/threadread.h"
#include "terminal/terminal.h"
#include "files/bufswitch.h"
#include "text/buffer.h"
#include "text/charindex.h"
#include "text/colcache.h"
#include "text/line.h"
#include "text/mem.h"
#include "text/undo.h"

constexpr int LINE_START = 128;
// Free room in the line pool below which a line read takes the general way.
constexpr size_t FAST_ROOM = 512;
constexpr int BLOCK = FIO_BLOCK;

FilesState::~FilesState() {
    if (stream) std::fclose(stream);
    if (write_fd >= 0) close(write_fd);
    mem_free(line_buf);
    mem_free(block);
    mem_free(write_buf);
}

// ---- the file layer ---------------------------------------------------------------

int fio_open_read(const char* fname) {
    FilesState& fs = ed->files;
    if (fs.stream || fs.write_open) fio_close();
    // opened without blocking, so that a FIFO or a device never holds the
    // editor before it is refused
    int fd = open(fname, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // only a file that is not there is a new file: one that cannot be
        // read must not turn into an empty buffer a save would write back
        if (errno == ENOENT) return FIO_NOT_FOUND;
        msg_write("%%Cannot read %s: %s", fname, std::strerror(errno));
        return FIO_ERROR;
    }
    struct stat st;
    const char* refusal = nullptr;
    if (fstat(fd, &st) != 0) refusal = std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) refusal = "it is a directory";
    else if (!S_ISREG(st.st_mode)) refusal = "it is not a regular file";
    int fl = refusal ? 0 : fcntl(fd, F_GETFL);
    if (!refusal && fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    fs.stream = refusal ? nullptr : fdopen(fd, "r");
    if (!fs.stream) {
        if (!refusal) refusal = std::strerror(errno);
        close(fd);
        msg_write("%%Cannot read %s: %s", fname, refusal);
        return FIO_ERROR;
    }
    fs.at_eof = false;
    fs.read_line_end = -1;
    fs.block_pos = fs.block_end = 0;
    fs.stream_done = false;
    return FIO_OK;
}

namespace {

// The bytes gathered so far to the system. A failure is kept and the
// bytes are taken as written: the writer stops at the next line and
// reports the kept one.
void write_block_out(FilesState& fs) {
    size_t n = fs.write_pos;
    fs.write_pos = 0;
    if (n == 0 || fs.write_error) return;
    if (fs.write_hash) fs.write_hash->add(fs.write_out, n);
    if (fsys_write(fs.write_fd, fs.write_out, n) < 0) {
        fs.write_error = errno ? errno : EIO;
        return;
    }
    fs.write_bytes += (long long)n;
}

// n bytes into the block, enciphered when asked, written out as it fills.
void write_gather(FilesState& fs, const unsigned char* bytes, size_t n, bool cipher) {
    while (n > 0) {
        size_t room = fs.write_cap - fs.write_pos;
        size_t k = n < room ? n : room;
        unsigned char* at = reinterpret_cast<unsigned char*>(fs.write_out) + fs.write_pos;
        std::memcpy(at, bytes, k);
        if (cipher) cipher_apply(at, (int)k);
        fs.write_pos += k;
        bytes += k;
        n -= k;
        if (fs.write_pos == fs.write_cap) write_block_out(fs);
    }
}

}  // namespace

int fio_open_stream(int fd) {
    FilesState& fs = ed->files;
    if (fs.stream || fs.write_open) fio_close();
    fs.write_fd = fd;
    fs.write_bytes = 0;
    fs.write_error = 0;
    fs.write_open = true;
    // the small block of the state itself until fio_buffer_writes
    fs.write_out = fs.write_small;
    fs.write_cap = sizeof fs.write_small;
    fs.write_pos = 0;
    fs.write_term_len = -1;
    return FIO_OK;
}

int fio_flush() {
    FilesState& fs = ed->files;
    if (!fs.write_open) return FIO_ERROR;
    write_block_out(fs);
    return fs.write_error ? FIO_ERROR : FIO_OK;
}

int fio_error() { return ed->files.write_error ? ed->files.write_error : EIO; }
int fio_stream_fd() { return ed->files.write_fd; }
long long fio_stream_bytes() { return ed->files.write_bytes; }

int fio_close_stream() {
    FilesState& fs = ed->files;
    if (!fs.write_open) return 0;
    write_block_out(fs);
    fs.write_open = false;
    int fd = fs.write_fd;
    fs.write_fd = -1;
    if (fd >= 0 && fsys_close(fd) != 0 && !fs.write_error) fs.write_error = errno ? errno : EIO;
    fs.write_out = nullptr;
    fs.write_cap = fs.write_pos = 0;
    mem_free(fs.write_buf);
    fs.write_buf = nullptr;
    return fs.write_error;
}

int fio_close() {
    FilesState& fs = ed->files;
    mem_free(fs.line_buf);
    fs.line_buf = nullptr;
    fs.line_size = 0;
    mem_free(fs.block);
    fs.block = nullptr;
    fs.block_pos = fs.block_end = 0;
    int r = 0;
    if (fs.write_open) r = fio_close_stream();
    if (fs.stream) {
        if (std::fclose(fs.stream) != 0) r = -1;
        fs.stream = nullptr;
    }
    if (r != 0) {
        msg_write("%s", "Error closing file");
        return FIO_ERROR;
    }
    return FIO_OK;
}

bool fio_exists(const char* fname) {
    // asks the file system only: opening a FIFO would wait for a writer
    struct stat st;
    return stat(fname, &st) == 0 && access(fname, R_OK) == 0;
}

// The line buffer is laid out as a line (a TextLine header, then the
// text), so that a long line read into it becomes a line of the buffer
// without being copied: line_buf is the allocation, its text starts at
// LINE_HEAD and line_size bytes of text fit.
static unsigned char* line_text() { return ed->files.line_buf + LINE_HEAD; }

// Bytes of the open file not read yet, counting the read-ahead; -1 when
// that is not known (not a regular file).
static long long bytes_left() {
    FilesState& fs = ed->files;
    struct stat st;
    long pos = std::ftell(fs.stream);
    if (pos < 0 || fstat(fileno(fs.stream), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    long long left = (long long)st.st_size - pos + (fs.block_end - fs.block_pos);
    return left < 0 ? -1 : left;
}

// A line buffer for a line longer than a block: room for the rest of the
// file at once (pages the line does not reach are never touched), else a
// small one that grows. The room is asked for without giving up undo
// history, as it may be far more than the line needs.
static bool prepare_line_buf() {
    FilesState& fs = ed->files;
    mem_free(fs.line_buf);
    fs.line_buf = nullptr;
    fs.line_size = 0;
    long long want = bytes_left() + 1;   // and the NUL
    if (want > 2LL * BLOCK && want <= (long long)INT32_MAX - 16) {
        fs.line_buf = static_cast<unsigned char*>(mem_plain_line(LINE_HEAD + (size_t)want));
        if (fs.line_buf) fs.line_size = (int)want;
    }
    if (!fs.line_buf) {
        fs.line_buf = static_cast<unsigned char*>(mem_get_line(LINE_HEAD + (size_t)LINE_START));
        fs.line_size = fs.line_buf ? LINE_START : 0;
    }
    return fs.line_buf != nullptr;
}

static bool grow_line_buf() {
    FilesState& fs = ed->files;
    if (fs.line_size > INT32_MAX / 2 - 16) return false;
    int nsize = fs.line_size * 2;
    auto* p = static_cast<unsigned char*>(mem_resize(fs.line_buf, LINE_HEAD + (size_t)nsize));
    if (!p) return false;
    fs.line_buf = p;
    fs.line_size = nsize;
    return true;
}

TextLine* fio_take_line(const unsigned char* text, int len) {
    FilesState& fs = ed->files;
    if (!fs.line_buf || text != line_text()) return nullptr;
    size_t bytes = LINE_HEAD + (size_t)len;
    if (bytes < sizeof(TextLine)) bytes = sizeof(TextLine);
    // the room the line did not use goes back (a failure keeps it all)
    void* p = mem_resize(fs.line_buf, bytes);
    auto* lp = static_cast<TextLine*>(p ? p : fs.line_buf);
    fs.line_buf = nullptr;
    fs.line_size = 0;
    lp->set_succ(lp);
    lp->set_pred(lp);
    lp->used_len = len;
    return lp;
}

#if defined(__SSE2__)
// Bits for the line feeds and carriage returns among the 16 bytes v.
static unsigned break_bits(__m128i v) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
}
#endif

static bool is_break(unsigned char c) { return c == '\n' || c == '\r'; }

// The first line feed or carriage return in [p, end), or end.
static const unsigned char* find_cr_or_lf(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16)
        if (unsigned m = break_bits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))))
            return p + __builtin_ctz(m);
#endif
    while (p < end && !is_break(*p)) ++p;
    return p;
}

// Whether the bytes [p, end) keep to line ends of kind (CR LF or CR):
// with CR LF no lone CR or LF, with CR no LF. cr_before says that the byte
// before p was a CR (of a CR LF), and is left saying it of end.
static bool keeps_line_ends(const unsigned char* p, const unsigned char* end, int kind,
                            bool* cr_before) {
    if (kind == LINE_END_CR) return std::memchr(p, '\n', (size_t)(end - p)) == nullptr;
    const unsigned char* q = p;
    if (q < end) {
        if (*cr_before != (*q == '\n')) return false;
        if (*cr_before) ++q;   // the LF of that CR LF
    }
    *cr_before = false;
    for (q = find_cr_or_lf(q, end); q < end; q = find_cr_or_lf(q + 1, end)) {
        if (*q == '\n') {
            if (q == p || q[-1] != '\r') return false;
            continue;
        }
        if (q + 1 == end) {
            *cr_before = true;
            break;
        }
        if (q[1] != '\n') return false;
    }
    return true;
}

// The line ends of the file being read, decided at its first CR or LF
// (at h in the block, with the byte after it there or the file ended): a
// file whose every line end is CR LF is read by CR LF, one whose every line
// end is CR by CR, and every other by LF, its CRs kept in the text. Every
// file then comes back byte for byte when its lines are written back
// unedited with the line ends it was read with. The rest of the file is
// looked at only when the first line end holds a CR; whatever cannot be
// looked at leaves the file read by LF, the one way that loses nothing.
static void decide_line_ends(int h) {
    FilesState& fs = ed->files;
    fs.read_line_end = LINE_END_LF;
    if (fs.block[h] != '\r') return;
    int kind = h + 1 < fs.block_end && fs.block[h + 1] == '\n' ? LINE_END_CRLF : LINE_END_CR;
    bool cr_before = false;
    if (!keeps_line_ends(fs.block + h, fs.block + fs.block_end, kind, &cr_before)) return;
    if (!fs.stream_done) {
        // the rest of the file, read beside the stream
        long at = std::ftell(fs.stream);
        if (at < 0) return;
        constexpr size_t PIECE = 1 << 18;
        auto* piece = static_cast<unsigned char*>(mem_get(PIECE));
        if (!piece) return;
        int fd = fileno(fs.stream);
        bool kept = true;
        for (off_t off = at; kept;) {
            ssize_t got = pread(fd, piece, PIECE, off);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) kept = false;
            if (got <= 0) break;
            kept = keeps_line_ends(piece, piece + got, kind, &cr_before);
            off += got;
        }
        mem_free(piece);
        if (!kept) return;
    }
    if (kind == LINE_END_CRLF && cr_before) return;   // a lone CR at the end
    fs.read_line_end = kind;
}

// The next line end at or after from and before end (or end) by the file's
// line ends; a CR that ends the read-ahead is given back while what follows
// it is still to be read and may decide.
static int find_line_end(int from, int end) {
    FilesState& fs = ed->files;
    const unsigned char* b = fs.block;
    for (int h = from;; ++h) {
        h = static_cast<int>(find_cr_or_lf(b + h, b + end) - b);
        if (h == end) return end;
        bool cr = b[h] == '\r';
        bool last = h + 1 == fs.block_end;
        if (fs.read_line_end < 0) {
            if (cr && last && !fs.stream_done) return h;
            decide_line_ends(h);
        }
        switch (fs.read_line_end) {
        case LINE_END_LF:
            if (!cr) return h;
            break;
        case LINE_END_CR:
            if (cr) return h;
            break;
        default:
            if (cr && (last ? !fs.stream_done : b[h + 1] == '\n')) return h;
            break;
        }
    }
}

// The next line end from the block position, or the block end.
static int next_break() { return find_line_end(ed->files.block_pos, ed->files.block_end); }

// A CR at t ends the read-ahead: the byte after it is read first.
static bool cr_at_block_end(int t) {
    const FilesState& fs = ed->files;
    return fs.block[t] == '\r' && t + 1 == fs.block_end && !fs.stream_done &&
           fs.read_line_end != LINE_END_CR;
}

// Moves the untaken bytes to the front of the block and reads more after
// them; a short read means the stream is done (ferror tells whether it
// failed).
static void refill() {
    FilesState& fs = ed->files;
    int shift = fs.block_pos;
    int keep = fs.block_end - shift;
    if (shift > 0) {
        if (keep > 0) std::memmove(fs.block, fs.block + shift, (size_t)keep);
        fs.block_pos = 0;
        fs.block_end = keep;
    }
    size_t want = (size_t)(BLOCK - fs.block_end);
    size_t got = want ? std::fread(fs.block + fs.block_end, 1, want, fs.stream) : 0;
    if (fs.read_hash && got) fs.read_hash->add(fs.block + fs.block_end, got);
    fs.block_end += (int)got;
    if (got < want) fs.stream_done = true;
}

// Takes the line end at t (found by find_line_end).
static void take_terminator(int t) {
    FilesState& fs = ed->files;
    fs.block_pos = t + (fs.read_line_end == LINE_END_CRLF ? 2 : 1);
}

// The end of the data reached within a line of n bytes so far.
static int end_of_data(int n) {
    FilesState& fs = ed->files;
    if (std::ferror(fs.stream)) {
        msg_write("%s", "File read error");
        return FIO_ERROR;
    }
    if (n == 0) return FIO_EOF;
    fs.at_eof = true;
    return FIO_OK;
}

static int line_done(unsigned char* text, int n, unsigned char** line, int* len) {
    text[n] = 0;
    // the whole line, NULs included, or the state falls out of step
    if (ed->files.crypt_active) cipher_apply(text, n);
    *line = text;
    *len = n;
    return FIO_OK;
}

// A line that does not fit in one block, gathered in the line buffer.
static int long_line(unsigned char** line, int* len) {
    FilesState& fs = ed->files;
    if (!prepare_line_buf()) return FIO_MEMORY;
    int n = 0;
    for (;;) {
        int t = next_break();
        int seg = t - fs.block_pos;
        // keep room for the NUL
        while (n + seg >= fs.line_size)
            if (!grow_line_buf()) return FIO_MEMORY;
        std::memcpy(line_text() + n, fs.block + fs.block_pos, (size_t)seg);
        n += seg;
        fs.block_pos = t;
        if (t < fs.block_end) {
            // whether a line feed follows is in the next block
            if (cr_at_block_end(t)) {
                refill();
                continue;
            }
            take_terminator(t);
            break;
        }
        if (fs.stream_done) {
            int st = end_of_data(n);
            if (st != FIO_OK) return st;
            break;
        }
        refill();
    }
    return line_done(line_text(), n, line, len);
}

int fio_get_line(unsigned char** line, int* len) {
    FilesState& fs = ed->files;
    *line = nullptr;
    *len = 0;
    if (fs.at_eof || !fs.stream) return FIO_EOF;
    if (!fs.block) {
        // the bytes and room for the NUL after a last line
        size_t bytes = (size_t)BLOCK + sizeof(uint64_t);
        fs.block = static_cast<unsigned char*>(mem_get(bytes));
        if (!fs.block) return FIO_MEMORY;
        std::memset(fs.block, 0, bytes);
    }
    for (;;) {
        int t = next_break();
        bool full = fs.block_pos == 0 && fs.block_end == BLOCK;
        if (t < fs.block_end) {
            if (cr_at_block_end(t)) {
                // whether a line feed follows is in the next block
                if (full) return long_line(line, len);
                refill();
                continue;
            }
            int start = fs.block_pos;
            take_terminator(t);
            return line_done(fs.block + start, t - start, line, len);
        }
        if (fs.stream_done) {
            int start = fs.block_pos;
            int n = fs.block_end - start;
            int st = end_of_data(n);
            if (st != FIO_OK) return st;
            fs.block_pos = fs.block_end;
            return line_done(fs.block + start, n, line, len);
        }
        if (full) return long_line(line, len);
        refill();
    }
}

int fio_copy_line(unsigned char* dst, size_t room) {
    FilesState& fs = ed->files;
    // (an enciphered file takes the general way, where lines are deciphered)
    if (fs.at_eof || !fs.stream || !fs.block || fs.crypt_active) return -1;
    int pos = fs.block_pos;
    const unsigned char* src = fs.block + pos;
    size_t avail = fs.block_end > pos ? (size_t)(fs.block_end - pos) : 0;
    size_t lim = avail < room ? avail : room;
    int t = find_line_end(pos, pos + (int)lim);
    // none in reach, or whether a line feed follows is in the next block
    if (t == pos + (int)lim || cr_at_block_end(t)) return -1;
    std::memcpy(dst, src, (size_t)(t - pos));
    take_terminator(t);
    return t - pos;
}

void fio_buffer_writes() {
    FilesState& fs = ed->files;
    if (!fs.write_open || fs.write_buf) return;
    // without the memory the small block serves, only more slowly
    fs.write_buf = static_cast<char*>(mem_get(FIO_WRITE_BUFFER));
    if (!fs.write_buf) return;
    write_block_out(fs);
    fs.write_out = fs.write_buf;
    fs.write_cap = FIO_WRITE_BUFFER;
}

int fio_put_line(const unsigned char* bytes, int len) {
    FilesState& fs = ed->files;
    if (!fs.write_open || fs.write_error) return FIO_ERROR;
    if (fs.write_term_len < 0) fs.write_term_len = (int)std::strlen(fs.write_term);
    if (len > 0) {
        size_t n = (size_t)len;
        if (!fs.crypt_active && n <= fs.write_cap - fs.write_pos) {
            std::memcpy(fs.write_out + fs.write_pos, bytes, n);  // the common case
            fs.write_pos += n;
        } else {
            write_gather(fs, bytes, n, fs.crypt_active);
        }
    }
    size_t t = (size_t)fs.write_term_len;
    if (t <= fs.write_cap - fs.write_pos) {
        std::memcpy(fs.write_out + fs.write_pos, fs.write_term, t);
        fs.write_pos += t;
        if (fs.write_pos == fs.write_cap) write_block_out(fs);
    } else {
        write_gather(fs, reinterpret_cast<const unsigned char*>(fs.write_term), t, false);
    }
    return FIO_OK;
}

// ---- line endings per buffer ---------------------------------------------------

int buffer_line_end(const Buffer* bp) {
    auto it = ed->files.line_ends.find(bp);
    return it == ed->files.line_ends.end() ? LINE_END_LF : it->second;
}

void forget_buffer_file_state(const Buffer* bp) {
    ed->files.line_ends.erase(bp);
    forget_disk_state(bp);
}

static void remember_line_end(const Buffer* bp, int kind) {
    if (kind == LINE_END_CRLF || kind == LINE_END_CR)
        ed->files.line_ends[bp] = kind;
    else
        ed->files.line_ends.erase(bp);
}

// ---- names ------------------------------------------------------------------------------

void make_buffer_name(char* bname, const char* fname) {
    const char* base = std::strrchr(fname, '/');
    base = base ? base + 1 : fname;
    int n = 0;
    while (base[n] && base[n] != ';' && n < NBUFN - 1) {
        bname[n] = base[n];
        ++n;
    }
    bname[n] = 0;
}

bool make_unique_name(char* bname) {
    // Bounded: a name that fills the field cannot grow, and then no
    // name may be free at all.
    for (long tries = 0; buffer_find(bname, false, 0); ++tries) {
        if (tries > 100000) return false;
        size_t len = std::strlen(bname);
        if (len > 0 && bname[len - 1] >= '0' && bname[len - 1] <= '8') {
            ++bname[len - 1];
        } else if (len + 1 < NBUFN) {
            bname[len] = '0';
            bname[len + 1] = 0;
        } else {
            // full: give up a character to make room for the digits
            bname[len - 1] = 0;
            bname[len - 2] = '0';
        }
    }
    return true;
}

// ---- reading ------------------------------------------------------------------------------

static void count_message(const char* verb, int status, long count) {
    msg_write("[%s%s%s %D line%s]", status == FIO_ERROR ? "I/O ERROR, " : "",
              status == FIO_MEMORY ? "OUT OF MEMORY, " : "", verb, count,
              count > 1 ? "s" : "");
}

static void kbd_close() {
    if (ed->term) ed->term->kbd_close();
}
static void kbd_open() {
    if (ed->term) ed->term->kbd_open();
}

// Reads the open file's lines into new lines linked after *at, in order,
// leaving *at on the last one: the status that ended the reading, with the
// lines and characters read.
// Reading into an empty buffer, marks is that buffer: every LNUM_STEP-th
// line becomes a checkpoint of its line numbers.
static int read_lines_after(TextLine** atp, long* count, long long* chars, Buffer* marks = nullptr) {
    TextLine* at = *atp;
    int status;
    unsigned char* text;
    int len;
    LinePack pack;
    char_index_note_change();
    for (;;) {
        TextLine* lp = nullptr;
        // Most lines are found and copied straight into the line pool in
        // one pass; the rest (the first, long ones, those at the end of the
        // read-ahead) come the general way.
        size_t room;
        if (char* rec = linepool_reserve(&pack, FAST_ROOM, &room)) {
            int n = fio_copy_line(reinterpret_cast<unsigned char*>(rec) + LINE_HEAD, room - LINE_HEAD);
            if (n >= 0) {
                lp = static_cast<TextLine*>(linepool_take(&pack, LINE_HEAD + (size_t)n));
                lp->used_len = len = n;
            }
        }
        if (!lp) {
            if ((status = fio_get_line(&text, &len)) != FIO_OK) break;
            // a long line is already in a block of its own
            lp = fio_take_line(text, len);
            if (lp) colcache_prime(lp, COL_DISPLAY);   // its end is then found at once
            if (!lp) {
                lp = line_alloc_packed(&pack, len);
                if (!lp) {
                    status = FIO_MEMORY;
                    break;
                }
                if (len > 0) std::memcpy(lp->text(), text, (size_t)len);
            }
        }
        lp->set_pred(at);
        lp->set_succ(at->succ());
        at->succ()->set_pred(lp);
        at->set_succ(lp);
        at = lp;
        char_index_line(lp);
        ++*count;
        *chars += (long long)len + 1;
        if (marks && *count % LNUM_STEP == 0 && *count <= INT32_MAX &&
            !lnum_add_checkpoint(marks, lp, (int32_t)*count))
            marks = nullptr;  // no memory for them: numbers are walked for
    }
    linepool_finish(&pack);
    *atp = at;
    return status;
}

int file_read_into(Buffer* bp, const char* fname, bool lock) {
    // fname may be bp's own file_name: work on a copy
    char name[NFILEN];
    size_t nlen = std::strlen(fname);
    if (nlen >= sizeof name) {
        msg_write("%%File name too long");
        return FALSE;
    }
    std::memcpy(name, fname, nlen + 1);

    // the key is asked for before anything is cleared, so that giving none
    // leaves the buffer as it was
    if (bp->modes & CRYPT) {
        int s;
        {
            BufferScope on(bp);
            s = reset_file_cipher(fio_exists(name));
        }
        if (s != TRUE) {
            // a buffer already named for the file (from the command line)
            // holds none of it: saving it must ask before writing over it
            if (bp->header->succ() == bp->header && std::strcmp(bp->file_name, name) == 0 &&
                fio_exists(name))
                bp->buf_flags |= B_TRUNCATED;
            return s;
        }
    }

    bool to_view = false;
    if (lock && !(bp->modes & VIEW) && lock_file_for(name) == ABORTED) to_view = true;

    int s = buffer_clear(bp);
    if (s != TRUE) return s;

    // a fresh read: nothing is missing any more
    bp->buf_flags &= ~(B_INVISIBLE | B_CHANGED | B_TRUNCATED);
    std::memcpy(bp->file_name, name, nlen + 1);

    run_hook(HOOK_READ, FALSE, 1);

    s = reset_file_cipher();
    if (s != TRUE) return s;

    kbd_close();
    bool new_file = false;
    int status = fio_open_read(name);
    long count = 0;
    if (status == FIO_NOT_FOUND) {
        new_file = true;
        msg_write("%s", "[New file]");
        remember_line_end(bp, LINE_END_LF);
        remember_no_file(bp);
        journal_read(bp, name, false, 0);
        set_buffer_language(bp, syntax_choose(bp));
    } else if (status == FIO_ERROR) {
        // nothing was read: saving this empty buffer asks first
        bp->buf_flags |= B_TRUNCATED;
    } else {
        msg_write("%s", "[Reading file]");
        long long chars = 0;
        TextLine* last = bp->header->pred();
        // the lines are indexed as they come (the buffer is empty)
        lnum_forget(bp);
        bool empty = last == bp->header;
        char_index_start(bp);
        StreamHash hash;
        ed->files.read_hash = &hash;
        // a large file is read in slices by worker threads when it can be
        // (they hash the bytes too)
        if (empty && read_threaded(bp, &count, &chars)) status = FIO_EOF;
        else status = read_lines_after(&last, &count, &chars, empty ? bp : nullptr);
        ed->files.read_hash = nullptr;
        char_index_finish();
        // the journal starts from this text only when it was read whole
        if (status == FIO_EOF) journal_read(bp, name, true, hash.value());
        remember_line_end(bp, ed->files.read_line_end);
        fio_close();
        remember_disk_state(bp, name);
        // the buffer was empty
        bp->line_count = count <= INT32_MAX ? (int32_t)count : -1;

        if (access(name, W_OK) != 0) bp->modes |= VIEW;
        count_message("Read", status, count);
        if (status == FIO_ERROR || status == FIO_MEMORY) bp->buf_flags |= B_TRUNCATED;
        // the language by the file's name, else by its first line
        set_buffer_language(bp, syntax_choose(bp));
        update_display(true);
    }
    // a file that could not be locked: why, and how to edit it anyway
    if (to_view && ed->files.locks.refused[0])
        msg_write("%s; VIEW mode (^X^M VIEW to edit)", ed->files.locks.refused);
    kbd_open();

    TextLine* first = bp->header->succ();
    bp->saved.dot_line = first;
    bp->saved.dot_off = 0;
    for (Window* wp = ed->window_list; wp; wp = wp->win_next) {
        if (wp->buffer != bp) continue;
        wp->top_line = first;
        wp->start_at(first);
        wp->win_flags |= W_FULL | W_MODELINE;
    }

    if (to_view) {
        bp->modes |= VIEW;
        mark_all_modelines();
    }
    if (new_file || status == FIO_ERROR) return FALSE;
    return TRUE;
}

// ---- visiting ------------------------------------------------------------------------------

int file_visit(const char* fname, bool lock) {
    // refused before a buffer is made for it
    if (std::strlen(fname) >= NFILEN) {
        msg_write("%%File name too long");
        return FALSE;
    }
    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next) {
        if ((bp->buf_flags & B_INVISIBLE) || std::strcmp(bp->file_name, fname) != 0) continue;
        buffer_switch(bp);
        Window* wp = ed->cur_window;
        TextLine* lp = wp->dot_line;
        for (int i = wp->text_rows / 2; i > 0 && lp->pred() != bp->header; --i) lp = lp->pred();
        wp->top_line = lp;
        wp->win_flags |= W_FULL | W_MODELINE;
        msg_write("%s", "[Old buffer]");
        return TRUE;
    }

    char bname[NBUFN];
    make_buffer_name(bname, fname);
    while (buffer_find(bname, false, 0)) {
        if (!make_unique_name(bname)) {
            msg_write("%s", "Cannot create buffer");
            return FALSE;
        }
        if (ed->macro.executing_line) continue;
        std::string prompt = std::string("Buffer name[") + bname + "]: ";
        char reply[NBUFN];
        int s = ask_plain(prompt.c_str(), reply, sizeof reply);
        if (s == ABORTED) return ABORTED;
        if (s == TRUE && reply[0]) {
            std::strcpy(bname, reply);
            continue;
        }
        // an empty reply takes the name made from the file name
        make_buffer_name(bname, fname);
        if (!make_unique_name(bname)) {
            msg_write("%s", "Cannot create buffer");
            return FALSE;
        }
        break;
    }

    Buffer* bp = buffer_find(bname, true, 0);
    if (!bp) {
        msg_write("%s", "Cannot create buffer");
        return FALSE;
    }
    if (ed->set.newscreen) {
        Screen* sp = find_screen_named(bname);
        if (!sp) sp = new_screen(bname, bp);
        if (!sp) {
            msg_write("%%Out of memory");
            return FALSE;
        }
        select_screen(sp, false);
    }
    buffer_switch(bp);
    int s = file_read_into(bp, fname, lock);
    if (!journal_offer_recovery(bp)) show_recovery_hint(fname);
    return s;
}

// ---- inserting -----------------------------------------------------------------------------

int file_insert(const char* fname) {
    Window* wp = ed->cur_window;
    Buffer* bp = ed->cur_buffer;

    bp->buf_flags |= B_CHANGED;
    bp->buf_flags &= ~B_INVISIBLE;
    int opened = fio_open_read(fname);
    if (opened == FIO_NOT_FOUND) {
        msg_write("%s", "[No such file]");
        return FALSE;
    }
    if (opened != FIO_OK) return FALSE;
    msg_write("%s", "[Inserting file]");
    int s = reset_file_cipher(true);
    if (s != TRUE) {
        fio_close();
        return s;
    }

    // The lines go in before the dot line, which keeps its text, dot
    // offset aside, and the marks on it.
    TextLine* before = wp->dot_line->pred();
    TextLine* at = before;
    long count = 0;
    long long chars = 0;
    int status = read_lines_after(&at, &count, &chars);
    fio_close();
    lnum_forget(bp);
    line_count_add(bp, count);
    if (count > 0) journal_lines_linked(bp, before->succ(), at);

    count_message("Inserted", status, count);
    if (status == FIO_ERROR || status == FIO_MEMORY) bp->buf_flags |= B_TRUNCATED;

    if (count > 0) {
        TextLine* first = before->succ();
        // Record the insertion so that undo takes it back and older records
        // still find their lines; when it cannot be recorded, older history
        // no longer fits the text and goes.
        int32_t before_count = bp->undo_count;
        UndoRecord* before_list = bp->undo_list;
        bool pushed = false;
        if (chars <= INT32_MAX && ed->set.undoflag && !ed->undo.undo_replaying) {
            wp->dot_line = first;
            wp->dot_off = 0;
            undo_push(UNDO_ISTR, (long)chars, nullptr);
            pushed = bp->undo_list != before_list || bp->undo_count != before_count;
        }
        if (!pushed) undo_free_all(bp);
    }

    for (Window* w = ed->window_list; w; w = w->win_next)
        if (w->buffer == bp) w->win_flags |= W_FULL | W_MODELINE;
    wp->win_flags |= W_FULL | W_MODELINE;
    wp->dot_line = at->succ();
    wp->dot_off = 0;
    bp->saved = wp->positions();
    return status == FIO_ERROR ? FALSE : TRUE;
}
