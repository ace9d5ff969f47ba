// UTF-8 characters in text and on the way in: sequences, columns in cells,
// motion and deletion over whole characters, typed characters, and the
// unchanged byte behaviour when the locale is not UTF-8.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>

#include "text/charclass.h"
#include "commands/motion.h"
#include "core/commands.h"
#include "support/harness.h"
#include "text/buffer.h"
#include "text/utf8.h"

namespace {

std::string bytes(const unsigned char* s, int n) { return std::string((const char*)s, (size_t)n); }

// An editor whose text is UTF-8 (or, with utf8 false, the C locale's bytes).
struct Utf8Editor {
    TestEditor t;
    explicit Utf8Editor(bool utf8 = true, int cols = 80) : t(24, cols) {
        std::setlocale(LC_CTYPE, utf8 ? "C.UTF-8" : "C");
        t.editor().set.utf8 = utf8;
        charclass_init();
    }
    // Bytes as a terminal sends them (no key text): a byte 0x80-0xFF is a
    // key of its own, a control byte the control key.
    void type_bytes(const std::string& s) {
        for (unsigned char c : s) t.term().add_key(c < 0x20 || c == 0x7F ? (CTRL | (c ^ 0x40)) : c);
        t.run();
    }
};

}  // namespace

TEST(Utf8Sequences, ValidAndInvalidForms) {
    struct Case {
        const char* bytes;
        int len;        // of the valid sequence, 0 for none
        uint32_t cp;
    } cases[] = {
        {"\xc3\xa9", 2, 0xE9},           {"\xe2\x80\x94", 3, 0x2014},
        {"\xe6\x97\xa5", 3, 0x65E5},     {"\xf0\x9f\x98\x80", 4, 0x1F600},
        {"\xf4\x8f\xbf\xbf", 4, 0x10FFFF},
        {"\xc0\xaf", 0, 0},              {"\xc1\xbf", 0, 0},   // overlong
        {"\xe0\x80\xaf", 0, 0},          {"\xf0\x80\x80\xaf", 0, 0},
        {"\xed\xa0\x80", 0, 0},          // a surrogate
        {"\xf4\x90\x80\x80", 0, 0},      // past the last code point
        {"\xe6\x97", 0, 0},              // cut short
        {"\xa9", 0, 0},                  {"\xff", 0, 0},
        {"\xc3(", 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t cp = 0;
        int n = utf8_decode((const unsigned char*)c.bytes, (int)strlen(c.bytes), &cp);
        EXPECT_EQ(n, c.len) << c.bytes;
        if (c.len) {
            EXPECT_EQ(cp, c.cp);
            unsigned char out[4];
            EXPECT_EQ(bytes(out, utf8_encode(cp, out)), c.bytes);
        }
    }
}

TEST(Utf8Sequences, CharacterStepsAndCells) {
    Utf8Editor u;
    // a, é, a stray continuation byte, 日, a cut-short sequence, b
    const std::string s = "a\xc3\xa9\xa9\xe6\x97\xa5\xe6\x97" "b";
    auto t = (const unsigned char*)s.data();
    int len = (int)s.size();
    std::vector<int> starts;
    for (int off = 0; off < len; off += char_len(t, len, off)) starts.push_back(off);
    EXPECT_EQ(starts, (std::vector<int>{0, 1, 3, 4, 7, 8, 9}));
    std::vector<int> back;
    for (int off = len; off > 0; off = char_start_before(t, len, off)) back.push_back(off);
    EXPECT_EQ(back, (std::vector<int>{10, 9, 8, 7, 4, 3, 1}));
    EXPECT_EQ(char_cells(0xE9), 1);
    EXPECT_EQ(char_cells(0x65E5), 2);
    EXPECT_EQ(char_cells(0x1F600), 2);
    EXPECT_EQ(char_cells(0x301), 0);    // a combining accent
    EXPECT_EQ(char_cells(0x85), 8);     // a C1 control: its placeholder's, "<U+0085>"
}

TEST(Utf8Text, ColumnsCountCells) {
    Utf8Editor u;
    // naïve café — 日本語 😀, the dot after each character in turn
    const std::string line = "na\xc3\xafve caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x98\x80";
    u.t.set_text(line + "\n");
    std::vector<int> cols;
    for (int i = 0; i < 20; ++i) {
        cols.push_back(dot_column());
        if (cmd(forward_character, FALSE, 1) != TRUE) break;
    }
    // the line end, then the end of the buffer
    EXPECT_EQ(cols, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 20, 22, 0}));
    Window* wp = u.t.editor().cur_window;
    cmd(beginning_of_file, FALSE, 1);
    EXPECT_EQ(column_at(wp->dot_line, (int)line.size()), 22);
    // a goal column lands on the character covering it
    EXPECT_EQ(move_to_column(15), TRUE);
    EXPECT_EQ(wp->dot_off, (int)line.find("\xe6\x9c\xac"));
}

TEST(Utf8Text, MotionDeletionAndTransposeTakeWholeCharacters) {
    struct Case {
        const char* name;
        const char* in;
        std::function<int()> run;
        const char* out;
    } cases[] = {
        {"forward over é", "@\xc3\xa9x\n", [] { return cmd(forward_character, FALSE, 1); }, "\xc3\xa9@x\n"},
        {"backward over 😀", "a\xf0\x9f\x98\x80@\n", [] { return cmd(backward_character, FALSE, 1); },
         "a@\xf0\x9f\x98\x80\n"},
        {"backward 2 over 日本", "\xe6\x97\xa5\xe6\x9c\xac@\n", [] { return cmd(backward_character, FALSE, 2); },
         "@\xe6\x97\xa5\xe6\x9c\xac\n"},
        {"delete next 😀", "a@\xf0\x9f\x98\x80" "b\n", [] { return cmd(delete_next_character, FALSE, 1); },
         "a@b\n"},
        {"delete previous 😀 at the end", "a\xf0\x9f\x98\x80@\n",
         [] { return cmd(delete_previous_character, FALSE, 1); }, "a@\n"},
        {"delete previous 2 across a line end", "\xc3\xa9\n@x\n",
         [] { return cmd(delete_previous_character, FALSE, 2); }, "@x\n"},
        {"delete next 3 of é, 日, line end", "@\xc3\xa9\xe6\x97\xa5\nz\n",
         [] { return cmd(delete_next_character, FALSE, 3); }, "@z\n"},
        {"an invalid byte is one character", "@\xa9\xc3\xa9\n", [] { return cmd(delete_next_character, FALSE, 1); },
         "@\xc3\xa9\n"},
        {"transpose é and 日", "\xc3\xa9@\xe6\x97\xa5\n", [] { return cmd(transpose_characters, FALSE, 1); },
         "\xe6\x97\xa5@\xc3\xa9\n"},
        {"transpose at the line end", "a\xf0\x9f\x98\x80@\n", [] { return cmd(transpose_characters, FALSE, 1); },
         "\xf0\x9f\x98\x80" "a@\n"},
        {"a word holds its accented letters", "@na\xc3\xafve caf\xc3\xa9\n",
         [] { return cmd(next_word, FALSE, 1); }, "na\xc3\xafve @caf\xc3\xa9\n"},
        {"case change takes é whole", "@\xc3\xa9t\xc3\xa9\n", [] { return cmd(case_word_upper, FALSE, 1); },
         "\xc3\x89T\xc3\x89@\n"},
    };
    for (const Case& c : cases) {
        Utf8Editor u;
        u.t.set_text(S(c.in));
        EXPECT_EQ(c.run(), TRUE) << c.name;
        EXPECT_EQ(u.t.text(), S(c.out)) << c.name;
    }
}

TEST(Utf8Text, TransposeUndoesToTheSameBytes) {
    Utf8Editor u;
    u.t.set_text(S("x\xc3\xa9@\xf0\x9f\x98\x80\n"));
    u.type_bytes("\x14");   // ^T
    EXPECT_EQ(u.t.text(), S("x\xf0\x9f\x98\x80@\xc3\xa9\n"));
    u.type_bytes("\x1f");   // ^_
    EXPECT_EQ(u.t.text(false), "x\xc3\xa9\xf0\x9f\x98\x80\n");
}

TEST(Utf8Text, ATypedCharacterIsOneInsertionAndUndoesWhole) {
    Utf8Editor u;
    u.t.set_text(S("ax@b\n"));
    u.type_bytes("\x7f\x02\x06");    // deleting and moving end typing's undo group
    u.type_bytes("\xf0\x9f\x98\x80");
    EXPECT_EQ(u.t.text(), S("a\xf0\x9f\x98\x80@b\n"));
    u.type_bytes("\x1f");
    EXPECT_EQ(u.t.text(false), "ab\n");
    // with a count, in OVER mode over a wide character, and a lead byte
    // followed by no continuation (kept as the byte it is)
    u.t.set_text(S("@\xe6\x97\xa5x\n"));
    u.t.editor().cur_buffer->modes |= OVER;
    u.type_bytes("\xc3\xa9");
    EXPECT_EQ(u.t.text(), S("\xc3\xa9@x\n"));
    u.t.editor().cur_buffer->modes &= ~OVER;
    u.type_bytes("\x1b" "3\xc3\xa9");   // M-3 é
    EXPECT_EQ(u.t.text(), S("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9@x\n"));
    u.type_bytes("\xc3" "z");
    EXPECT_EQ(u.t.text(), S("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3z@x\n"));
}

TEST(Utf8Text, TypingOverACharacterReplacesAllOfIt) {
    // a plain key and a string typed over wide and accented characters
    for (int mode : {OVER, REP}) {
        Utf8Editor u;
        u.t.set_text(S("@\xe6\x97\xa5\xc3\xa9x\n"));
        u.t.editor().cur_buffer->modes |= mode;
        u.type_bytes("Z");
        EXPECT_EQ(u.t.text(), S("Z@\xc3\xa9x\n")) << mode;
        u.type_bytes("\x1b" "2q");   // M-2 q
        EXPECT_EQ(u.t.text(), S("Zqq@\n")) << mode;
        u.type_bytes("\x1f\x1f");   // undone to the text as it was
        EXPECT_EQ(u.t.text(false), "\xe6\x97\xa5\xc3\xa9x\n") << mode;
    }
    Utf8Editor u;
    u.t.set_text(S("@\xe6\x97\xa5\xc3\xa9xy\n"));
    u.t.keys("M-xoverwrite-string^Ma\xe2\x80\x94" "b^[");
    u.t.run();
    EXPECT_EQ(u.t.text(), S("a\xe2\x80\x94" "b@y\n"));
}

TEST(Utf8Text, AKeyAfterAPrefixIsTheWholeCharacter) {
    // Alt with é, ^X with é and describe-key of é: an unbound key each,
    // none of whose bytes goes into the text
    for (const char* keys : {"\x1b\xc3\xa9", "\x18\xc3\xa9", "\x18?\xc3\xa9"}) {
        Utf8Editor u;
        u.t.set_text(S("a@b\n"));
        u.type_bytes(keys);
        EXPECT_EQ(u.t.text(), S("a@b\n")) << keys;
        u.type_bytes("z");
        EXPECT_EQ(u.t.text(), S("az@b\n")) << keys;
    }
}

TEST(Utf8Text, AQuotedCharacterGoesInWhole) {
    Utf8Editor u;
    u.t.set_text(S("a@b\n"));
    u.type_bytes("\x1b" "3\x11\xc3\xa9");   // M-3 ^Q é
    EXPECT_EQ(u.t.text(), S("a\xc3\xa9\xc3\xa9\xc3\xa9@b\n"));
    u.type_bytes("\x1f");   // one undo step
    EXPECT_EQ(u.t.text(false), "ab\n");
}

TEST(Utf8Text, TheBufferListLinesUpWideNames) {
    // the file column starts at the same cell after a name of wide
    // characters as after a plain one
    Utf8Editor u;
    for (const char* name : {"ab.txt", "\xe6\x97\xa5\xe6\x9c\xac.txt"}) {
        Buffer* bp = buffer_find(name, true, 0);
        ASSERT_NE(bp, nullptr);
        std::snprintf(bp->file_name, sizeof bp->file_name, "/f/%s", name);
    }
    u.t.editor().set.popwait = FALSE;
    ASSERT_EQ(list_buffers(FALSE, 1), TRUE);
    Buffer* lb = buffer_find("[Buffers]", false, 0);
    ASSERT_NE(lb, nullptr);
    int found = 0;
    for (TextLine* lp = lb->header->succ(); lp != lb->header; lp = lp->succ()) {
        std::string line((const char*)lp->text(), (size_t)lp->used_len);
        size_t at = line.find("/f/");
        if (at == std::string::npos) continue;
        ++found;
        EXPECT_EQ(text_cells(line.data(), (int)at), 41) << line;
    }
    EXPECT_EQ(found, 2);
}

TEST(Utf8Text, TheCLocaleKeepsBytes) {
    // the same keys and commands step, delete and count byte by byte
    Utf8Editor u(false);
    u.t.set_text(S("@\xc3\xa9\xe6\x97\xa5\n"));
    EXPECT_EQ(cmd(forward_character, FALSE, 1), TRUE);
    EXPECT_EQ(u.t.text(), S("\xc3@\xa9\xe6\x97\xa5\n"));
    EXPECT_EQ(dot_column(), 1);
    EXPECT_EQ(column_at(u.t.editor().cur_window->dot_line, 5), 10);
    EXPECT_EQ(cmd(delete_next_character, FALSE, 1), TRUE);
    EXPECT_EQ(u.t.text(), S("\xc3@\xe6\x97\xa5\n"));
    EXPECT_EQ(cmd(transpose_characters, FALSE, 1), TRUE);
    EXPECT_EQ(u.t.text(), S("\xe6@\xc3\x97\xa5\n"));
    // Latin-1 letters keep their case pairs
    EXPECT_TRUE(is_lower(0xE9));
    EXPECT_EQ(to_upper(0xE9), 0xC9);
    u.t.set_text(S("@\xe9t\xe9\n"));
    EXPECT_EQ(cmd(case_word_upper, FALSE, 1), TRUE);
    EXPECT_EQ(u.t.text(), S("\xc9T\xc9@\n"));
    // and typed bytes go in one by one
    u.t.set_text(S("@\n"));
    u.type_bytes("\xc3\xa9");
    EXPECT_EQ(u.t.text(), S("\xc3\xa9@\n"));
    u.type_bytes("\x02");   // ^B
    EXPECT_EQ(u.t.text(), S("\xc3@\xa9\n"));
}

TEST(Utf8Text, FillCountsCells) {
    // four words of two wide characters: two to a line of ten cells in
    // UTF-8 text, one to a line counted in bytes
    const std::string word = "\xe6\x97\xa5\xe6\x9c\xac";
    const std::string para = word + " " + word + " " + word + " " + word + "\n";
    for (bool utf8 : {true, false}) {
        Utf8Editor u(utf8);
        u.t.editor().set.fillcol = 10;
        u.t.set_text(S("@") + para);
        EXPECT_EQ(cmd(fill_paragraph, FALSE, 1), TRUE);
        std::string two = word + " " + word + "\n";
        EXPECT_EQ(u.t.text(false), utf8 ? two + two : word + "\n" + word + "\n" + word + "\n" + word + "\n")
            << utf8;
    }
}
