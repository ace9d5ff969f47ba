// Files whose lines sit on the reader's edges: lengths at the line pool's
// rounding and fast-path room, lines across and exactly at the read-ahead
// block's end, carriage returns split from their line feeds by a block end,
// NUL bytes, no final line end, one very long line; plain and enciphered.
// Each is read line for line and written back byte for byte.
// QV_EDGE_FILES=N makes N random files instead of the default few.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "files/cipher.h"
#include "files/fileio.h"
#include "support/harness.h"
#include "support/tempdir.h"
#include "text/line.h"

namespace {

// Lengths next to the edges: the 8-byte rounding after a 20-byte head, the
// room the fast path wants, the block.
const size_t kEdges[] = {0, 1, 3, 4, 11, 12, 19, 20, 27, 28, 491, 492, 500, 507, 511, 512, 513,
                         16363, 16364, 16384, size_t(FIO_BLOCK) - 1, size_t(FIO_BLOCK),
                         size_t(FIO_BLOCK) + 1};

struct Sample {
    std::vector<std::string> lines;
    std::string bytes;
    bool exact;  // written back, the file is the same bytes
};

Sample make(std::mt19937& rng) {
    static const char* ends[] = {"\n", "\r\n", "\r"};
    const char* end = ends[rng() % 3];
    Sample s;
    size_t n = 1 + rng() % 60;
    for (size_t i = 0; i < n; ++i) {
        size_t len;
        switch (rng() % 4) {
        case 0: len = kEdges[rng() % (sizeof kEdges / sizeof kEdges[0])]; break;
        case 1: {  // this line's end falls at (or one before) the block's end
            size_t used = s.bytes.size() % FIO_BLOCK;
            len = FIO_BLOCK - used - (rng() % 3);
            if (len > FIO_BLOCK) len = 0;
            break;
        }
        default: len = rng() % 100;
        }
        std::string l;
        for (size_t k = 0; k < len; ++k) {
            unsigned r = rng() % 50;
            l += r == 0 ? '\0' : r == 1 ? '\xc3' : static_cast<char>('a' + r % 26);
        }
        s.lines.push_back(l);
        s.bytes += l + end;
    }
    // no final line end: the last line still reads whole
    s.exact = rng() % 4 != 0 || s.lines.back().empty();
    if (!s.exact) s.bytes.resize(s.bytes.size() - std::string(end).size());
    return s;
}

void check(TestEditor& t, TempDir& d, const Sample& s, bool crypt, const std::string& what) {
    Buffer* bp = ed->cur_buffer;
    bp->modes &= ~CRYPT;
    std::string plain = d.put("plain", s.bytes);
    std::string file = plain;
    if (crypt) {
        // encipher through the writer, from a buffer holding the lines
        t.set_text("");
        for (const std::string& l : s.lines)
            ASSERT_EQ(line_append_bytes(bp, reinterpret_cast<const unsigned char*>(l.data()),
                                        static_cast<int>(l.size())), TRUE);
        bp->modes |= CRYPT;
        cipher_store_key(bp, "sesame");
        file = d.file("crypt");
        ASSERT_EQ(file_write(file.c_str(), "w"), TRUE) << what;
        bp->buf_flags &= ~B_CHANGED;
    }
    ASSERT_EQ(file_read_into(bp, file.c_str(), false), TRUE) << what;
    size_t i = 0;
    for (TextLine* lp = bp->header->succ(); lp != bp->header; lp = lp->succ(), ++i) {
        ASSERT_LT(i, s.lines.size()) << what << ": more lines";
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(lp->text()), lp->used_len), s.lines[i])
            << what << ": line " << i + 1;
    }
    ASSERT_EQ(i, s.lines.size()) << what << ": fewer lines";
    if (crypt) return;
    ASSERT_EQ(file_write(d.file("out").c_str(), "w"), TRUE) << what;
    std::string back = d.get("out");
    if (s.exact) {
        ASSERT_EQ(back.size(), s.bytes.size()) << what;
        ASSERT_TRUE(back == s.bytes) << what << ": written back differently";
    }
    bp->buf_flags &= ~B_CHANGED;
}

TEST(FileEdges, LinesOnEveryEdgeReadAndWriteBackWhole) {
    TempDir d("qvedges");
    ASSERT_TRUE(d.ok());
    TestEditor t;
    const char* n = std::getenv("QV_EDGE_FILES");
    int files = n && *n ? std::atoi(n) : 6;
    std::mt19937 rng(11);
    for (int f = 0; f < files && !::testing::Test::HasFatalFailure(); ++f) {
        Sample s = make(rng);
        check(t, d, s, false, "file " + std::to_string(f));
        check(t, d, s, true, "enciphered file " + std::to_string(f));
    }
}

TEST(FileEdges, ATenMegabyteLine) {
    TempDir d("qvedges");
    ASSERT_TRUE(d.ok());
    TestEditor t;
    Sample s;
    std::string big(10u << 20, 'x');
    for (size_t k = 0; k < big.size(); k += 4099) big[k] = static_cast<char>('a' + k % 26);
    s.lines = {"short", big, "", big.substr(0, 12345)};
    s.bytes = "short\r\n" + big + "\r\n\r\n" + s.lines[3] + "\r\n";
    s.exact = true;
    check(t, d, s, false, "ten megabytes");
    check(t, d, s, true, "ten megabytes enciphered");
}

}  // namespace
