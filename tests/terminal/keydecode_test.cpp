// The table of key sequences beyond the terminfo entry, and the grammar
// that says when a control sequence is complete.
#include <gtest/gtest.h>

#include <cstring>

#include "terminal/keydecode.h"

namespace {

// Checks how byte sequences from a terminal become keys, with tables of sequences and expected
// results. decode() and state() wrap the two functions under test for plain strings:
// control_sequence_state tells whether the bytes so far need more, are complete or are broken, and
// decode_control_sequence turns a complete sequence into a key with its modifier flags. Mouse
// reports have a decoder of their own, which also gives the cell.
KeyCode decode(const char* s) {
    return decode_control_sequence((const unsigned char*)s, (int)std::strlen(s));
}

// The length comes from strlen, so a row cannot hold a zero byte. Bytes above 127 are passed on as
// unsigned values.
SeqState state(const char* s) {
    return control_sequence_state((const unsigned char*)s, (int)std::strlen(s));
}

}  // namespace

TEST(KeyDecode, AlternateFormsOfTheSameKeys) {
    // Several sequences share one key here, so a binding works on all these terminals. The
    // numbered function keys have gaps: 15 is F5 but 17 is F6. F10 is the digit 0, and F11 and F12
    // become F1 and F2 with SHFT.
    struct Case {
        const char* seq;
        KeyCode key;
    } cases[] = {
        // home and end in all their forms
        {"\033[1~", SPEC | '<'}, {"\033[7~", SPEC | '<'}, {"\033[H", SPEC | '<'}, {"\033OH", SPEC | '<'},
        {"\033[4~", SPEC | '>'}, {"\033[8~", SPEC | '>'}, {"\033[F", SPEC | '>'}, {"\033OF", SPEC | '>'},
        // cursor keys in both modes, editing keys
        {"\033[A", SPEC | 'P'}, {"\033OB", SPEC | 'N'}, {"\033[C", SPEC | 'F'}, {"\033OD", SPEC | 'B'},
        {"\033[2~", SPEC | 'C'}, {"\033[3~", SPEC | 'D'}, {"\033[5~", SPEC | 'Z'}, {"\033[6~", SPEC | 'V'},
        {"\033[Z", CTRL | SHFT | 'i'},
        // function keys: VT220 and xterm, rxvt's F1-F4, the Linux console
        {"\033OP", SPEC | '1'}, {"\033OS", SPEC | '4'}, {"\033[11~", SPEC | '1'}, {"\033[15~", SPEC | '5'},
        {"\033[17~", SPEC | '6'}, {"\033[21~", SPEC | '0'}, {"\033[23~", SPEC | SHFT | '1'},
        {"\033[24~", SPEC | SHFT | '2'}, {"\033[[A", SPEC | '1'}, {"\033[[E", SPEC | '5'},
        // the application keypad
        {"\033OM", CTRL | 'M'}, {"\033Op", '0'}, {"\033Oy", '9'}, {"\033Ok", '+'},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.seq), c.key) << testing::PrintToString(c.seq);
}

TEST(KeyDecode, ModifiersBecomeFlagsOnTheSameKey) {
    // The number after the semicolon is 1 plus a sum of bits: 1 shift, 2 alt, 4 control, 8 meta.
    // So 6 is 1 + 4 + 1, control and shift, and 8 is 1 + 7, all three flags. Alt and meta both
    // give META, which is why 3 and 9 have the same result.
    struct Case {
        const char* seq;
        KeyCode key;
    } cases[] = {
        {"\033[1;2A", SPEC | SHFT | 'P'},        {"\033[1;3A", SPEC | META | 'P'},
        {"\033[1;5C", SPEC | CTRL | 'F'},        {"\033[1;5D", SPEC | CTRL | 'B'},
        {"\033[1;6C", SPEC | CTRL | SHFT | 'F'}, {"\033[1;7H", SPEC | CTRL | META | '<'},
        {"\033[1;8F", SPEC | CTRL | META | SHFT | '>'}, {"\033[1;9A", SPEC | META | 'P'},
        {"\033[1;2P", SPEC | SHFT | '1'},        {"\033O5D", SPEC | CTRL | 'B'},
        {"\033[3;5~", SPEC | CTRL | 'D'},        {"\033[5;3~", SPEC | META | 'Z'},
        {"\033[15;2~", SPEC | SHFT | '5'},
        // rxvt: shifted and controlled arrows, ^ $ @ after the number
        {"\033[a", SPEC | SHFT | 'P'},           {"\033Od", SPEC | CTRL | 'B'},
        {"\033[3^", SPEC | CTRL | 'D'},          {"\033[5$", SPEC | SHFT | 'Z'},
        {"\033[7@", SPEC | CTRL | SHFT | '<'},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.seq), c.key) << testing::PrintToString(c.seq);
}

TEST(KeyDecode, OtherCompleteSequencesAreOneUnknownKey) {
    // These are well formed, so they must be swallowed as one key and not leak their bytes into
    // the text. Some are near misses of known keys: a modifier of 1 or 17, a first number other
    // than 1 before a cursor letter, or a paste mark with a second number.
    for (const char* s : {"\033[Y", "\033[99~", "\033[1;1A", "\033[1;17A", "\033[2;5A", "\033[?1;2c",
                          "\033[1;2;3A", "\033[ q", "\033Oi", "\033[I", "\033[200;1~", "\033[[Z",
                          "\033[1;5Z", "\033[123456789~"})
        EXPECT_EQ(decode(s), UNKNOWN_SEQUENCE) << testing::PrintToString(s);
    EXPECT_EQ(decode("\033[200~"), PASTE_BEGIN);
    EXPECT_EQ(decode("\033[201~"), PASTE_END);
}

TEST(KeyDecode, WhenASequenceIsComplete) {
    // "\033[[" still needs a byte because the Linux console's function keys have a letter after
    // the second bracket. After a space only a final byte or another such byte may follow, so the
    // digit in "\033[ 1" breaks the sequence.
    struct Case {
        const char* seq;
        SeqState st;
    } cases[] = {
        {"\033[", SeqState::more},       {"\033O", SeqState::more},      {"\033[1", SeqState::more},
        {"\033[1;5", SeqState::more},    {"\033[[", SeqState::more},     {"\033[ ", SeqState::more},
        {"\033[1;5C", SeqState::complete}, {"\033OA", SeqState::complete}, {"\033[[B", SeqState::complete},
        {"\033[200~", SeqState::complete},
        // a byte no sequence can hold ends it unfinished
        {"\033[\033", SeqState::broken}, {"\033[1\001", SeqState::broken}, {"\033[ 1", SeqState::broken},
        {"\033x", SeqState::broken},     {"\033O ", SeqState::broken},
        {"\033[\xff", SeqState::broken},
    };
    for (const Case& c : cases) EXPECT_EQ(state(c.seq), c.st) << testing::PrintToString(c.seq);
    // Two bytes of introducer and MAX_CONTROL_SEQUENCE - 3 digits make one byte less than the
    // maximum, which may still go on. One more digit reaches the maximum without a final byte, and
    // the sequence is given up, so endless input cannot be held back forever.
    std::string longest = "\033[" + std::string(MAX_CONTROL_SEQUENCE - 3, '1');
    EXPECT_EQ(state(longest.c_str()), SeqState::more);
    EXPECT_EQ(state((longest + "1").c_str()), SeqState::broken);
}

// SGR mouse reports: the fixed table of event letters, the modifiers as
// flags, the 0-based cell; events the editor takes no key for are 0.
TEST(KeyDecode, MouseReportsAreKeysWithTheirCell) {
    // The first number is a sum: the low two bits are the button, 4 shift, 8 meta, 16 control, 32
    // movement and 64 the wheel. So 81 is 64 + 16 + 1, wheel down with control, and 60 is 32 + 16
    // + 8 + 4, a drag of the first button with all three. A final M is a press or movement, m a
    // release. Cells are sent from 1, so 80;24 becomes 79, 23.
    struct Case {
        const char* seq;
        KeyCode key;
        int col, row;
    } cases[] = {
        {"\033[<0;1;1M", MOUS | 'a', 0, 0},       {"\033[<32;5;3M", MOUS | 'b', 4, 2},
        {"\033[<0;80;24m", MOUS | 'c', 79, 23},   {"\033[<1;2;3M", MOUS | 'd', 1, 2},
        {"\033[<33;2;3M", MOUS | 'e', 1, 2},      {"\033[<1;2;3m", MOUS | 'f', 1, 2},
        {"\033[<2;9;9M", MOUS | 'g', 8, 8},       {"\033[<34;9;9M", MOUS | 'h', 8, 8},
        {"\033[<2;9;9m", MOUS | 'i', 8, 8},       {"\033[<64;10;4M", MOUS | 'u', 9, 3},
        {"\033[<65;10;4M", MOUS | 'v', 9, 3},     {"\033[<4;1;1M", MOUS | SHFT | 'a', 0, 0},
        {"\033[<8;1;1M", MOUS | META | 'a', 0, 0}, {"\033[<81;3;3M", MOUS | CTRL | 'v', 2, 2},
        {"\033[<60;3;3M", MOUS | SHFT | META | CTRL | 'b', 2, 2},
        {"\033[<0;1000;2000M", MOUS | 'a', 999, 1999},
    };
    for (const Case& c : cases) {
        // Starting at -1, which no row expects, shows that both values were really written.
        int col = -1, row = -1;
        const unsigned char* s = (const unsigned char*)c.seq;
        EXPECT_EQ(decode_mouse_report(s, (int)std::strlen(c.seq), &col, &row), c.key)
            << testing::PrintToString(c.seq);
        EXPECT_EQ(col, c.col) << testing::PrintToString(c.seq);
        EXPECT_EQ(row, c.row) << testing::PrintToString(c.seq);
        EXPECT_TRUE(is_mouse_key(c.key));
    }
    // Events without a key come first: 3 and 35 name no button, 66 is a wheel event other than up
    // and down, 64 with m is a wheel release. The rest are malformed: a cell of 0 or far too
    // large, too few or too many numbers, an empty number, a wrong or absent final byte, no "<".
    for (const char* none : {"\033[<3;1;1M", "\033[<35;4;4M", "\033[<66;1;1M", "\033[<64;1;1m",
                             "\033[<128;1;1M", "\033[<0;0;1M", "\033[<0;1;0M", "\033[<0;1M",
                             "\033[<0;1;1;1M", "\033[<0;1;1~", "\033[0;1;1M", "\033[<0;99999;1M",
                             "\033[<;1;1M", "\033[<0;1;1"}) {
        int col = 0, row = 0;
        EXPECT_EQ(decode_mouse_report((const unsigned char*)none, (int)std::strlen(none), &col, &row), 0)
            << testing::PrintToString(none);
    }
    // The paste marks are special codes too, and must not be taken for mouse events.
    EXPECT_FALSE(is_mouse_key(PASTE_BEGIN));
}
