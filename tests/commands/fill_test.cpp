// Word wrap, paragraph fill and killing paragraphs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "core/commands.h"
#include "support/harness.h"
#include "text/killring.h"
#include "text/line.h"
#include "text/undo.h"

namespace {



std::string kill_buffer(int i) {
    char buf[512];
    kill_text(i, buf, sizeof buf);
    return buf;
}

}  // namespace

// ---- wrapping while typing ------------------------------------------------------------

TEST(Wrap, TypingPastTheFillColumn) {
    struct C { const char* name; const char* in; const char* keys; const char* out; };
    for (C c : {
             C{"breaks before the word", "", "hello world ", "hello\nworld @\n"},
             C{"the typed space follows the moved word", "", "aaa bbb ccc dd ", "aaa bbb\nccc dd @\n"},
             C{"one blank goes, the others stay", "", "hello   world ", "hello  \nworld @\n"},
             C{"a tab is a break too", "", "hello\tworld ", "hello\nworld @\n"},
             C{"one long word: the space starts a new line", "", "abcdefghijkl ", "abcdefghijkl\n @\n"},
             C{"a blank at the line start is no break", "", " abcdefghijkl ", " abcdefghijkl\n @\n"},
             C{"within the column nothing happens", "", "hello worl ", "hello worl @\n"},
             C{"in the middle of a line", "@ tail\n", "hello world ", "hello\nworld @ tail\n"},
             C{"newline past the column", "", "hello world^M", "hello\nworld\n@\n"},
         }) {
        TestEditor t;
        ed->set.fillcol = 10;
        t.set_text(S(c.in));
        ed->cur_buffer->modes |= WRAP;
        t.type(c.keys);
        EXPECT_EQ(t.text(), S(c.out)) << c.name;
    }
}

TEST(Wrap, BreaksAtColumn75) {
    TestEditor t;
    t.set_text("");
    ed->cur_buffer->modes |= WRAP;
    std::string first(70, 'x');
    t.type(first + " abcd ");
    EXPECT_EQ(t.text(), first + "\nabcd " + DOT + "\n");
}

TEST(Wrap, UndoRestoresWhatWasTyped) {
    // The wrap belongs to the typing around it: one undo takes back the
    // typed text and the break together, blanks included.
    struct C { const char* in; const char* keys; const char* typed; };
    for (C c : {C{"@\n", "hello world foo", "hello\nworld foo@\n"},
                C{"@\n", "abcdefghijkl xy", "abcdefghijkl\n xy@\n"},
                C{"@ tail\n", "aa  bb   cc dd", "aa  bb  \ncc dd@ tail\n"},
                C{"x\n@\n", "hello world foo bar baz ", "x\nhello\nworld foo\nbar baz @\n"}}) {
        TestEditor t;
        ed->set.fillcol = 10;
        t.set_text(S(c.in));
        ed->cur_buffer->modes |= WRAP;
        t.type("^F^B");  // a command before the typing starts its group
        t.type(c.keys);
        EXPECT_EQ(t.text(), S(c.typed)) << c.keys;
        t.type("^_");
        EXPECT_EQ(t.text(), S(c.in)) << c.keys;
    }
}

TEST(Wrap, DirectCallsAndScrolledWindows) {
    TestEditor t;
    t.set_text(S("ab cd@\n"));
    ed->cur_window->first_col = 5;
    EXPECT_EQ(cmd(wrap_word, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), S("ab\ncd@\n"));
    EXPECT_EQ(ed->cur_window->first_col, 0);
    EXPECT_TRUE(ed->cur_window->win_flags & W_FULL);

    t.set_text(S("@abc\n"));
    EXPECT_EQ(cmd(wrap_word, FALSE, 1), FALSE);  // nothing before the dot

    // a blank at offset 0 is never the break: the line stays whole
    ed->set.fillcol = 5;
    t.set_text(S("\t@\n"));
    EXPECT_EQ(cmd(wrap_word, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), S("\t\n@\n"));

    t.set_text(S("ab cd@\n"));
    ed->cur_buffer->modes |= VIEW;
    EXPECT_EQ(cmd(wrap_word, FALSE, 1), FALSE);
    EXPECT_EQ(t.text(), S("ab cd@\n"));
}

// ---- fill-paragraph ----------------------------------------------------------------------

TEST(Fill, Paragraphs) {
    struct C { const char* name; int fillcol; const char* fmtlead; const char* in; const char* out; };
    for (C c : {
             C{"three short lines", 20, "", "aaa bbb\nccc @ddd eee\nfff ggg hhh iii\n",
               "aaa bbb ccc @ddd eee\nfff ggg hhh iii\n"},
             C{"only the paragraph at the dot", 20, "", "x y\n\naaa\nb@bb\n\nccc\nddd\n",
               "x y\n\naaa b@bb\n\nccc\nddd\n"},
             C{"a word longer than the column stays whole", 5, "", "abcdefghij kl m@n\n",
               "abcdefghij\nkl m@n\n"},
             C{"indentation and runs of spaces stay", 72, "", "  aa  bb\ncc@\n", "  aa  bb cc@\n"},
             C{"a line indented by a blank begins a paragraph", 72, "", "aa\nb@b\n  cc\ndd\n",
               "aa b@b\n  cc\ndd\n"},
             C{"formatter lines bound the paragraph", 72, ".", ".br\naaa\nb@bb\n", ".br\naaa b@bb\n"},
             C{"without fmtlead they belong to it", 72, "", ".br\naaa\nb@bb\n", ".br aaa b@bb\n"},
             C{"the dot before the paragraph stays before it", 72, "", "@\naa\nbb\n", "\naa bb\n@"},
             C{"the dot at the paragraph's start", 10, "", "@aa bb cc dd\n", "@aa bb cc\ndd\n"},
             C{"the dot at the paragraph's end", 10, "", "aa bb cc dd@\n\nx\n", "aa bb cc\ndd@\n\nx\n"},
             C{"from an empty line, the following paragraph", 72, "", "aa\nbb\n@\ncc\ndd\n\nee\n",
               "aa\nbb\n\ncc dd\n@\nee\n"},
             C{"a one-letter paragraph first in the buffer", 72, "", "@a\nb\n\ncc\ndd\n", "@a b\n\ncc\ndd\n"},
             C{"a line of punctuation ends no paragraph", 72, "", "aa\n--\nb@b\n", "aa -- b@b\n"},
             C{"a blank that overflows becomes the break", 5, "", "abcd\t@efg\n", "abcd\n@efg\n"},
             C{"the paragraph at the end of the buffer", 72, "", "a\nb@\n", "a b@\n"},
             C{"an empty buffer", 72, "", "@", "@"},
         }) {
        TestEditor t;
        ed->set.fillcol = c.fillcol;
        std::snprintf(ed->set.fmtlead, sizeof ed->set.fmtlead, "%s", c.fmtlead);
        t.set_text(S(c.in));
        EXPECT_EQ(cmd(fill_paragraph, FALSE, 1), TRUE) << c.name;
        EXPECT_EQ(t.text(), S(c.out)) << c.name;
    }
}

TEST(Fill, KeepsEveryByte) {
    // a carriage return or NUL byte inside a line is text, not a line break
    TestEditor t;
    std::string in = std::string("a\rb c\nd") + '\0' + "e\n";
    t.set_text(in);
    EXPECT_EQ(cmd(fill_paragraph, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(false), std::string("a\rb c d") + '\0' + "e\n");
    EXPECT_EQ(ed->cur_buffer->header->succ()->succ(), ed->cur_buffer->header);  // one line
}

TEST(Fill, Refusals) {
    TestEditor t;
    ed->set.fillcol = 0;
    t.set_text(S("a\nb@\n"));
    EXPECT_EQ(cmd(fill_paragraph, FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "No fill column set");
    EXPECT_EQ(t.text(), S("a\nb@\n"));

    ed->set.fillcol = 72;
    ed->cur_buffer->modes |= VIEW;
    EXPECT_EQ(cmd(fill_paragraph, FALSE, 1), FALSE);
    EXPECT_EQ(t.text(), S("a\nb@\n"));
}

TEST(Fill, OneUndoGivesTheParagraphBack) {
    struct C { const char* in; };
    for (C c : {C{"aaa bbb\nccc @ddd eee\nfff ggg hhh iii jjj kkk lll\n\nnext\n"},
                C{"x\n\n  lead  spaces\nand@ more words here\n"},  // at the end of the buffer
                C{"one long line with many words in it that is well past the column@\n"},
                C{"@\nab\ncd\n"}}) {
        TestEditor t;
        ed->set.fillcol = 12;
        t.set_text(S(c.in));
        t.type("M-q");
        ASSERT_NE(t.text(), S(c.in)) << c.in;
        t.type("^_");
        EXPECT_EQ(t.text(), S(c.in)) << c.in;
        // and a second fill after the undo gives the same result again
        std::string again = t.text();
        t.type("M-q^_");
        EXPECT_EQ(t.text(), again) << c.in;
    }
}

TEST(Fill, UndoCommandDirectly) {
    TestEditor t;
    ed->set.fillcol = 8;
    t.set_text(S("aa bb cc\ndd e@e ff\n"));
    undo_push(UNDO_CMND, 1, nullptr);
    EXPECT_EQ(cmd(fill_paragraph, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), S("aa bb cc\ndd e@e ff\n"));  // already filled: the same lines
    ed->set.fillcol = 5;
    undo_push(UNDO_CMND, 1, nullptr);
    EXPECT_EQ(cmd(fill_paragraph, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), S("aa bb\ncc dd\ne@e ff\n"));
    undo_push(UNDO_CMND, 1, nullptr);
    EXPECT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), S("aa bb cc\ndd e@e ff\n"));
}

// ---- kill-paragraph -------------------------------------------------------------------------

TEST(KillParagraph, OneTwoAndNone) {
    const char* in = "aaa\nb@bb\n\nccc\nddd\n\neee\n";
    {
        TestEditor t;
        t.set_text(S(in));
        EXPECT_EQ(cmd(kill_paragraph, FALSE, 1), TRUE);
        EXPECT_EQ(t.text(), S("@ccc\nddd\n\neee\n"));
        EXPECT_EQ(kill_buffer(ed->kill.kill_index), "aaa\rbbb\r\r");
    }
    {
        // each paragraph starts its own kill when the previous command was no kill
        TestEditor t;
        t.set_text(S(in));
        EXPECT_EQ(cmd(kill_paragraph, TRUE, 2), TRUE);
        EXPECT_EQ(t.text(true, true), S("*@eee\n"));
        int k = ed->kill.kill_index;
        EXPECT_EQ(kill_buffer(k), "ccc\rddd\r\r");
        EXPECT_EQ(kill_buffer((k + NKILL - 1) % NKILL), "aaa\rbbb\r\r");
    }
    {
        // after a kill they all join it
        TestEditor t;
        t.set_text(S(in));
        ed->prev_cmd_flags = C_KILL;
        EXPECT_EQ(kill_paragraph(TRUE, 2), TRUE);
        EXPECT_EQ(kill_buffer(ed->kill.kill_index), "aaa\rbbb\r\rccc\rddd\r\r");
    }
    for (int n : {0, -1}) {
        TestEditor t;
        t.set_text(S(in));
        EXPECT_EQ(cmd(kill_paragraph, TRUE, n), TRUE);
        EXPECT_EQ(t.text(true, true), S(in));
    }
    {
        TestEditor t;
        t.set_text(S(in));
        ed->cur_buffer->modes |= VIEW;
        EXPECT_EQ(cmd(kill_paragraph, FALSE, 1), FALSE);
        EXPECT_EQ(t.text(true, true), S(in));
    }
}

TEST(KillParagraph, ACountBeyondTheParagraphsStopsWhenNothingIsLeft) {
    // once the buffer holds nothing more to kill, further rounds would only
    // push empty kills over the text just killed (and run for a count as
    // large as INT_MAX)
    for (int n : {3, 100, INT_MAX}) {
        TestEditor t;
        t.set_text(S("aaa\nb@bb\n\nccc\n"));
        EXPECT_EQ(cmd(kill_paragraph, TRUE, n), TRUE) << n;
        EXPECT_EQ(t.text(), S("@")) << n;
        int k = ed->kill.kill_index;
        EXPECT_EQ(kill_buffer(k), "ccc\r") << n;
        EXPECT_EQ(kill_buffer((k + NKILL - 1) % NKILL), "aaa\rbbb\r\r") << n;
    }
    {
        // a blank line that is never a paragraph
        TestEditor t;
        t.set_text(S("  @\n"));
        EXPECT_EQ(cmd(kill_paragraph, TRUE, INT_MAX), TRUE);
        EXPECT_EQ(t.text(false), "  \n");
    }
}

TEST(KillParagraph, UndoAndTheLastParagraph) {
    TestEditor t;
    t.set_text(S("aa\n\nbb\nc@c\n"));
    t.type("M-^W");
    EXPECT_EQ(t.text(), S("aa\n\n@"));
    t.type("^_");
    EXPECT_EQ(t.text(false), "aa\n\nbb\ncc\n");
}

TEST(Fill, OddFillColumnsAndBlankLinesUndoExactly) {
    for (int fc : {-1, 1, 2, 7, INT_MAX, INT_MIN}) {
        for (const char* in : {"aaa bbb\nccc @ddd eee\n\t\tfff  ggg\n", "   \n  @ \n\t\n", "@ a\n", " \t @\n",
                               "a\n\n\n@\n", "@\n\n", "x@\n"}) {
            TestEditor t;
            ed->set.fillcol = fc;
            t.set_text(S(in));
            t.type("M-q");
            t.type("^_");
            EXPECT_EQ(t.text(), S(in)) << fc << " " << in;
        }
    }
}

namespace {

// The buffer's one line: 200,000 words of "abcd", the dot at off.
void one_huge_line(int32_t off) {
    std::string big;
    for (int i = 0; i < 200000; ++i) big += "abcd ";
    big.pop_back();
    ASSERT_EQ(line_append(ed->cur_buffer, big.c_str()), TRUE);
    ed->cur_window->dot_line = ed->cur_buffer->header->succ();
    ed->cur_window->dot_off = off;
}

}  // namespace

TEST(Fill, AParagraphThatIsOneHugeLine) {
    TestEditor t;
    t.set_text("");
    one_huge_line(500007);
    const std::string in = t.text();
    t.type("M-q");
    // 14 words of 5 to a line of 72, the dot on the same character
    std::string want;
    for (int i = 0; i < 200000; ++i) {
        if (i == 100001) want += "ab" + DOT + "cd";
        else want += "abcd";
        want += (i + 1) % 14 == 0 || i == 199999 ? "\n" : " ";
    }
    EXPECT_TRUE(t.text() == want);
    t.type("^_");
    EXPECT_TRUE(t.text() == in);
}

// A fill that runs out of memory at any allocation leaves the paragraph as
// it was or filled, never part filled.
TEST(FillOutOfMemory, EachFailedAllocationLeavesThePargraphWholeOrFilled) {
    const std::string text = DOT + "one two three four five six seven eight nine ten\neleven twelve\n";
    std::string filled;
    long calls = 0;
    {
        TestEditor t;
        t.editor().set.fillcol = 12;
        t.set_text(text);
        t.editor().mem.calls = 0;
        ASSERT_EQ(cmd(fill_paragraph, FALSE, 1), TRUE);
        calls = t.editor().mem.calls;
        filled = t.text(false);
    }
    ASSERT_GT(calls, 3);
    for (long k = 1; k <= calls; ++k) {
        TestEditor t;
        t.editor().set.fillcol = 12;
        t.set_text(text);
        std::string before = t.text(false);
        t.editor().mem.calls = 0;
        t.editor().mem.fail_at = k;
        cmd(fill_paragraph, FALSE, 1);
        std::string now = t.text(false);
        EXPECT_TRUE(now == before || now == filled) << "allocation " << k << ":\n" << now;
    }
}

// The abort key stops a long fill wherever it is met: while the old text is
// gathered, while the filled lines go in, or while the old lines are
// deleted. The paragraph is then as it was, the dot too, and the other keys
// typed are kept for later.
namespace {

// lines of words of "abcd", the dot in the middle line
std::string paragraph(int lines, int words) {
    std::string in;
    for (int i = 0; i < lines; ++i) {
        for (int w = 0; w < words; ++w) in += (w ? " " : "") + std::string(i == lines / 2 && w == 0 ? "ab" + DOT + "cd" : "abcd");
        in += "\n";
    }
    return in;
}

}  // namespace

TEST(FillAbort, TheAbortKeyLeavesTheParagraphAsItWas) {
    // The first look at the keys is at the 64th call to the long-run check:
    // `call` places it. A fill makes one call for each old line gathered,
    // each piece of the filled text (4 KiB, to a line break) after the
    // first put in, each old line after the first deleted.
    struct C { const char* phase; int lines, words; long call; };
    for (C c : {C{"gathering", 100, 3, 1}, C{"gathering, later", 100, 3, 64},
                C{"inserting", 10, 120, 11}, C{"inserting, later", 10, 5000, 64},
                C{"deleting", 30, 1, 30 + 1}, C{"deleting, last", 30, 1, 30 + 29}}) {
        const std::string in = paragraph(c.lines, c.words);
        std::string filled;
        long calls;
        {
            TestEditor t;
            t.set_text(in);
            ASSERT_EQ(cmd(fill_paragraph, FALSE, 1), TRUE);
            filled = t.text();
            calls = long(t.editor().loop.run_polls);
        }
        ASSERT_LE(c.call, calls) << c.phase;
        for (bool undo : {true, false}) {
            TestEditor t;
            t.set_text(in);
            t.editor().set.undoflag = undo ? TRUE : FALSE;
            t.editor().loop.run_polls = 64 - c.call;
            t.term().add_key('q');
            t.term().add_key(t.editor().loop.abort_key);
            int s = cmd(fill_paragraph, FALSE, 1);
            // without undo the changes cannot be taken back: once they
            // begin, the fill runs to the end
            if (undo || c.call <= c.lines) {
                EXPECT_EQ(s, ABORTED) << c.phase;
                EXPECT_EQ(t.message(), "[Aborted]") << c.phase;
                EXPECT_TRUE(t.text() == in) << c.phase << undo << "\n" << t.text();
                EXPECT_EQ(t.term().read_key(), 'q') << c.phase;
            } else {
                EXPECT_EQ(s, TRUE) << c.phase;
                EXPECT_TRUE(t.text() == filled) << c.phase;
            }
        }
    }
    // one huge line is stopped while its filled lines go in
    TestEditor t;
    t.set_text("");
    one_huge_line(0);
    const std::string before = t.text();
    t.term().add_key(t.editor().loop.abort_key);
    EXPECT_EQ(cmd(fill_paragraph, FALSE, 1), ABORTED);
    EXPECT_EQ(t.message(), "[Aborted]");
    EXPECT_TRUE(t.text() == before);
}
