// The threaded reader against the serial one: the same file read both
// ways gives the same buffer (text, links both ways, line count, line
// ending, character index, line checkpoints), whatever falls at a slice
// edge; and where it must not or cannot read, it gives the file back to
// the serial reader untouched.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/fileio.h"
#include "files/journal.h"
#include "files/threadread.h"
#include "support/file_fixture.h"
#include "text/buffer.h"
#include "text/charindex.h"
#include "text/linenum.h"
#include "text/linepool.h"

namespace {

// Everything a read leaves that a user or a command can see.
struct Read {
    std::string text;
    std::vector<int> lengths;
    int32_t line_count = 0;
    int line_end = 0;
    int flags = 0;
    std::string message;
    int slices = 0;
    bool operator==(const Read& o) const {
        return text == o.text && lengths == o.lengths && line_count == o.line_count &&
               line_end == o.line_end && flags == o.flags && message == o.message;
    }
};

class ThreadRead : public FileTest {
protected:
    // Reads file name in `slices` slices (1: the serial reader) and checks
    // the links, the index and the checkpoints against a walk.
    Read read(const std::string& name, int slices, long fail_alloc = 0) {
        FilesState& fs = t.editor().files;
        fs.thread_min_bytes = 0;
        fs.thread_count = slices;
        fs.thread_fail_chunk = fail_alloc;
        Buffer* bp = cur();
        EXPECT_EQ(file_read_into(bp, path(name).c_str(), false), TRUE);
        Read r;
        r.slices = fs.read_slices;
        r.text = t.text_of(bp);
        r.line_count = bp->line_count;
        r.line_end = buffer_line_end(bp);
        r.flags = bp->buf_flags;
        r.message = t.message();
        // the ring both ways
        TextLine* hp = bp->header;
        std::vector<TextLine*> lines;
        for (TextLine* lp = hp->succ(); lp != hp; lp = lp->succ()) {
            TextLine* back = lp->succ()->pred();  // (a link is read, never bound to)
            EXPECT_EQ(back, lp);
            lines.push_back(lp);
            r.lengths.push_back(lp->used_len);
        }
        EXPECT_EQ(hp->succ()->pred(), hp);
        // the index: every line's place is what a count says (some lines
        // only, on a long file)
        int64_t chars = 0;
        size_t stride = lines.size() > 3000 ? 97 : 1;
        std::vector<int64_t> before(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            before[i] = chars;
            chars += lines[i]->used_len + 1;
        }
        for (size_t i = 0; i < lines.size(); i += stride) {
            LinePlace p = line_place(bp, lines[i]);
            EXPECT_EQ(p.line, (int64_t)i);
            EXPECT_EQ(p.chars_before, before[i]);
            EXPECT_EQ(p.lines, (int64_t)lines.size());
            EXPECT_EQ(p.chars, chars);
        }
        // the checkpoints: each names its line's number
        for (int32_t i = 0; i < lnum_checkpoint_count(bp); ++i) {
            TextLine* lp = nullptr;
            int32_t n = 0;
            EXPECT_TRUE(lnum_checkpoint(bp, i, &lp, &n));
            bool in = n >= 1 && n <= (int32_t)lines.size();
            EXPECT_TRUE(in) << "checkpoint " << i << " numbered " << n;
            if (in) {
                EXPECT_EQ(lines[(size_t)n - 1], lp) << "checkpoint " << i;
            }
        }
        if (lines.size() >= (size_t)LNUM_STEP) {
            EXPECT_GT(lnum_checkpoint_count(bp), 0);
        }
        for (size_t i = 0; i < lines.size(); i += stride)
            EXPECT_EQ(line_by_number(bp, (int32_t)i + 1), lines[i]);
        return r;
    }
    // The file read serially and in each number of slices given: the same.
    void same_both_ways(const std::string& bytes, std::initializer_list<int> slices, bool threaded = true) {
        put("f", bytes);
        Read serial = read("f", 1);
        EXPECT_EQ(serial.slices, 0);
        for (int k : slices) {
            Read r = read("f", k);
            EXPECT_TRUE(r == serial) << k << " slices of " << bytes.size() << " bytes";
            // (never more slices than bytes)
            int want = k < (int)bytes.size() ? k : (int)bytes.size();
            if (threaded && want >= 2) {
                EXPECT_EQ(r.slices, want) << "taken by the threaded reader";
            } else {
                EXPECT_EQ(r.slices, 0) << "left to the serial reader";
            }
        }
    }
};

// Every line length from 0 to 4, every file size up to 40 bytes, with and
// without a final line end, in 2 to 7 slices: a line end falls before, on
// and after every slice edge.
TEST_F(ThreadRead, LineEndsAtEverySliceEdge) {
    for (int len = 0; len <= 4; ++len)
        for (size_t size = 1; size <= 40; ++size) {
            std::string bytes;
            for (int i = 0; bytes.size() < size; ++i)
                bytes += (i % (len + 1) == len) ? '\n' : static_cast<char>('a' + i % 26);
            same_both_ways(bytes, {2, 3, 4, 5, 7});
        }
}

TEST_F(ThreadRead, SliceEdgeCases) {
    const struct {
        const char* name;
        std::string bytes;
        bool threaded;
    } cases[] = {
        {"no final line end", "one\ntwo\nthree", true},
        {"only line ends", std::string(50, '\n'), true},
        {"NULs in and between lines", std::string("a\0b\n\0\n\0\0\0\nz\0", 13), true},
        {"a line longer than a slice", "a\n" + std::string(300, 'x') + "\nb\nc\n", true},
        {"one line, no line end", std::string(100, 'y'), true},
        {"CR LF", "one\r\ntwo\r\nthree\r\nfour\r\n", false},
        {"a lone CR late in the file", std::string(60, 'a') + "\n" + std::string(60, 'b') + "\rc\n", false},
        {"CR at a slice end, LF after it", "aaaaaaaaa\r\nbbbbbbbbb\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        same_both_ways(c.bytes, {2, 3, 8}, c.threaded);
    }
}

// Lines that cross the workers' read blocks and chunks, lines longer than
// a chunk's share (a block of their own), and enough lines that every
// slice has index marks and checkpoints of its own to be offset.
TEST_F(ThreadRead, LongFilesAndLongLines) {
    std::mt19937 rng(7);
    std::string bytes;
    while (bytes.size() < (1u << 20)) {
        int len = rng() % 8 == 0 ? (int)(rng() % 3000) : (int)(rng() % 60);
        for (int i = 0; i < len; ++i) bytes += static_cast<char>('a' + rng() % 26);
        bytes += '\n';
    }
    same_both_ways(bytes, {2, 5, 12});
    std::string huge = "head\n" + std::string(600000, 'h') + "\nmid\n" + std::string(140000, 'i') + "\ntail";
    same_both_ways(huge, {2, 3, 9});
}

// Random files of few letters, line ends and NULs, in random numbers of
// slices; some with a carriage return, which the serial reader must read.
TEST_F(ThreadRead, FuzzedAgainstTheSerialReader) {
    std::mt19937 rng(2027);
    const char alphabet[] = {'a', 'b', '\n', '\n', '\0', ' '};
    for (int round = 0; round < 300; ++round) {
        size_t size = rng() % (round < 200 ? 64 : 5000);
        std::string bytes;
        for (size_t i = 0; i < size; ++i) bytes += alphabet[rng() % sizeof alphabet];
        bool cr = size > 0 && rng() % 10 == 0;
        if (cr) bytes[rng() % size] = '\r';
        int k = 2 + (int)(rng() % 9);
        SCOPED_TRACE(round);
        same_both_ways(bytes, {k}, !cr && size > 0);
    }
}

// A worker that cannot get memory, whichever allocation it is, gives the
// read back to the serial reader: the buffer is what the serial one
// makes, and nothing of the workers' is left (the sanitizer's leak check).
TEST_F(ThreadRead, AWorkerWithoutMemoryFallsBackToTheSerialReader) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += "line " + std::to_string(i) + "\n";
    bytes += std::string(200000, 'L') + "\n";
    put("f", bytes);
    Read serial = read("f", 1);
    int chunks = linepool_chunk_count();
    bool fell_back = false;
    for (long n = 1; n <= 20; ++n) {
        Read r = read("f", 4, n);
        EXPECT_TRUE(r == serial) << "allocation " << n << " failed";
        if (r.slices != 0) continue;  // no worker made that many
        fell_back = true;
        EXPECT_EQ(linepool_chunk_count(), chunks) << "allocation " << n << " failed";
    }
    EXPECT_TRUE(fell_back);
    // and with memory, every chunk goes back with the lines
    Read r = read("f", 4);
    EXPECT_EQ(r.slices, 4);
    EXPECT_EQ(buffer_clear(cur()), TRUE);
    EXPECT_EQ(linepool_chunk_count(), 0);
}

// The workers hash pieces of the file cut at multiples of 32 bytes, joined
// in order: the hash the journal is given is that of the whole file, for
// every size about the pieces' edges and every number of slices.
TEST_F(ThreadRead, HashOfTheFileIsTheWholeStreamsHash) {
    FilesState& fs = t.editor().files;
    fs.thread_min_bytes = 0;
    std::mt19937 rng(32);
    for (size_t size : {2u, 31u, 32u, 33u, 63u, 64u, 65u, 200u, 1023u, 5000u, 70000u}) {
        std::string bytes;
        for (size_t i = 0; i < size; ++i) bytes += rng() % 7 == 0 ? '\n' : static_cast<char>('a' + rng() % 26);
        put("f", bytes);
        StreamHash whole;
        whole.add(bytes.data(), bytes.size());
        for (int k : {2, 3, 5, 9, 16}) {
            ASSERT_EQ(buffer_clear(cur()), TRUE);
            fs.thread_count = k;
            ASSERT_EQ(fio_open_read(path("f").c_str()), FIO_OK);
            StreamHash h;
            fs.read_hash = &h;
            long count = 0;
            long long chars = 0;
            char_index_start(cur());
            bool threaded = read_threaded(cur(), &count, &chars);
            char_index_finish();
            fs.read_hash = nullptr;
            fio_close();
            cur()->line_count = (int32_t)count;
            EXPECT_TRUE(threaded);
            EXPECT_EQ(h.value(), whole.value()) << size << " bytes, " << k << " slices";
        }
    }
}

TEST_F(ThreadRead, SmallAndEncipheredFilesAndTheSignalMask) {
    FilesState& fs = t.editor().files;
    put("f", "a\nb\nc\n");
    fs.thread_count = 3;
    fs.thread_min_bytes = 1000;  // larger than the file
    ASSERT_EQ(file_read_into(cur(), path("f").c_str(), false), TRUE);
    EXPECT_EQ(fs.read_slices, 0);
    // the reading thread's signal mask is its own again afterwards
    sigset_t before, after;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    fs.thread_min_bytes = 0;
    ASSERT_EQ(file_read_into(cur(), path("f").c_str(), false), TRUE);
    EXPECT_EQ(fs.read_slices, 3);
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    for (int sig = 1; sig < NSIG; ++sig) EXPECT_EQ(sigismember(&before, sig), sigismember(&after, sig)) << sig;
}

TEST_F(ThreadRead, ThreadCountFollowsTheCpusAllowed) {
    EXPECT_EQ(read_thread_count(100), 1);  // smaller than a slice
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int cpus = usable_cpus();
    EXPECT_GE(cpus, 1);
    EXPECT_LE(cpus, CPU_COUNT(&saved));
    long long big = 64 * READ_SLICE_MIN;
    EXPECT_LE(read_thread_count(big), READ_THREADS_MAX);
    EXPECT_EQ(read_thread_count(big), cpus < READ_THREADS_MAX ? cpus : READ_THREADS_MAX);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &saved)) {
            CPU_SET(c, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(usable_cpus(), 1);
    EXPECT_EQ(read_thread_count(big), 1);  // one CPU: the serial reader
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace
