// libFuzzer target for the file reader and writer: any bytes are read into
// a buffer and written back unedited, under any $lterm, and must come back
// exactly as the line-end rules say: a file whose every line end is CR LF
// is read by CR LF, one whose every line end is CR by CR, any other by LF
// with its CRs kept as text; each line is written with $lterm after it, or,
// while $lterm is empty, with the file's line end, so that the file comes
// back byte for byte (a last line without a line end gains one).
//
// Input: a control byte, then the file's bytes. The control byte chooses
// $lterm (bits 0-2), whether the target of the save exists already (bit 3,
// so both the safe save and the plain write run), and whether the bytes are
// moved onto the reader's block boundary (bit 7: the file then starts with
// filler, so the last bytes of the input straddle the boundary).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/editor.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "files/fileio.h"
#include "fuzz/fuzz_support.h"
#include "support/line_ends.h"
#include "text/buffer.h"

namespace {

const char* const lterms[8] = {"", "", "\n", "\r\n", "\r", "\n\r", "<eol>", "\r\r\n"};

std::string line_end_text(int kind) {
    return kind == LINE_END_CRLF ? "\r\n" : kind == LINE_END_CR ? "\r" : "\n";
}

// The lines of in, split by the rules above, each with term after it (the
// file's line end when term is empty).
std::string expected_output(const std::string& in, const char* lterm) {
    int kind = expected_line_end(in);
    std::string term = lterm[0] ? lterm : line_end_text(kind);
    std::string out;
    for (const std::string& l : expected_lines(in, kind)) out += l + term;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    fuzz_prepare_process();
    uint8_t ctl = data[0];
    std::string bytes;
    if (ctl & 0x80) {
        size_t tail = size - 1 < 64 ? size - 1 : 64;
        bytes.assign((size_t)FIO_BLOCK - tail + (ctl >> 4 & 7), 'x');
    }
    bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (!fuzz_write_file("in", bytes)) return 0;
    unlink("out");
    if (ctl & 8) fuzz_write_file("out", "old text\n");

    FuzzEditor fe;
    const char* lterm = lterms[ctl & 7];
    Buffer* bp = ed->cur_buffer;
    int s = file_read_into(bp, "in", false);
    if (s != TRUE) abort();
    std::snprintf(ed->set.lterm, sizeof ed->set.lterm, "%s", lterm);
    if (file_write("out", "w") != TRUE) abort();
    std::string got;
    if (!fuzz_read_file("out", got)) abort();
    std::string want = expected_output(bytes, lterm);
    if (got != want) {
        std::fprintf(stderr, "written back %zu bytes, expected %zu\n", got.size(), want.size());
        abort();
    }
    if (!lterm[0]) {
        // the round trip itself: the same bytes, a line end at most added
        std::string end = line_end_text(expected_line_end(bytes));
        bool ended = bytes.size() >= end.size() &&
                     bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
        if (got != (ended || bytes.empty() ? bytes : bytes + end)) {
            std::fprintf(stderr, "the round trip changed the bytes\n");
            abort();
        }
    }
    return 0;
}
