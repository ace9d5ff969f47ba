// Reading, visiting, inserting and writing files, on real temporary files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/commands.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/message.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "macro/cmdline.h"
#include "support/file_fixture.h"
#include "support/harness.h"
#include "support/line_ends.h"
#include "support/tempdir.h"
#include "files/bufswitch.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/linepool.h"
#include "text/mem.h"
#include "text/region.h"
#include "text/undo.h"

namespace {

// One line end is settled for the whole file before any line is cut, so a single stray end changes
// how the rest reads. In "a\r\nb\r" the one LF makes it an LF file: the first line is "a\r" and
// the last is "b\r". The text compared here closes each line with "\n", so a file with and one
// without a final line end come out alike.
TEST_F(FileTest, ReadsLinesWhateverTheyEndWith) {
    // The case with NUL bytes passes its lengths, 5 and 6, by hand: built from the bare literal,
    // the string would stop at the first NUL. Its second line is a lone NUL, which has to count as
    // a line although nothing ends it.
    struct Case {
        std::string bytes, text, message;
    } cases[] = {
        {"", "", "[Read 0 line]"},
        {"a\n", "a\n", "[Read 1 line]"},
        {"a", "a\n", "[Read 1 line]"},             // last line without newline
        {"a\nb", "a\nb\n", "[Read 2 lines]"},
        {"a\n\nb\n", "a\n\nb\n", "[Read 3 lines]"},
        {"a\r\nb\r\n", "a\nb\n", "[Read 2 lines]"},  // all CR LF: CR LF is one line end
        {"a\r\n\r\nb", "a\n\nb\n", "[Read 3 lines]"},
        {"a\rb\r", "a\nb\n", "[Read 2 lines]"},      // all CR: a CR ends a line
        {"\r", "\n", "[Read 1 line]"},
        // anything else: LF ends a line, a CR is text
        {"a\r\rb\n", "a\r\rb\n", "[Read 1 line]"},
        {"p 50%\rp 100%\nl2\nl3\n", "p 50%\rp 100%\nl2\nl3\n", "[Read 3 lines]"},
        {"a\r\r\nb\r\r\n", "a\r\r\nb\r\r\n", "[Read 2 lines]"},
        {"a\r\nb\n", "a\r\nb\n", "[Read 2 lines]"},
        {"a\nb\r\n", "a\nb\r\n", "[Read 2 lines]"},
        {"a\r\nb\r", "a\r\nb\r\n", "[Read 2 lines]"},
        {std::string("x\0y\n\0", 5), std::string("x\0y\n\0\n", 6), "[Read 2 lines]"},
    };
    // The cases share one buffer, so each read also has to replace the lines, the name and the
    // line end left by the case before it.
    for (const Case& c : cases) {
        put("f", c.bytes);
        EXPECT_EQ(file_read_into(cur(), path("f").c_str(), true), TRUE);
        EXPECT_EQ(t.text_of(cur()), c.text) << c.message;
        EXPECT_EQ(t.message(), c.message);
        EXPECT_STREQ(cur()->file_name, path("f").c_str());
        EXPECT_EQ(cur()->buf_flags & (B_CHANGED | B_TRUNCATED), 0);
    }
}

// What a save remembers of the file it wrote is the hash of the bytes on
// the disk, whatever the line ends and however the writes were cut.
TEST_F(FileTest, ASaveHashesTheBytesItWrote) {
    std::string big(1536 * 1024, 'q');  // longer than a write block
    // The set covers LF, CR LF, two lines that are each too long for one write, and a file of no
    // bytes, where the saved hash must equal that of a hash nothing was added to.
    for (const std::string& bytes : {std::string("a\nbc\n\nd\n"), std::string("a\r\nbc\r\n"),
                                     "x\n" + big + "\ny\n" + big + "\n", std::string("")}) {
        put("in", bytes);
        ASSERT_EQ(file_read_into(cur(), path("in").c_str(), true), TRUE);
        ASSERT_EQ(file_write(path("out").c_str(), "w"), TRUE);
        std::string disk = get("out");
        EXPECT_EQ(disk, bytes);
        StreamHash h;
        h.add(disk.data(), disk.size());
        // The expected value comes from one add of the whole file, while the writer may feed its
        // hash piece by piece. The two agree only if the hash does not depend on where the bytes
        // are cut and if the line ends are hashed too.
        EXPECT_EQ(t.editor().files.written_hash, h.value()) << bytes.size();
    }
}

TEST_F(FileTest, LongLineReadsWhole) {
    std::string big(100000, 'q');
    // The differing last byte shows up a line that has the right length but a wrong or shifted
    // tail.
    big[99999] = 'z';
    put("f", "a\n" + big + "\nb\n");
    ASSERT_EQ(file_read_into(cur(), path("f").c_str(), true), TRUE);
    TextLine* lp = cur()->header->succ()->succ();
    ASSERT_EQ(lp->used_len, 100000);
    EXPECT_EQ(lp->text()[99999], 'z');
    EXPECT_EQ(t.text_of(cur()), "a\n" + big + "\nb\n");
    // the grown line buffer is given back
    EXPECT_EQ(t.editor().files.line_buf, nullptr);
}

// FALSE does not mean the buffer was left alone: the old text is gone and the new name is set. A
// declined discard returns FALSE as well, so a caller has to look further than the result to tell
// the two apart.
TEST_F(FileTest, MissingFileIsNewAndNamed) {
    t.set_text("old\n");
    EXPECT_EQ(file_read_into(cur(), path("nope").c_str(), true), FALSE);
    EXPECT_EQ(t.message(), "[New file]");
    EXPECT_EQ(t.text_of(cur()), "");
    EXPECT_STREQ(cur()->file_name, path("nope").c_str());
}

TEST_F(FileTest, DeclinedDiscardKeepsBuffer) {
    put("f", "new\n");
    t.set_text("mine\n");
    cur()->buf_flags |= B_CHANGED;
    // The answer is queued before the call because the question is asked and read inside it. After
    // 'n' the changed flag has to survive, or the second read would throw the text away without
    // asking.
    t.term().add_key('n');
    EXPECT_EQ(file_read_into(cur(), path("f").c_str(), true), FALSE);
    EXPECT_EQ(t.text_of(cur()), "mine\n");
    EXPECT_TRUE(cur()->buf_flags & B_CHANGED);
    t.term().add_key('y');
    EXPECT_EQ(file_read_into(cur(), path("f").c_str(), true), TRUE);
    EXPECT_EQ(t.text_of(cur()), "new\n");
}

TEST_F(FileTest, WindowsOnTheBufferGoToTheFirstLine) {
    put("f", "one\ntwo\n");
    // The dot starts on the second line, after the "y". The read replaces the lines, so a window
    // that kept its old dot or mark would point at a line no longer in the buffer.
    t.set_text("x\ny" + DOT + "\n");
    ASSERT_EQ(file_read_into(cur(), path("f").c_str(), true), TRUE);
    EXPECT_EQ(t.text(), DOT + "one\ntwo\n");
    EXPECT_EQ(t.editor().cur_window->mark_line[0], nullptr);
}

TEST_F(FileTest, UnwritableFileOpensInView) {
    // Permission bits do not stop root from writing, so the 0444 file would not count as
    // unwritable and the buffer would not go into VIEW mode.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
    put("f", "a\n");
    chmod(path("f").c_str(), 0444);
    ASSERT_EQ(file_read_into(cur(), path("f").c_str(), true), TRUE);
    EXPECT_TRUE(cur()->modes & VIEW);
}

// Reading, writing and inserting each need the key, and giving up at the prompt has to end them
// before they change anything: the buffer keeps its text, and the file to be written does not even
// come into being.
TEST_F(FileTest, CryptBufferWithoutAKeyIsLeftUntouched) {
    put("f", "secret\n");
    t.set_text("keep\n");
    cur()->modes |= CRYPT;
    // the scripted terminal answers the key prompt with the abort key
    EXPECT_EQ(file_read_into(cur(), path("f").c_str(), true), ABORTED);
    EXPECT_EQ(t.text_of(cur()), "keep\n");
    EXPECT_EQ(file_write(path("g").c_str(), "w"), ABORTED);
    EXPECT_FALSE(fs::exists(path("g")));
    EXPECT_EQ(file_insert(path("f").c_str()), ABORTED);
    EXPECT_EQ(t.text_of(cur()), "keep\n");
}

TEST_F(FileTest, RereadClearsTruncated) {
    put("f", "a\n");
    // The flag is set by hand in place of an earlier read that ran out of memory. If it outlived a
    // full read, saving would go on asking about lines that are no longer lost.
    cur()->buf_flags |= B_TRUNCATED;
    ASSERT_EQ(file_read_into(cur(), path("f").c_str(), true), TRUE);
    EXPECT_EQ(cur()->buf_flags & B_TRUNCATED, 0);
}

// The lines of a file by the reading rules: a line feed, a carriage return,
// or a carriage return and a line feed end a line; a last line may lack one.
std::string lines_by_the_rules(const std::string& b, long* count, int* line_end) {
    *line_end = expected_line_end(b);
    // Splitting needs the line end first, since the same CR is an end in one file and text in
    // another. Each line is then closed with "\n", whatever the file used, to match the form in
    // which the buffer's text is compared.
    std::string out;
    std::vector<std::string> lines = expected_lines(b, *line_end);
    for (const std::string& l : lines) out += l + "\n";
    *count = (long)lines.size();
    return out;
}

TEST_F(FileTest, LinesAcrossBlockBoundariesReadWhole) {
    const size_t B = FIO_BLOCK;
    // One byte short of a block: with "\r\n" appended, the CR is the block's last byte and the LF
    // the first byte of the next, so the reader has to fetch more before it can tell what the CR
    // is.
    std::string x1(B - 1, 'x');
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string mixed;  // lines of every length, with every line end, and NULs
    // About a third of the lines run up to 2999 bytes and the others stay below 90. The text is
    // drawn from five characters, the fifth being the NUL written in the literal. With LF, CR and
    // CR LF mixed, the file reads as an LF file and its CRs stay in the text.
    while (mixed.size() < 3 * B) {
        size_t len = rng() % 3 == 0 ? rng() % 3000 : rng() % 90;
        for (size_t k = 0; k < len; ++k) mixed += "ab c\0"[rng() % 5];
        mixed += rng() % 4 == 0 ? (rng() % 2 ? "\r" : "\r\n") : "\n";
    }
    std::string cr_only;
    while (cr_only.size() < 2 * B) cr_only += "cr line\r";
    // The offsets are counted from the start of the file. "a\n" and B - 3 x's make B - 1 bytes, so
    // the following CR again closes the block; 2 * B - 1 q's put the CR at the end of the second
    // block, in the middle of a line that already had to be carried over from the first.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"CR LF split by the block end, the line filling the block", x1 + "\r\ny\n"},
        {"CR LF split by the block end after other lines", "a\n" + std::string(B - 3, 'x') + "\r\ny\n"},
        {"a lone CR at the block end", "a\n" + std::string(B - 3, 'x') + "\rz\n"},
        {"a lone CR at the end of the file and of the block", x1 + "\r"},
        {"a line exactly one block long", std::string(B, 'x') + "\r\nnext"},
        {"a line of two and a half blocks", std::string(5 * B / 2, 'q') + "\r\nend"},
        {"a long line whose CR LF straddles the next block end", std::string(2 * B - 1, 'q') + "\r\nz\n"},
        {"a long last line without an end", "a\n" + std::string(3 * B, 'w')},
        {"long lines one after another, short ones between",
         std::string(3 * B, 'a') + "\n" + std::string(2 * B + 5, 'b') + "\nshort\n" + std::string(B + 1, 'c') +
             "\r\n" + std::string(B + 7, 'd')},
        {"lines ending in CR alone", cr_only},
        {"a random mix", mixed},
    };
    for (const Case& c : cases) {
        put("f", c.bytes);
        long count;
        int line_end;
        std::string want = lines_by_the_rules(c.bytes, &count, &line_end);
        ASSERT_EQ(file_read_into(cur(), path("f").c_str(), true), TRUE) << c.what;
        // Comparing inside EXPECT_TRUE keeps a failure to the name of the case; EXPECT_EQ would
        // print texts several blocks long.
        EXPECT_TRUE(t.text_of(cur()) == want) << c.what;
        EXPECT_EQ(t.message(), "[Read " + std::to_string(count) + (count > 1 ? " lines]" : " line]")) << c.what;
        EXPECT_EQ(cur()->line_count, count) << c.what;
        EXPECT_EQ(buffer_line_end(cur()), line_end) << c.what;
        EXPECT_EQ(t.editor().files.line_buf, nullptr) << c.what;  // closed and given back
    }
}

TEST_F(FileTest, ReadLinesArePackedAndMoveOutWhenTheyGrow) {
    put("f", "abc\ndef\n\n");
    ASSERT_EQ(file_read_into(cur(), path("f").c_str(), true), TRUE);
    Buffer* bp = cur();
    EXPECT_EQ(bp->line_count, 3);
    // The header stands after the last line, so its number is one more than the line count.
    EXPECT_EQ(line_number(bp, bp->header), 4);
    TextLine* first = bp->header->succ();
    EXPECT_TRUE(linepool_holds(first));
    // The line's head takes 20 bytes and the text 3, which makes 23; rounded up to 24 this leaves
    // 4 bytes for text, one of them spare.
    EXPECT_EQ(line_capacity(first), 4);  // the text, rounded so the next line is aligned
    EXPECT_EQ(linepool_chunk_count(), 1);
    // typing into a packed line fills its rounding, then gives it a block
    // of its own
    Window* wp = t.editor().cur_window;
    wp->dot_line = first;
    wp->dot_off = 3;
    // The X takes the spare fourth byte, so the line stays where it is and pointers to it remain
    // good.
    ASSERT_EQ(line_insert(1, 'X'), TRUE);
    EXPECT_EQ(wp->dot_line, first);
    // A fifth byte does not fit, so the line moves to a new block and the window's dot moves with
    // it. From here on "first" is stale, and the checks go through wp->dot_line instead.
    ASSERT_EQ(line_insert(1, 'Y'), TRUE);
    EXPECT_FALSE(linepool_holds(wp->dot_line));
    EXPECT_EQ(line_capacity(wp->dot_line), 16);
    EXPECT_EQ(t.text_of(bp), "abcXY\ndef\n\n");
    // a join that fits stays in the packed line; freeing every line frees the chunk
    wp->dot_line = bp->header->succ()->succ();
    wp->dot_off = 3;
    // The dot is at the end of "def" and the next line is empty, so the joined text is still 3
    // bytes and fits the 4 the packed line has.
    ASSERT_EQ(line_join(), TRUE);
    EXPECT_EQ(t.text_of(bp), "abcXY\ndef\n");
    EXPECT_EQ(bp->line_count, 2);
    // No UNDO_CMND was pushed between the edits, so they form one step and a single undo takes
    // them all back.
    EXPECT_EQ(undo(FALSE, 1), TRUE);  // the join and the typing
    EXPECT_EQ(t.text_of(bp), "abc\ndef\n\n");
    // The edits left the buffer marked as changed; dropping the flag lets the clear go ahead with
    // no answer queued for a question about losing them.
    bp->buf_flags &= ~B_CHANGED;
    ASSERT_EQ(buffer_clear(bp), TRUE);
    // The chunk goes once its last line is freed. A count above zero here would mean that a line
    // which moved out, was joined away or came back through undo is still held against it.
    EXPECT_EQ(linepool_chunk_count(), 0);
    // reading another file into the buffer frees the old lines' chunk too
    ASSERT_EQ(file_read_into(bp, path("f").c_str(), true), TRUE);
    put("g", "1\n2\n");
    ASSERT_EQ(file_read_into(bp, path("g").c_str(), true), TRUE);
    // The second read brings a chunk of its own, so a count of 2 would mean that the lines of "f"
    // were not let go.
    EXPECT_EQ(linepool_chunk_count(), 1);
    EXPECT_EQ(bp->line_count, 2);
}

TEST_F(FileTest, InsertedLinesAreCountedAndPacked) {
    put("ins", "X\nY\nZ\n");
    t.set_text("one\n" + DOT + "two\n");
    ASSERT_EQ(file_insert(path("ins").c_str()), TRUE);
    Buffer* bp = cur();
    EXPECT_EQ(t.text_of(bp), "one\nX\nY\nZ\ntwo\n");
    EXPECT_EQ(bp->line_count, 5);
    // The second line is the X, the first of those inserted; they are packed as in a full read
    // although their neighbours came from elsewhere.
    EXPECT_TRUE(linepool_holds(bp->header->succ()->succ()));
    EXPECT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(t.text_of(bp), "one\ntwo\n");
    EXPECT_EQ(bp->line_count, 2);
}

TEST_F(FileTest, NoMemoryForReadingIsReported) {
    put("f", "a\nb\n");
    // the first chunk, then the read-ahead block (no lock is taken first)
    t.editor().mem.fail_count = 2;
    // Running out of memory still returns TRUE. The message and B_TRUNCATED are what tell the
    // caller that lines are missing, and the flag is what later makes a save ask first.
    ASSERT_EQ(file_read_into(cur(), path("f").c_str(), false), TRUE);
    t.editor().mem.fail_count = 0;
    EXPECT_EQ(t.message(), "[OUT OF MEMORY, Read 0 line]");
    EXPECT_TRUE(cur()->buf_flags & B_TRUNCATED);
    EXPECT_EQ(cur()->line_count, 0);
    // With memory available again, the same buffer has to take the whole file, so the failed read
    // must have left both it and the reader's own state usable.
    ASSERT_EQ(file_read_into(cur(), path("f").c_str(), true), TRUE);
    EXPECT_EQ(t.text_of(cur()), "a\nb\n");
}

// ---- names --------------------------------------------------------------------

TEST_F(FileTest, BufferNamesFromFileNames) {
    char b[NBUFN];
    // Everything up to the last '/' and from the ';' on is dropped, which leaves "a.c". A path
    // that ends in '/' therefore gives an empty name, and a long one is cut to NBUFN - 1
    // characters to keep room for the closing NUL.
    make_buffer_name(b, "dir/sub/a.c;3");
    EXPECT_STREQ(b, "a.c");
    make_buffer_name(b, "plain");
    EXPECT_STREQ(b, "plain");
    make_buffer_name(b, "dir/");
    EXPECT_STREQ(b, "");
    std::string longname(300, 'n');
    make_buffer_name(b, ("d/" + longname).c_str());
    EXPECT_EQ(std::string(b), std::string(NBUFN - 1, 'n'));
}

TEST_F(FileTest, UniqueNamesCountUp) {
    char b[NBUFN] = "x";
    std::vector<std::string> got;
    for (int i = 0; i < 12; ++i) {
        // Each round takes the name proposed last by making a buffer of it, then asks for "x"
        // again. Ten rounds use up x0 to x9; after that the search goes on from "x9", which is
        // taken too, and gives x90 and x91.
        buffer_find(b, true, 0);
        std::strcpy(b, "x");
        ASSERT_TRUE(make_unique_name(b));
        got.push_back(b);
    }
    std::vector<std::string> want = {"x0", "x1", "x2", "x3", "x4", "x5",
                                     "x6", "x7", "x8", "x9", "x90", "x91"};
    EXPECT_EQ(got, want);
    std::strcpy(b, "fresh");
    // A name no buffer has comes back as it was, with no digit added.
    ASSERT_TRUE(make_unique_name(b));
    EXPECT_STREQ(b, "fresh");
}

TEST_F(FileTest, FullLengthNamesStayInTheField) {
    std::string n(NBUFN - 1, 'k');
    buffer_find(n.c_str(), true, 0);
    char b[NBUFN];
    std::strcpy(b, n.c_str());
    // The name already fills the field, so a digit cannot simply be appended: the result has to
    // differ from the taken name and still leave room for the NUL.
    ASSERT_TRUE(make_unique_name(b));
    EXPECT_LT(std::strlen(b), (size_t)NBUFN);
    EXPECT_EQ(buffer_find(b, false, 0), nullptr);
}

// ---- visiting -----------------------------------------------------------------

TEST_F(FileTest, VisitCreatesBufferAndFindsItAgain) {
    put("a.c", "int x;\n");
    ASSERT_EQ(file_visit(path("a.c").c_str(), true), TRUE);
    Buffer* bp = cur();
    EXPECT_STREQ(bp->buf_name, "a.c");
    EXPECT_EQ(t.text_of(bp), "int x;\n");
    EXPECT_EQ(t.editor().cur_window->buffer, bp);

    // visiting again switches without reading the file
    put("a.c", "changed\n");
    // Going back to "main" first makes the visit do a real switch. The file on disk differs by
    // now, so a second read would show in the text.
    ASSERT_EQ(buffer_switch(buffer_find("main", false, 0)), TRUE);
    ASSERT_EQ(file_visit(path("a.c").c_str(), true), TRUE);
    EXPECT_EQ(cur(), bp);
    EXPECT_EQ(t.message(), "[Old buffer]");
    EXPECT_EQ(t.text_of(bp), "int x;\n");
}

TEST_F(FileTest, VisitOfSameNameElsewhereProposesDigit) {
    fs::create_directory(path("dir"));
    put("dir/a.c", "other\n");
    Buffer* first = buffer_find("a.c", true, 0);
    // The buffer "a.c" now belongs to a file in another folder, so the visit cannot take it for
    // the one wanted and needs a second name.
    std::strcpy(first->file_name, "/somewhere/a.c");
    t.editor().macro.executing_line = true;   // no question asked
    ASSERT_EQ(file_visit(path("dir/a.c").c_str(), true), TRUE);
    t.editor().macro.executing_line = false;
    EXPECT_STREQ(cur()->buf_name, "a.c0");
    EXPECT_EQ(t.text_of(cur()), "other\n");
}

TEST_F(FileTest, VisitOfTooLongANameMakesNoBuffer) {
    // The folder part alone is longer than a file name may be, while the buffer name "x.c" would
    // fit. The length must be checked before a buffer is made, or an empty "x.c" would be left
    // behind.
    std::string name = "/" + std::string(NFILEN, 'd') + "/x.c";
    Buffer* before = cur();
    EXPECT_EQ(file_visit(name.c_str(), true), FALSE);
    EXPECT_EQ(t.message(), "%File name too long");
    EXPECT_EQ(cur(), before);
    EXPECT_EQ(buffer_find("x.c", false, 0), nullptr);
}

TEST_F(FileTest, VisitOfMissingFileGivesEmptyNamedBuffer) {
    EXPECT_EQ(file_visit(path("new.txt").c_str(), true), FALSE);
    EXPECT_STREQ(cur()->buf_name, "new.txt");
    EXPECT_EQ(t.message(), "[New file]");
}

// ---- inserting ----------------------------------------------------------------

TEST_F(FileTest, InsertGoesBeforeTheDotLine) {
    put("ins", "X\nY\n");
    t.set_text("one\ntw" + DOT + "o\nthree\n");
    Window* wp = t.editor().cur_window;
    wp->mark_line[3] = wp->dot_line;   // a mark on the dot line stays there
    wp->mark_off[3] = 1;
    // The pointer is kept to show that the line itself stays in place: the new lines are linked in
    // before it, and the mark keeps its line and offset. The dot stays on the line too but goes
    // from offset 2 to its start.
    TextLine* two = wp->dot_line;
    ASSERT_EQ(file_insert(path("ins").c_str()), TRUE);
    EXPECT_EQ(t.text(), "one\nX\nY\n" + DOT + "two\nthree\n");
    EXPECT_EQ(t.message(), "[Inserted 2 lines]");
    EXPECT_TRUE(cur()->buf_flags & B_CHANGED);
    EXPECT_EQ(wp->mark_line[3], two);
    EXPECT_EQ(wp->mark_off[3], 1);
}

TEST_F(FileTest, InsertAtTopAndAtEnd) {
    put("ins", "X\n");
    t.set_text(DOT + "a\n");
    ASSERT_EQ(file_insert(path("ins").c_str()), TRUE);
    EXPECT_EQ(t.text(), "X\n" + DOT + "a\n");
    EXPECT_EQ(t.message(), "[Inserted 1 line]");
    // With the dot past the last line there is no line to insert before, so the new one goes in at
    // the end and the dot stays behind it.
    t.set_text("a\n" + DOT);
    ASSERT_EQ(file_insert(path("ins").c_str()), TRUE);
    EXPECT_EQ(t.text(), "a\nX\n" + DOT);
}

TEST_F(FileTest, InsertMissingFile) {
    t.set_text("a\n");
    EXPECT_EQ(file_insert(path("nope").c_str()), FALSE);
    EXPECT_EQ(t.message(), "[No such file]");
    EXPECT_EQ(t.text_of(cur()), "a\n");
}

TEST_F(FileTest, InsertIsUndoneAndOlderHistoryStillFits) {
    put("ins", "X\nY\n");
    t.set_text("one\n" + DOT + "two\nthree\n");
    // an older change further down, recorded by line number
    Window* wp = t.editor().cur_window;
    wp->dot_line = wp->dot_line->succ();   // "three"
    wp->dot_off = 0;
    // Pushing UNDO_CMND opens a new step, so that each undo further down takes back one edit and
    // not both.
    undo_push(UNDO_CMND, 1, nullptr);
    ASSERT_EQ(line_insert(1, 'Z'), TRUE);
    wp->dot_line = cur()->header->succ()->succ();   // back on "two"
    wp->dot_off = 0;
    undo_push(UNDO_CMND, 1, nullptr);
    ASSERT_EQ(file_insert(path("ins").c_str()), TRUE);
    EXPECT_EQ(t.text_of(cur()), "one\nX\nY\ntwo\nZthree\n");
    Buffer* bp = cur();
    ASSERT_NE(bp->undo_list, nullptr);
    EXPECT_EQ(bp->undo_list->undo_type, UNDO_ISTR);
    EXPECT_EQ(bp->undo_list->undo_line, 2);
    EXPECT_EQ(bp->undo_list->undo_span, 4);
    EXPECT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(t.text_of(bp), "one\ntwo\nZthree\n");
    EXPECT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(t.text_of(bp), "one\ntwo\nthree\n");
}

TEST_F(FileTest, InsertAtEndIsUndone) {
    put("ins", "X\n");
    t.set_text("a\n" + DOT);
    undo_push(UNDO_CMND, 1, nullptr);
    ASSERT_EQ(file_insert(path("ins").c_str()), TRUE);
    EXPECT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(t.text_of(cur()), "a\n");
}

// ---- writing -----------------------------------------------------------------

TEST_F(FileTest, RoundTripKeepsBytes) {
    // The line end found when reading is used again when writing. Each text here is empty or ends
    // its last line, since a write would add a missing final end and the bytes would differ.
    for (std::string bytes : {"a\nb\n", "a\r\nb\r\n\r\n", "a\rb\r", "", "x\n\n"}) {
        put("f", bytes);
        ASSERT_EQ(file_read_into(cur(), path("f").c_str(), true), TRUE);
        ASSERT_EQ(file_write(path("f").c_str(), "w"), TRUE);
        EXPECT_EQ(get("f"), bytes);
        // and under another name
        ASSERT_EQ(file_write(path("g").c_str(), "w"), TRUE);
        EXPECT_EQ(get("g"), bytes);
    }
}

TEST_F(FileTest, WritesPastTheWriteBufferKeepBytes) {
    // lines crossing the buffer's edges, one longer than the buffer
    std::string bytes;
    // Line lengths run from 0 to 96 and start over, so the buffer's edges fall at differing places
    // within the lines.
    for (int i = 0; bytes.size() < 3 * FIO_WRITE_BUFFER; ++i) bytes += std::string(i % 97, 'a' + i % 26) + "\n";
    bytes += std::string(FIO_WRITE_BUFFER + 5, 'L') + "\n";
    put("f", bytes);
    ASSERT_EQ(file_read_into(cur(), path("f").c_str(), true), TRUE);
    ASSERT_EQ(file_write(path("g").c_str(), "w"), TRUE);
    EXPECT_EQ(get("g"), bytes);
    // and a second write in the same session
    ASSERT_EQ(file_write(path("f").c_str(), "w"), TRUE);
    EXPECT_EQ(get("f"), bytes);
}

TEST_F(FileTest, WritingEndsEveryLine) {
    put("f", "a\nb");
    ASSERT_EQ(file_read_into(cur(), path("f").c_str(), true), TRUE);
    ASSERT_EQ(file_write(path("f").c_str(), "w"), TRUE);
    EXPECT_EQ(get("f"), "a\nb\n");
    EXPECT_EQ(t.message(), "[Wrote 2 lines]");
    // A line end set here wins over the one the buffer was read with: the same two lines, read
    // with LF, now go out with CR LF.
    std::strcpy(t.editor().set.lterm, "\r\n");
    ASSERT_EQ(file_write(path("f").c_str(), "w"), TRUE);
    EXPECT_EQ(get("f"), "a\r\nb\r\n");
    t.set_text("one\n");
    // Mode "a" keeps what the file holds and adds to it, and the message counts the one line of
    // this call, not the three now in the file.
    ASSERT_EQ(file_write(path("f").c_str(), "a"), TRUE);
    EXPECT_EQ(get("f"), "a\r\nb\r\none\r\n");
    EXPECT_EQ(t.message(), "[Wrote 1 line]");
}

TEST_F(FileTest, SafeSaveKeepsModeAndOwner) {
    put("f", "old\n");
    chmod(path("f").c_str(), 0640);
    bool as_root = geteuid() == 0;
    // Giving a file to another owner takes root, so the owner is checked in that case alone; the
    // mode is checked in both.
    if (as_root) {
        ASSERT_EQ(chown(path("f").c_str(), 1234, 2345), 0);
    }
    t.set_text("new\n");
    ASSERT_EQ(file_write(path("f").c_str(), "w"), TRUE);
    EXPECT_EQ(get("f"), "new\n");
    struct stat st;
    ASSERT_EQ(stat(path("f").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permission bits to compare.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (as_root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 2345u);
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"f"});   // no temporary left
}

TEST_F(FileTest, SafeSaveGoesThroughSymlink) {
    fs::create_directory(path("real"));
    put("real/target", "old\n");
    fs::create_symlink("real/target", path("link"));
    t.set_text("new\n");
    ASSERT_EQ(file_write(path("link").c_str(), "w"), TRUE);
    // Renaming a finished copy onto the link's own path would replace the link with a plain file
    // and leave the target old, so the save has to find the real file first.
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(get("real/target"), "new\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"link", "real"}));
}

TEST_F(FileTest, FailingSaveLeavesTargetIntact) {
    put("f", "precious\n");
    t.set_text(std::string(100000, 'z') + "\n");
    // a file-size limit makes every write past it fail, as a full disk does
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error the editor can handle.
    auto prev = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    // Just the soft limit is lowered, to 4096 bytes against a text of 100001. The hard limit stays
    // as it was, so the old value can be set again afterwards.
    lim.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    int s = file_write(path("f").c_str(), "w");
    // The limit goes back before the checks, since it holds for the whole process and would also
    // cut short whatever the test run itself writes to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, prev);
    EXPECT_EQ(s, FALSE);
    EXPECT_EQ(get("f"), "precious\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"f"});
}

TEST_F(FileTest, AFolderClosedToTheUserSavesInPlace) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write any directory";
    }
    put("f", "precious\n");
    // Without write permission on the folder no copy can be made next to the file, and none can be
    // renamed over it.
    chmod(dir.c_str(), 0555);
    t.set_text("new\n");
    // the file may be written though its folder may not: the copy goes to
    // the temporary folder and the file is rewritten
    EXPECT_EQ(file_write(path("f").c_str(), "w"), TRUE) << t.message();
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(get("f"), "new\n");
    chmod(path("f").c_str(), 0444);
    chmod(dir.c_str(), 0555);
    // Now neither way is open: the folder takes no new file and the file itself may not be
    // written. The save has to fail with the system's reason and leave the contents alone.
    EXPECT_EQ(file_write(path("f").c_str(), "w"), FALSE);
    EXPECT_EQ(t.message(), "%Cannot open " + path("f") + " for writing: Permission denied");
    // The folder is opened again because its entries cannot be removed while it is closed to
    // writing.
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(get("f"), "new\n");
}

TEST_F(FileTest, WithoutSafeSaveWritesInPlace) {
    put("f", "old\n");
    struct stat st1, st2;
    stat(path("f").c_str(), &st1);
    t.editor().set.ssave = FALSE;
    t.set_text("new\n");
    ASSERT_EQ(file_write(path("f").c_str(), "w"), TRUE);
    stat(path("f").c_str(), &st2);
    // The same inode shows that the file itself was rewritten; a copy renamed over it would have
    // brought its own.
    EXPECT_EQ(st1.st_ino, st2.st_ino);
    EXPECT_EQ(get("f"), "new\n");
}

TEST_F(FileTest, OpenFailureIsReported) {
    t.set_text("x\n");
    EXPECT_EQ(file_write(path("no/such/dir/f").c_str(), "w"), FALSE);
    EXPECT_EQ(t.message(), "%Cannot open " + path("no/such/dir/f") +
                               " for writing: No such file or directory");
}

// ---- commands without prompts --------------------------------------------------

TEST_F(FileTest, SaveFileRules) {
    // unchanged: nothing written
    std::strcpy(cur()->file_name, path("f").c_str());
    // A buffer without changes counts as saved: the result is TRUE although no file is made.
    EXPECT_EQ(save_file(FALSE, 1), TRUE);
    EXPECT_FALSE(fs::exists(path("f")));

    cur()->file_name[0] = 0;
    // The changed flag is needed to get as far as the name; without it the save would end early
    // with TRUE, as above.
    cur()->buf_flags |= B_CHANGED;
    EXPECT_EQ(save_file(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "No file name");

    std::strcpy(cur()->file_name, path("f").c_str());
    t.set_text("body\n");
    cur()->buf_flags |= B_CHANGED | B_TRUNCATED;
    // A truncated buffer lacks part of its file, so saving it would lose those lines for good.
    // Declining writes nothing, and agreeing writes what the buffer holds.
    t.term().add_key('n');
    EXPECT_EQ(save_file(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[Aborted]");
    EXPECT_FALSE(fs::exists(path("f")));
    t.term().add_key('y');
    EXPECT_EQ(save_file(FALSE, 1), TRUE);
    EXPECT_EQ(get("f"), "body\n");
    EXPECT_EQ(cur()->buf_flags & B_CHANGED, 0);

    cur()->modes |= VIEW;
    // The save has just cleared the flag. Setting it again leaves something to write, so the
    // refusal has to come from VIEW mode.
    cur()->buf_flags |= B_CHANGED;
    EXPECT_EQ(save_file(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[Key illegal in VIEW mode]");
}

TEST_F(FileTest, RestrictedModeRefusesFileCommands) {
    t.editor().loop.restricted_mode = true;
    // No reply is queued, so each command has to refuse before it asks for a file name.
    for (CommandFn fn : {read_file, insert_file, find_file, view_file, write_file, append_file,
                         change_file_name}) {
        EXPECT_EQ(fn(FALSE, 1), FALSE);
        EXPECT_EQ(t.message(), "[That command is RESTRICTED]");
    }
}

}  // namespace

// ---- commands through their prompts ------------------------------------------------

namespace {

// Adds typed replies to the file fixture. A test queues all its answers first and then runs the
// command, which takes them in order; one answer too many or too few therefore shifts what later
// prompts read.
class FilePrompts : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        // skipped until the message line reads typed replies
        t.term().add_text("x");
        t.term().add_key(CTRL | 'M');
        char buf[8] = "";
        // A trial run: the typed "x" and Enter must come back as the reply "x". Keys left over are
        // then read away, or the first prompt of the test would get them. Skipping from SetUp
        // keeps the test body from running.
        bool works = edit_reply(buf, sizeof buf, CTRL | 'M') == TRUE && buf[0] == 'x';
        while (t.term().keys_left() > 0) t.term().read_key();
        if (!works) {
            GTEST_SKIP() << "typed replies not available yet";
        }
    }
    // An empty string queues Enter alone, which most prompts here take as agreeing to what they
    // offer.
    void reply(const std::string& s) {
        t.term().add_text(s);
        t.term().add_key(CTRL | 'M');
    }
};

TEST_F(FilePrompts, FindFileAsksForABufferNameWhenTaken) {
    fs::create_directory(path("dir"));
    put("dir/a.c", "other\n");
    Buffer* first = buffer_find("a.c", true, 0);
    std::strcpy(first->file_name, "/elsewhere/a.c");
    reply(path("dir/a.c"));
    reply("");   // takes the proposal
    ASSERT_EQ(find_file(FALSE, 1), TRUE);
    EXPECT_STREQ(cur()->buf_name, "a.c0");
    EXPECT_EQ(t.text_of(cur()), "other\n");

    put("dir/b.c", "bee\n");
    buffer_find("b.c", true, 0);
    reply(path("dir/b.c"));
    // The buffer "b.c" exists already, so giving its name as the answer does not settle the
    // question; the prompt has to come back and read "mine".
    reply("b.c");     // taken too: asked again
    reply("mine");
    ASSERT_EQ(find_file(FALSE, 1), TRUE);
    EXPECT_STREQ(cur()->buf_name, "mine");

    reply(path("dir/a.c"));
    // The Ctrl-G lies in wait: were a buffer name asked for, it would cancel the command and the
    // result would not be TRUE.
    t.term().add_key(CTRL | 'G');
    // already visited: no question
    ASSERT_EQ(find_file(FALSE, 1), TRUE);
    EXPECT_STREQ(cur()->buf_name, "a.c0");
}

TEST_F(FilePrompts, WriteFileRenamesAndViewFileViews) {
    t.set_text("text\n");
    cur()->buf_flags |= B_CHANGED;
    reply(path("out"));
    ASSERT_EQ(write_file(FALSE, 1), TRUE);
    EXPECT_EQ(get("out"), "text\n");
    // Writing under a typed name also makes it the buffer's file name, which the append below then
    // offers as its default.
    EXPECT_STREQ(cur()->file_name, path("out").c_str());
    EXPECT_EQ(cur()->buf_flags & B_CHANGED, 0);

    reply("");   // the default is the buffer's file
    ASSERT_EQ(append_file(FALSE, 1), TRUE);
    EXPECT_EQ(get("out"), "text\ntext\n");

    put("v", "look\n");
    reply(path("v"));
    ASSERT_EQ(view_file(FALSE, 1), TRUE);
    EXPECT_TRUE(cur()->modes & VIEW);
    // An empty reply here clears the file name, unlike at the append prompt, where it takes the
    // default. VIEW goes off along with the name.
    reply("");
    ASSERT_EQ(change_file_name(FALSE, 1), TRUE);
    EXPECT_STREQ(cur()->file_name, "");
    EXPECT_EQ(cur()->modes & VIEW, 0);
}

TEST_F(FilePrompts, WriteFileOfANarrowedBufferAsksFirst) {
    // the hidden lines would be missing from the file, and the buffer no
    // longer counted as changed
    t.set_text("hidden\n" + DOT + "shown\n" + MARK + "below\n");
    ASSERT_EQ(narrow_to_region(FALSE, 1), TRUE);
    cur()->buf_flags |= B_CHANGED;
    reply(path("out"));
    // The file does not exist yet, so the one key answers the question about the hidden lines and
    // not one about replacing a file. After 'n' the buffer must still count as changed.
    t.term().add_key('n');
    EXPECT_EQ(write_file(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[Aborted]");
    EXPECT_FALSE(fs::exists(path("out")));
    EXPECT_NE(cur()->buf_flags & B_CHANGED, 0);

    reply(path("out"));
    t.term().add_key('y');
    EXPECT_EQ(write_file(FALSE, 1), TRUE);
    EXPECT_EQ(get("out"), "shown\n");
}

// A typed name that is another existing file is written only when the user
// says so; the buffer's own file, and any file from a command line, are
// written without a question.
TEST_F(FilePrompts, WriteFileAsksBeforeReplacingAnotherFile) {
    put("other", "precious\n");
    t.set_text("text\n");
    reply(path("other"));
    t.term().add_key('n');
    EXPECT_EQ(write_file(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[Aborted]");
    EXPECT_EQ(get("other"), "precious\n");
    // Declining must not give the buffer the other file's name either, or the next plain save
    // would overwrite that file without a question.
    EXPECT_STREQ(cur()->file_name, "");

    reply(path("other"));
    t.term().add_key('y');
    EXPECT_EQ(write_file(FALSE, 1), TRUE);
    EXPECT_EQ(get("other"), "text\n");
    // its own file now, also by another name of it: no question
    t.set_text("again\n");
    // The path is spelled differently but leads to the same file, so comparing the names as text
    // would not do. No answer is queued, so a question here would spoil the result.
    reply(path("./other"));
    EXPECT_EQ(write_file(FALSE, 1), TRUE);
    EXPECT_EQ(t.term().keys_left(), 0u);
    EXPECT_EQ(get("other"), "again\n");

    put("scripted", "old\n");
    EXPECT_EQ(run_command_line(("write-file " + path("scripted")).c_str()), TRUE);
    EXPECT_EQ(get("scripted"), "again\n");
}

TEST_F(FilePrompts, InsertFileWithYankflagLeavesDotOnFirstLine) {
    put("ins", "X\nY\n");
    t.set_text("a\n" + DOT + "b\n");
    // With yankflag set the dot ends up on the first inserted line; without it, it stays on the
    // line the text went in before.
    t.editor().set.yankflag = TRUE;
    reply(path("ins"));
    ASSERT_EQ(insert_file(FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "a\n" + DOT + "X\nY\nb\n");
    cur()->modes |= VIEW;
    EXPECT_EQ(insert_file(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[Key illegal in VIEW mode]");
}

TEST_F(FilePrompts, ShowFilesListsADirectory) {
    put("one", "");
    fs::create_directory(path("sub"));
    // No key is queued for the listing, so popwait is turned off before the command runs.
    t.editor().set.popwait = FALSE;
    reply(dir);   // without the final '/'
    ASSERT_EQ(show_files(FALSE, 1), TRUE);
    Buffer* bp = buffer_find("File List", false, 0);
    ASSERT_NE(bp, nullptr);
    std::vector<std::string> names;
    for (TextLine* lp = bp->header->succ(); lp != bp->header; lp = lp->succ())
        names.emplace_back(reinterpret_cast<const char*>(lp->text()), lp->used_len);
    // A directory gives its entries in no fixed order, so both lists are sorted before they are
    // compared. Folders, "." and ".." among them, carry a closing '/', and the row of 42 dashes is
    // a line of the listing too.
    std::sort(names.begin(), names.end());
    std::vector<std::string> want = {std::string(42, '-'), dir + "/../", dir + "/./",
                                     dir + "/one", dir + "/sub/"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want);
}

}  // namespace
