// Characters as the user sees them on a real terminal (libvterm): a base
// and its combining marks, emoji joined by ZWJ (with both width choices),
// flags and Hangul each take one place for the cursor and for deletion; no
// code point a terminal could act on is ever sent, wherever text is drawn;
// and in the C locale C1 control bytes are drawn, the other high bytes sent.
#include <gtest/gtest.h>


#include "support/pty.h"
#include "support/textfile.h"
#include "support/u8.h"

namespace {


const std::string ACUTE = u8(0x301);
const std::string FAMILY = u8(0x1F468) + u8(0x200D) + u8(0x1F469) + u8(0x200D) + u8(0x1F467);
const std::string FLAG_FR = u8(0x1F1EB) + u8(0x1F1F7);
const std::string FLAG_DE = u8(0x1F1E9) + u8(0x1F1EA);
const std::string HAN = u8(0xD55C);                            // 한, one code point
const std::string HAN_JAMO = u8(0x1112) + u8(0x1161) + u8(0x11AB);   // 한 from its letters

struct Editor {
    PtySession probe;   // its fresh directory holds the file
    std::unique_ptr<PtySession> s;
    std::string file;

    Editor(const std::string& text, bool utf8, const std::string& rc = "", const std::string& name = "text.txt",
           int cols = 80)
        : probe(pty_options(ORMLE_BINARY, "xterm")) {
        file = probe.dir() + "/" + name;
        write_file(file, text);
        if (!rc.empty()) write_file(probe.dir() + "/.ormlerc", rc);
        PtyOptions o = pty_options(ORMLE_BINARY, "xterm-256color", 24, cols);
        o.dir = probe.dir();
        o.utf8 = utf8;
        o.args = {name};
        s = std::make_unique<PtySession>(o);
    }
    bool up(const std::string& mode = "text.txt") { return s->started() && s->wait_for_row(22, mode); }
    bool cursor_at(int r, int c) { return s->wait_for_cursor(r, c); }
    std::string saved() { return read_file(file); }
};

// Steps right along row 0 through the given cells, then back left.
void walk_cells(Editor& e, const std::vector<int>& cells) {
    for (int c : cells) {
        ASSERT_TRUE(e.cursor_at(0, c)) << "right to " << c << "\n" << e.s->screen();
        e.s->send("\x06");   // ^F
    }
    ASSERT_TRUE(e.cursor_at(1, 0)) << e.s->screen();
    for (int i = (int)cells.size() - 1; i >= 0; --i) {
        e.s->send("\x02");   // ^B
        ASSERT_TRUE(e.cursor_at(0, cells[i])) << "left to " << cells[i] << "\n" << e.s->screen();
    }
}

}  // namespace

TEST(PtyUnicode, ABaseAndItsMarksAreOneCellForTheCursorAndForDeletion) {
    // "café" with the accent typed as a mark, and "x̣̂" with two
    const std::string line = "cafe" + ACUTE + " x" + u8(0x323) + u8(0x302) + "y";
    Editor e(line + "\nz\n", true);
    ASSERT_TRUE(e.up()) << e.s->screen();
    PtySession& s = *e.s;
    EXPECT_EQ(s.row(0), line);
    walk_cells(e, {0, 1, 2, 3, 4, 5, 6, 7});
    // ^D on the e takes its accent with it; DEL after x̣̂ takes both marks
    s.send("\x06\x06\x06\x04");
    ASSERT_TRUE(s.wait_for_row(0, "caf x")) << s.screen();
    EXPECT_EQ(s.row(0), "caf x" + u8(0x323) + u8(0x302) + "y");
    s.send("\x06\x06\x7f");
    ASSERT_TRUE(s.wait_for_row(0, "caf y")) << s.screen();
    ASSERT_TRUE(e.cursor_at(0, 4));
    s.send("\x18\x13");
    ASSERT_TRUE(s.wait_for_text("[Wrote 2 lines]")) << s.screen();
    EXPECT_EQ(e.saved(), "caf y\nz\n");
}

class PtyZwjWidth : public ::testing::TestWithParam<bool> {};

// $zwjjoin TRUE (the default): a ZWJ sequence as one wide glyph, as tmux
// and the common terminals draw it; FALSE: as its parts, as libvterm does.
INSTANTIATE_TEST_SUITE_P(BothChoices, PtyZwjWidth, ::testing::Values(true, false));

TEST_P(PtyZwjWidth, EmojiSequencesFlagsAndHangulAreOnePlaceEach) {
    const bool join = GetParam();
    const std::string line = "a" + FAMILY + "b" + FLAG_FR + FLAG_DE + "c" + HAN + HAN_JAMO + "d";
    Editor e(line + "\nz\n", true, join ? "" : "set $zwjjoin FALSE\n");
    ASSERT_TRUE(e.up()) << e.s->screen();
    PtySession& s = *e.s;
    const int fam = join ? 2 : 6;
    const int b = 1 + fam;
    walk_cells(e, {0, 1, b, b + 1, b + 3, b + 5, b + 6, b + 8, b + 10, b + 11});
    if (!join) {
        // the terminal agrees: every character is where the cursor went
        EXPECT_EQ(s.char_at(0, b), (uint32_t)'b');
        EXPECT_EQ(s.char_at(0, b + 10), (uint32_t)'d');
    }
    // the family, a flag and the jamo syllable each go with one key
    s.send("\x06\x04");   // ^D on the family
    ASSERT_TRUE(s.wait_for_row(0, "ab")) << s.screen();
    s.send("\x06\x04\x06\x06\x06\x04");   // a flag, then the jamo syllable
    s.send("\x18\x13");
    ASSERT_TRUE(s.wait_for_text("[Wrote 2 lines]")) << s.screen();
    EXPECT_EQ(e.saved(), "ab" + FLAG_DE + "c" + HAN + "d\nz\n");
}

TEST(PtyUnicode, ClustersAtTheRightEdgeAndTheScrollEdge) {
    // parts widths, which libvterm shares, so the screen can be checked
    const std::string xs(75, 'x');
    const std::string line = xs + FAMILY + "e" + ACUTE + "tail";
    Editor e(line + "\n", true, "set $zwjjoin FALSE\n");
    ASSERT_TRUE(e.up()) << e.s->screen();
    PtySession& s = *e.s;
    // six cells do not fit in the four left before the marker: blanks
    EXPECT_EQ(s.row(0), xs + "    $");
    // along the line the cursor's cell always holds its character
    s.send("\x05");   // ^E: the row scrolls
    ASSERT_TRUE(s.wait_for_row(0, "tail")) << s.screen();
    s.send("\x02\x02\x02\x02\x02");   // onto é
    int r = -1, c = -1;
    for (int k = 0; k < 300; ++k) {
        s.cursor(&r, &c);
        if (s.char_at(0, c) == 'e') break;
        s.pump(10);
    }
    ASSERT_EQ(s.char_at(0, c), (uint32_t)'e') << s.screen();
    s.send("\x02");   // onto the family
    for (int k = 0; k < 300; ++k) {
        s.cursor(&r, &c);
        if (s.char_at(0, c) == 0x1F468u) break;
        s.pump(10);
    }
    ASSERT_EQ(s.char_at(0, c), 0x1F468u) << s.screen();
    // the marker at the left edge never covers half a glyph
    for (int col = 0; col < 80; ++col) {
        uint32_t ch = s.char_at(0, col);
        EXPECT_TRUE(ch != 0x200D) << col;
    }
}

// Every code point a terminal could act on, and every byte of no
// character, through the text, the mode line, a prompt and its reply, a
// message and a list: none reaches the terminal, each shows as its
// placeholder.
TEST(PtyUnicode, NoActiveCodePointIsEverSent) {
    std::vector<uint32_t> active;
    for (uint32_t cp = 0x80; cp <= 0x9F; ++cp) active.push_back(cp);
    for (uint32_t cp : {0x061Cu, 0x200Eu, 0x200Fu, 0x202Au, 0x202Bu, 0x202Cu, 0x202Du, 0x202Eu, 0x2066u, 0x2067u,
                        0x2068u, 0x2069u, 0x2028u, 0x2029u, 0x0378u, 0xFFFEu, 0xFFFFu, 0x10FFFFu})
        active.push_back(cp);
    std::string text;
    for (size_t i = 0; i < active.size(); ++i) text += u8(active[i]) + (i % 6 == 5 ? "\n" : " ");
    text += "\n";
    for (int b = 0x80; b <= 0xFF; ++b) text += std::string(1, (char)b) + (b % 16 == 15 ? "\n" : "");
    // a name with some of them, for the mode line and the buffer list
    const std::string name = "n" + u8(0x202E) + u8(0x85) + u8(0x2066) + "\xff" + ".txt";
    Editor e(text, true, "", name);
    ASSERT_TRUE(e.up("n<U+202E>")) << e.s->screen();
    PtySession& s = *e.s;
    s.send("\x1b<");   // the top of the text
    ASSERT_TRUE(s.wait_for_row(0, "<U+0080> <U+0081> <U+0082> <U+0083> <U+0084> <U+0085>")) << s.screen();
    EXPECT_NE(s.row(22).find("n<U+202E><U+0085><U+2066><ff>.txt"), std::string::npos) << s.row(22);
    // the rest of the text
    s.send("\x16");   // ^V: the next page
    ASSERT_TRUE(s.wait_for_text("<f0><f1>")) << s.screen();
    // a prompt echoing a reply with them, and the message that answers it
    s.send("\x13" + u8(0x202E) + u8(0x2067) + u8(0x2029) + "\x1b");   // ^S
    ASSERT_TRUE(s.wait_for_text("Not found")) << s.screen();
    EXPECT_TRUE(s.wait_for_output("<U+202E><U+2067><U+2029>")) << s.screen();
    // the buffer list
    s.send("\x18\x02");   // ^X^B
    ASSERT_TRUE(s.wait_for_text("n<U+202E><U+0085><U+2066><ff>.txt")) << s.screen();
    s.pump(100);

    // the bytes sent: valid UTF-8 throughout, and none of the code points
    const std::string& out = s.raw_output();
    for (size_t i = 0; i < out.size();) {
        unsigned char c = (unsigned char)out[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        ASSERT_GT(n, 0) << "a stray byte " << (int)c << " sent at " << i;
        ASSERT_LE(i + n, out.size());
        uint32_t cp = c & (0x7F >> n);
        for (int k = 1; k < n; ++k) {
            ASSERT_EQ((unsigned char)out[i + k] & 0xC0, 0x80) << "a broken sequence sent at " << i;
            cp = (cp << 6) | ((unsigned char)out[i + k] & 0x3F);
        }
        for (uint32_t a : active) ASSERT_NE(cp, a) << "U+" << std::hex << cp << " sent at " << std::dec << i;
        i += n;
    }
}

// In the C locale every byte stays a byte (a step, a cell), the bytes
// 0xA0-0xFF are sent as they are, and a C1 control byte is drawn, never
// sent: in the text, in a file name on the mode line, in a message.
TEST(PtyUnicode, TheCLocaleDrawsC1BytesAndKeepsTheRest) {
    const std::string name = std::string("c\x9b") + "1m.txt";
    Editor e("a\x9b" "31mb\xe9\xff\n", false, "", name);
    ASSERT_TRUE(e.up("c<9b>1m.txt")) << e.s->screen();
    PtySession& s = *e.s;
    s.send("\x05");   // ^E: each byte is one character
    // a<9b>31mb, then 0xE9 and 0xFF one cell each
    ASSERT_TRUE(e.cursor_at(0, 11)) << s.screen();
    s.send("\x02\x02\x02\x02\x02\x02\x02");
    ASSERT_TRUE(e.cursor_at(0, 1)) << s.screen();
    s.send("\x18" "=");   // the position report names the byte
    ASSERT_TRUE(s.wait_for_text("char = 0x9B")) << s.screen();
    s.send("\x13\x9b" "x\x1b");   // a search for it: the prompt and the message
    ASSERT_TRUE(s.wait_for_text("Not found")) << s.screen();
    s.pump(100);
    const std::string& out = s.raw_output();
    EXPECT_EQ(out.find('\x9b'), std::string::npos) << "a C1 byte was sent";
    EXPECT_NE(out.find("a<9b>31mb\xe9\xff"), std::string::npos);
    EXPECT_NE(out.find("<9b>x"), std::string::npos);
    s.send("\x04\x18\x13");   // ^D one byte, and the file is bytes again
    ASSERT_TRUE(s.wait_for_text("[Wrote 1 line]")) << s.screen();
    EXPECT_EQ(e.saved(), "a31mb\xe9\xff\n");
}
