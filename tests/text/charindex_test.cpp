// The character index gives the places a walk over every line gives, after
// a file is read and through every kind of change.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "commands/modes.h"
#include "core/commands.h"
#include "files/fileio.h"
#include "support/harness.h"
#include "text/buffer.h"
#include "text/charindex.h"
#include "text/line.h"

namespace {

LinePlace walked(const Buffer* bp, const TextLine* lp) {
    LinePlace r{0, 0, 0, 0};
    bool seen = false;
    for (const TextLine* p = bp->header->succ(); p != bp->header; p = p->succ()) {
        if (p == lp) seen = true;
        if (!seen) {
            ++r.line;
            r.chars_before += p->used_len + 1;
        }
        ++r.lines;
        r.chars += p->used_len + 1;
    }
    return r;
}

void expect_same(const Buffer* bp, const TextLine* lp, const std::string& what) {
    LinePlace a = line_place(bp, lp), b = walked(bp, lp);
    EXPECT_EQ(a.line, b.line) << what;
    EXPECT_EQ(a.chars_before, b.chars_before) << what;
    EXPECT_EQ(a.lines, b.lines) << what;
    EXPECT_EQ(a.chars, b.chars) << what;
}

// The current buffer read from a file holding text, so that the reader
// makes the index; false when that could not be done.
bool read_text(const std::string& text) {
    char path[] = "/tmp/ormle-charindex-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return false;
    bool written = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    bool read = written && file_read_into(ed->cur_buffer, path, false) == TRUE;
    unlink(path);
    return read;
}

TEST(CharIndex, MatchesAWalkAfterReadingAndEveryChange) {
    std::string text;
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i) text += std::string(rng() % 40, 'a' + i % 26) + "\n";
    TestEditor t(24, 80);
    Buffer* bp = ed->cur_buffer;
    ASSERT_TRUE(read_text(text));
    ed->set.undoflag = FALSE;
    Window* wp = ed->cur_window;
    auto dot_to = [&](int n) {
        TextLine* lp = bp->header->succ();
        for (int i = 0; i < n && lp != bp->header; ++i) lp = lp->succ();
        wp->dot_line = lp;
        wp->dot_off = 0;
    };
    // the reader made the index: no walk is needed for these
    uint64_t made = ed->charindex.built_at;
    ASSERT_EQ(ed->charindex.buffer, bp);
    for (int n : {0, 1, 1023, 1024, 1025, 2500, 4999, 5000}) {
        dot_to(n);
        expect_same(bp, wp->dot_line, "after reading, line " + std::to_string(n));
    }
    EXPECT_EQ(ed->charindex.built_at, made);

    // changes inside lines keep the index: typing, deleting within a line,
    // a line growing past its room (it moves), a line broken in two, two
    // lines joined, on indexed lines too
    ed->set.undoflag = FALSE;
    for (int round = 0; round < 400; ++round) {
        int n = round % 3 == 0 ? 1024 * (int)(rng() % 5) - (int)(rng() % 2) : (int)(rng() % 5000);
        if (n < 0) n = 0;
        dot_to(n);
        wp->dot_off = wp->dot_line->used_len / 2;
        int what = (int)(rng() % 5);
        if (what == 0 && wp->dot_line->used_len > 2)
            line_delete(1 + (long)(rng() % 2), false);
        else if (what == 1 && n > 0)
            line_split();  // a line broken in two, below the first line
        else if (what == 2 && wp->dot_line->succ() != bp->header)
            line_join();   // on an indexed line too: its block joins the one before
        else if (what == 3 && wp->dot_line->succ() != bp->header) {
            wp->dot_off = wp->dot_line->used_len;
            line_delete(1, false);  // the line end deleted
        }
        else
            line_insert(1 + (int)(rng() % 40), 'y');
        if (round % 7 == 0) {
            dot_to((int)(rng() % 5001));
            expect_same(bp, wp->dot_line, "typing, round " + std::to_string(round));
            EXPECT_EQ(ed->charindex.built_at, made) << "kept, round " << round;
        }
    }
    // many lines changed between two look-ups: the index is made anew
    for (int i = 0; i < 100; ++i) {
        dot_to(i * 37);
        line_insert(1, 'z');
    }
    dot_to(4321);
    expect_same(bp, wp->dot_line, "after a hundred changed lines");
    EXPECT_NE(ed->charindex.built_at, made);
    for (int round = 0; round < 300; ++round) {
        dot_to((int)(rng() % 5200));
        switch (rng() % 6) {
        case 0: line_insert(1 + (int)(rng() % 5), 'x'); break;
        case 1: line_split(); break;
        case 2: line_delete((long)(rng() % 60), false); break;
        case 3: line_delete(-(long)(rng() % 10), false); break;
        case 4: line_join(); break;
        case 5: line_insert_str("two\rlines"); break;
        }
        dot_to((int)(rng() % 5200));
        expect_same(bp, wp->dot_line, "round " + std::to_string(round));
        // a second query, from the index made by the first
        dot_to((int)(rng() % 5200));
        expect_same(bp, wp->dot_line, "again, round " + std::to_string(round));
    }
    // narrowing and widening, and another buffer made and freed
    dot_to(100);
    wp->mark_line[0] = wp->dot_line;
    wp->mark_off[0] = 0;
    dot_to(300);
    ASSERT_EQ(cmd(narrow_to_region, FALSE, 1), TRUE);
    expect_same(bp, bp->header->succ()->succ(), "narrowed");
    ASSERT_EQ(cmd(widen_from_region, FALSE, 1), TRUE);
    expect_same(bp, bp->header->pred(), "widened");
    Buffer* other = buffer_find("other", true, 0);
    line_append(other, "one");
    expect_same(other, other->header->succ(), "other buffer");
    expect_same(bp, bp->header, "the end");
}

}  // namespace

// Whole lines deleted one after another (each emptied, then its end
// deleted, so the next line takes its place): on the first line of a block
// of the index, on a block's only line, and on lines inside blocks. The
// index holds throughout and agrees with a walk.
TEST(CharIndex, WholeLinesDeletedKeepTheIndex) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += std::string(i % 7, 'a' + i % 26) + "\n";
    TestEditor t(24, 80);
    Buffer* bp = ed->cur_buffer;
    ASSERT_TRUE(read_text(text));
    Window* wp = ed->cur_window;
    uint64_t made = ed->charindex.built_at;
    auto nth = [&](int n) {
        TextLine* lp = bp->header->succ();
        for (int i = 0; i < n && lp != bp->header; ++i) lp = lp->succ();
        return lp;
    };
    // line 1024 starts the second block: deleting it 1030 times takes the
    // whole block (its last line went as the only one) and starts on the next
    for (int round = 0; round < 1100; ++round) {
        int n = round < 1030 ? 1024 : round % 2 ? 1500 : 1;
        wp->dot_line = nth(n);
        wp->dot_off = 0;
        TextLine* next = wp->dot_line->succ();
        ASSERT_EQ(line_delete(wp->dot_line->used_len + 1, false), TRUE);
        ASSERT_EQ(wp->dot_line, next) << "the next line stays as it was, round " << round;
        std::string what = "round " + std::to_string(round);
        for (int k : {0, n - 1, n, n + 1, 2047, 2048})
            if (k >= 0) expect_same(bp, nth(k), what + ", line " + std::to_string(k));
    }
    EXPECT_EQ(ed->charindex.built_at, made);
    expect_same(bp, bp->header, "the end");
}
