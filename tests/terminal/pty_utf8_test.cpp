// UTF-8 text on a real terminal (libvterm decoding UTF-8): the cursor is on
// the cell of the character it is on, wide characters are never split at
// the edges, typing and deleting leave no stale glyphs, files round-trip;
// and in the C locale the same bytes stay bytes.
#include <gtest/gtest.h>


#include "support/pty.h"
#include "support/textfile.h"
#include "support/u8.h"

namespace {

const std::string MIXED = "na\xc3\xafve caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x98\x80";


struct Editor {
    PtySession probe;   // its fresh directory holds the file
    std::unique_ptr<PtySession> s;
    std::string file;

    Editor(const std::string& text, bool utf8, const std::string& rc = "")
        : probe(pty_options(ORMLE_BINARY, "xterm")) {
        file = probe.dir() + "/text.txt";
        write_file(file, text);
        if (!rc.empty()) write_file(probe.dir() + "/.ormlerc", rc);
        PtyOptions o = pty_options(ORMLE_BINARY, "xterm-256color", 24, 80);
        o.dir = probe.dir();
        o.utf8 = utf8;
        o.args = {"text.txt"};
        s = std::make_unique<PtySession>(o);
    }
    bool up() { return s->started() && s->wait_for_row(22, "text.txt"); }
    // Waits until the cursor is at (r, c).
    bool cursor_at(int r, int c) { return s->wait_for_cursor(r, c); }
    std::string saved() { return read_file(file); }
};

}  // namespace

TEST(PtyUtf8, TheCursorIsOnTheCellOfItsCharacter) {
    Editor e(MIXED + "\nx\n", true);
    ASSERT_TRUE(e.up()) << e.s->screen();
    PtySession& s = *e.s;
    EXPECT_EQ(s.row(0), MIXED);
    int w = 0;
    EXPECT_EQ(s.char_at(0, 13, &w), 0x65E5u);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(s.char_at(0, 20, &w), 0x1F600u);
    // the cell of each character in turn, going right and then left
    const int cells[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 20, 22};
    for (int c : cells) {
        ASSERT_TRUE(e.cursor_at(0, c)) << "right to " << c;
        s.send("\x06");   // ^F
    }
    ASSERT_TRUE(e.cursor_at(1, 0));
    for (int i = (int)std::size(cells) - 1; i >= 0; --i) {
        s.send("\x02");   // ^B
        ASSERT_TRUE(e.cursor_at(0, cells[i])) << "left to " << cells[i];
    }
    // typing before 語 and deleting it: the row is exactly the text
    s.send("\x05\x02\x02\x02");   // to 語
    ASSERT_TRUE(e.cursor_at(0, 17));
    s.send("\xc3\xa9");
    std::string typed = "na\xc3\xafve caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac\xc3\xa9\xe8\xaa\x9e \xf0\x9f\x98\x80";
    ASSERT_TRUE(e.cursor_at(0, 18));
    EXPECT_EQ(s.row(0), typed);
    s.send("\x04");   // ^D takes 語 whole
    std::string deleted = "na\xc3\xafve caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac\xc3\xa9 \xf0\x9f\x98\x80";
    ASSERT_TRUE(s.wait_for_row(0, deleted)) << s.screen();
    EXPECT_EQ(s.row(0), deleted);
    EXPECT_EQ(s.char_at(0, 18, &w), (uint32_t)' ');
    EXPECT_EQ(s.char_at(0, 19, &w), 0x1F600u);
    // backspace at the end takes the whole emoji, and the file is saved
    // with exactly the characters left
    s.send("\x05\x7f\x18\x13");   // ^E DEL ^X^S
    ASSERT_TRUE(s.wait_for_text("[Wrote 2 lines]")) << s.screen();
    EXPECT_EQ(e.saved(), deleted.substr(0, deleted.size() - 4) + "\nx\n");
}

class PtyUtf8Scroll : public ::testing::TestWithParam<const char*> {};

// Whole-window scrolling, and the shifted current line of $hscroll off.
INSTANTIATE_TEST_SUITE_P(BothScrolls, PtyUtf8Scroll, ::testing::Values("", "set $hscroll FALSE\n"));

TEST_P(PtyUtf8Scroll, WideCharactersAtTheEdgesAndHorizontalScrolling) {
    std::string line;
    for (int i = 0; i < 60; ++i) line += u8(0x4E00 + i);
    Editor e(line + "\n\xff\xfe invalid\n", true, GetParam());
    ASSERT_TRUE(e.up()) << e.s->screen();
    PtySession& s = *e.s;
    // 39 characters fill 78 cells; the 40th would cover the last one,
    // which marks that the line goes on
    std::string shown;
    for (int i = 0; i < 39; ++i) shown += u8(0x4E00 + i);
    EXPECT_EQ(s.row(0), shown + " $");
    EXPECT_EQ(s.char_at(0, 79), (uint32_t)'$');
    // invalid bytes show their values, each its own
    EXPECT_EQ(s.row(1), "<ff><fe> invalid");
    // along the line the cursor's cell always holds its character,
    // whatever the horizontal scroll
    for (int i = 0; i < 60; ++i) {
        int r = -1, c = -1;
        for (int k = 0; k < 300; ++k) {
            s.cursor(&r, &c);
            if (r == 0 && s.char_at(0, c) == 0x4E00u + (uint32_t)i) break;
            s.pump(10);
        }
        ASSERT_EQ(s.char_at(0, c), 0x4E00u + (uint32_t)i) << "character " << i << " at cell " << c << "\n"
                                                          << s.screen();
        s.send("\x06");
    }
    // no half of a wide character shows at the left edge either: every
    // cell of the row is a whole character, a blank or a marker
    for (int c = 0; c < 80; ++c) {
        int w = 1;
        uint32_t ch = s.char_at(0, c, &w);
        if (w == 2) {
            EXPECT_GE(ch, 0x4E00u) << c;
            ++c;
        } else {
            EXPECT_TRUE(ch == ' ' || ch == '$' || ch == 0) << c << ": " << ch;
        }
    }
    s.send("\x01");   // back to the start: the first screen again
    ASSERT_TRUE(s.wait_for_row(0, shown + " $")) << s.screen();
}

TEST(PtyUtf8, TheCLocaleKeepsBytes) {
    // the same bytes, one cell and one step each, written back unchanged
    Editor e("\xc3\xa9t\xc3\xa9\n", false);
    ASSERT_TRUE(e.up()) << e.s->screen();
    PtySession& s = *e.s;
    s.send("\x05");
    ASSERT_TRUE(e.cursor_at(0, 5));
    s.send("\x02");
    ASSERT_TRUE(e.cursor_at(0, 4));
    s.send("\x7f");   // one byte: the lead byte of the second é
    s.send("\x18\x13");
    ASSERT_TRUE(s.wait_for_text("[Wrote 1 line]")) << s.screen();
    EXPECT_EQ(e.saved(), "\xc3\xa9t\xa9\n");
}

TEST(PtyUtf8, RepliesAndMessagesTakeWholeCharacters) {
    Editor e("x\n", true);
    ASSERT_TRUE(e.up()) << e.s->screen();
    PtySession& s = *e.s;
    s.send("\x18\x17");   // ^X^W
    ASSERT_TRUE(s.wait_for_row(23, "Write file: [text.txt]:")) << s.screen();
    s.send("\xe6\x97\xa5\xe6\x9c\xac.txt");
    ASSERT_TRUE(s.wait_for_row(23, "\xe6\x97\xa5\xe6\x9c\xac.txt")) << s.screen();
    // four backspaces take ".txt", the fifth the whole of 本
    s.send("\x7f\x7f\x7f\x7f\x7f" "x.txt");
    ASSERT_TRUE(s.wait_for_row(23, "Write file: [text.txt]: \xe6\x97\xa5x.txt")) << s.screen();
    EXPECT_EQ(s.row(23), "Write file: [text.txt]: \xe6\x97\xa5x.txt");
    ASSERT_TRUE(e.cursor_at(23, 24 + 2 + 5)) << s.screen();
    s.send("\r");
    ASSERT_TRUE(s.wait_for_row(22, "\xe6\x97\xa5x.txt")) << s.screen();
    std::ifstream f(e.probe.dir() + "/\xe6\x97\xa5x.txt", std::ios::binary);
    EXPECT_TRUE(f.good());
}

TEST(PtyUtf8, AWideCharacterPushedPastTheEdgeLeavesTheOneBeforeIt) {
    // 76 cells and two wide characters fill the 80 columns exactly; one
    // more cell in front pushes the last one out, which the marker stands for
    const std::string xs(76, 'x');
    const std::string ri = u8(0x65E5), hon = u8(0x672C);
    Editor e(xs + ri + hon + "\n", true);
    ASSERT_TRUE(e.up()) << e.s->screen();
    PtySession& s = *e.s;
    EXPECT_EQ(s.row(0), xs + ri + hon);
    s.send("a");
    ASSERT_TRUE(s.wait_for_row(0, "a" + xs + ri + "$")) << s.screen();
    int w = 0;
    EXPECT_EQ(s.char_at(0, 77, &w), 0x65E5u);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(s.char_at(0, 79), (uint32_t)'$');
    // a wide character typed in front: the row ends in the marker again
    s.send(ri);
    ASSERT_TRUE(s.wait_for_row(0, "a" + ri + xs + "$")) << s.screen();
    EXPECT_EQ(s.char_at(0, 79), (uint32_t)'$');
}

TEST(PtyUtf8, IncrementalSearchBackspaceTakesTheWholeCharacter) {
    Editor e("h\xc3\xa9llo w\xc3\xb6rld\n", true);
    ASSERT_TRUE(e.up()) << e.s->screen();
    PtySession& s = *e.s;
    s.send("\x18s" "w\xc3\xb6");   // ^XS, then "wö"
    ASSERT_TRUE(s.wait_for_row(23, "ISearch: <META>: w\xc3\xb6")) << s.screen();
    ASSERT_TRUE(e.cursor_at(0, 8)) << s.screen();
    // one backspace takes ö whole: the dot goes back after "w"
    s.send("\x7f");
    ASSERT_TRUE(e.cursor_at(0, 7)) << s.screen();
    EXPECT_EQ(s.row(23), "ISearch: <META>: w");
    s.send("\xc3\xb6");
    ASSERT_TRUE(s.wait_for_row(23, "ISearch: <META>: w\xc3\xb6")) << s.screen();
    ASSERT_TRUE(e.cursor_at(0, 8)) << s.screen();
    // the terminator ends it there; the next key is a command again
    s.send("\x1b\x06");
    ASSERT_TRUE(e.cursor_at(0, 9)) << s.screen();
    EXPECT_EQ(s.row(23), "");
}

TEST(PtyUtf8, QueryReplaceUndoPutsBackMultiByteText) {
    // ☃ replaced by ü, then the replacement undone at the next match: the
    // line is whole again, and the first match is asked about once more
    Editor e("foo \xe2\x98\x83 bar \xe2\x98\x83 baz\n", true);
    ASSERT_TRUE(e.up()) << e.s->screen();
    PtySession& s = *e.s;
    s.send("\x1b\x12" "\xe2\x98\x83\x1b" "\xc3\xbc\x1b");   // M-^R ☃ with ü
    ASSERT_TRUE(s.wait_for_row(23, "Replace '\xe2\x98\x83' with '\xc3\xbc'?")) << s.screen();
    ASSERT_TRUE(e.cursor_at(0, 4)) << s.screen();
    s.send("y");
    ASSERT_TRUE(s.wait_for_row(0, "foo \xc3\xbc bar \xe2\x98\x83 baz")) << s.screen();
    ASSERT_TRUE(e.cursor_at(0, 10)) << s.screen();
    s.send("u");
    ASSERT_TRUE(s.wait_for_row(0, "foo \xe2\x98\x83 bar \xe2\x98\x83 baz")) << s.screen();
    ASSERT_TRUE(e.cursor_at(0, 4)) << s.screen();
    s.send("!");
    ASSERT_TRUE(s.wait_for_row(0, "foo \xc3\xbc bar \xc3\xbc baz")) << s.screen();
    ASSERT_TRUE(s.wait_for_text("2 substitutions")) << s.screen();
}
