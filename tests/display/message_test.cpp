// The message line: conversions, recording, erasing, replies and questions.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "core/report.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "support/harness.h"
#include "terminal/terminal.h"

namespace {

// Rows count from 0. The fixture's reply() reaches the same row as term->rows, so the two must
// agree.
constexpr int MSG_ROW = 23;

// Fixture for the message line. Keys have to be queued before the call that reads them, because
// edit_reply and its relatives return only when the reply has ended.
struct Message : ::testing::Test {
    TestEditor t;
    Editor& e() { return t.editor(); }
    void keys(std::initializer_list<KeyCode> ks) {
        for (KeyCode k : ks) t.term().add_key(k);
    }
    // Reads a reply with the message line's row at its start.
    int reply(char* buf, int size) {
        // Starting at column 0 with no prompt means that the row afterwards holds nothing but the
        // echo of the reply.
        move_cursor(e().term->rows, 0);
        return edit_reply(buf, size, CTRL | 'M');
    }
};

// The calls are wrapped in lambdas because their argument lists differ. %f takes a whole number of
// hundredths: 567 gives 5.67, and 7 needs a padding zero to give 0.07. INT_MIN is included because
// its negation does not fit an int. An unknown letter such as %q loses only its percent sign, and
// a percent sign at the very end vanishes.
TEST_F(Message, Conversions) {
    struct Case {
        std::function<void()> write;
        std::string shown;
    } cases[] = {
        {[] { msg_write("%d%%", 50); }, "50%"},
        {[] { msg_write("%f", 567); }, "5.67"},
        {[] { msg_write("%f", 7); }, "0.07"},
        {[] { msg_write("%f", 5); }, "0.05"},
        {[] { msg_write("%f", 12300); }, "123.00"},
        {[] { msg_write("[%d lines]", -42); }, "[-42 lines]"},
        {[] { msg_write("%d", INT_MIN); }, "-2147483648"},
        {[] { msg_write("%D", -123456789012L); }, "-123456789012"},
        {[] { msg_write("%o", 8); }, "10"},
        {[] { msg_write("%x", 0xBEEF); }, "BEEF"},
        {[] { msg_write("%x", 0); }, "0"},
        {[] { msg_write("<%s>", "text"); }, "<text>"},
        {[] { msg_write("%s", "100% sure"); }, "100% sure"},
        {[] { msg_write("%%Out of memory"); }, "%Out of memory"},
        {[] { msg_write("a%qb"); }, "aqb"},
        {[] { msg_write("%s=%d", "n", 3); }, "n=3"},
        {[] { msg_write("end%"); }, "end"},
        // text from data never commands the terminal
        {[] { msg_write("%%Cannot read %s", "d\x1b[7mir"); }, "%Cannot read d^[[7mir"},
        {[] { msg_write("[%s]", "a\tb\x7f\x08"); }, "[a^Ib^?^H]"},
    };
    // Each message is checked both on the screen and in the recorded text, since the two are kept
    // separately.
    for (auto& c : cases) {
        c.write();
        EXPECT_EQ(t.row(MSG_ROW), c.shown);
        EXPECT_EQ(t.message(), c.shown);
        EXPECT_TRUE(e().disp.message_shown);
    }
}

TEST_F(Message, ALongerMessageLeavesNothingOfTheOlderOne) {
    msg_write("%s", "a long message here");
    msg_write("%s", "short");
    EXPECT_EQ(t.row(MSG_ROW), "short");
    // without erase-to-end-of-line the line is blanked first
    t.term().can_erase_eol = false;
    msg_write("%s", "a long message here");
    msg_write("%s", "tiny");
    EXPECT_EQ(t.row(MSG_ROW), "tiny");
    msg_erase();
    EXPECT_EQ(t.row(MSG_ROW), "");
    EXPECT_EQ(t.term().cursor_col(), 0);
    // term_col is the display code's own idea of the cursor column. It must match the real cursor,
    // or later movements would start from the wrong place.
    EXPECT_EQ(e().disp.term_col, 0);
}

// With discmd off, msg_write changes neither the line nor the recorded message. msg_force gets
// through all the same and leaves discmd at FALSE afterwards.
TEST_F(Message, DisplayOffShowsNothingExceptForced) {
    msg_write("%s", "before");
    e().set.discmd = FALSE;
    msg_write("%s", "hidden");
    EXPECT_EQ(t.row(MSG_ROW), "before");
    EXPECT_EQ(t.message(), "before");
    msg_erase();   // left as it is while messages are off
    EXPECT_EQ(t.row(MSG_ROW), "before");
    msg_force("forced");
    EXPECT_EQ(t.row(MSG_ROW), "forced");
    EXPECT_EQ(t.message(), "forced");
    EXPECT_EQ(e().set.discmd, FALSE);
}

// Screen and record have different limits. Of 200 characters, 79 are shown, which leaves the last
// of the 80 columns blank, and 127 are recorded; a message of 100 characters is cut on the screen
// but recorded whole.
TEST_F(Message, LongMessagesStopBeforeTheLastColumn) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += (char)('a' + i % 26);
    msg_write("%s", text.c_str());
    EXPECT_EQ(t.row(MSG_ROW), text.substr(0, 79));
    EXPECT_EQ(t.term().cell(MSG_ROW, 79).ch, ' ');
    EXPECT_EQ(t.message(), text.substr(0, 127));
    msg_write("%s", text.substr(0, 100).c_str());
    EXPECT_EQ(t.message(), text.substr(0, 100));
}

TEST_F(Message, EchoOfReplyCharacters) {
    // with messages off the echo stays on the line after the reply ends
    e().set.discmd = FALSE;
    char buf[32];
    // Control-A is one byte in the reply but two columns on the line, so erasing has to go by the
    // shown width and not by the byte count.
    keys({'a', CTRL | 'A', CTRL | 'M'});
    EXPECT_EQ(reply(buf, sizeof buf), TRUE);
    EXPECT_EQ(std::string(buf), "a\x01");
    EXPECT_EQ(t.row(MSG_ROW), "a^A");

    // backspace takes both columns of ^A, delete the plain character
    msg_force("");
    e().set.discmd = FALSE;
    // Traced: x and ^A are typed, control-H removes the ^A, y is typed and removed by delete, then
    // z follows, which leaves "xz" in the buffer and on the line.
    keys({'x', CTRL | 'A', CTRL | 'H', 'y', CTRL | '?', 'z', CTRL | 'M'});
    EXPECT_EQ(reply(buf, sizeof buf), TRUE);
    EXPECT_EQ(std::string(buf), "xz");
    EXPECT_EQ(t.row(MSG_ROW), "xz");
    // (an abort with messages off leaves the cursor where the reply was)
    msg_force("");
    e().set.discmd = FALSE;
    keys({'x', CTRL | 'A', CTRL | 'H', CTRL | 'G'});
    EXPECT_EQ(reply(buf, sizeof buf), ABORTED);
    EXPECT_EQ(t.row(MSG_ROW), "x");
    // The ^A took columns 1 and 2, so erasing it must bring both the cursor and term_col back to
    // 1, just after the x.
    EXPECT_EQ(t.term().cursor_col(), 1);
    EXPECT_EQ(e().disp.term_col, 1);

    // a quoted carriage return shows as <NL> and goes as four columns
    msg_force("");
    e().set.discmd = FALSE;
    // Control-Q takes the next key as text, so the first control-M joins the reply and only the
    // second one ends it.
    keys({CTRL | 'Q', CTRL | 'M', 'k', CTRL | 'M'});
    EXPECT_EQ(reply(buf, sizeof buf), TRUE);
    EXPECT_EQ(std::string(buf), "\rk");
    EXPECT_EQ(t.row(MSG_ROW), "<NL>k");
    msg_force("");
    e().set.discmd = FALSE;
    keys({CTRL | 'Q', CTRL | 'M', CTRL | 'H', 'k', CTRL | 'M'});
    EXPECT_EQ(reply(buf, sizeof buf), TRUE);
    EXPECT_EQ(t.row(MSG_ROW), "k");

    // control-U erases the whole reply
    msg_force("");
    e().set.discmd = FALSE;
    // The reply covers four columns when control-U arrives, one each for a and b and two for ^C.
    // All of them must go before the d is echoed at column 0.
    keys({'a', 'b', CTRL | 'C', CTRL | 'U', 'd', CTRL | 'M'});
    EXPECT_EQ(reply(buf, sizeof buf), TRUE);
    EXPECT_EQ(std::string(buf), "d");
    EXPECT_EQ(t.row(MSG_ROW), "d");
}

TEST_F(Message, ReplyEndings) {
    // The old contents are there to show that they do not count as a default: Enter alone still
    // returns FALSE and clears them.
    char buf[32] = "old";
    keys({CTRL | 'M'});
    EXPECT_EQ(reply(buf, sizeof buf), FALSE);   // Enter on an empty reply
    EXPECT_EQ(std::string(buf), "");

    keys({'a', 'b', 'c', CTRL | 'K'});
    EXPECT_EQ(reply(buf, sizeof buf), TRUE);    // control-K: TRUE, empty
    EXPECT_EQ(std::string(buf), "");
    EXPECT_EQ(t.row(MSG_ROW), "");

    keys({'a', 'b', CTRL | 'M'});
    msg_write("%s", "Name: ");
    EXPECT_EQ(edit_reply(buf, sizeof buf, CTRL | 'M'), TRUE);
    EXPECT_EQ(std::string(buf), "ab");
    EXPECT_EQ(t.row(MSG_ROW), "");             // Enter erases the line
    // The record keeps the prompt together with the typed reply, although the line itself has been
    // erased by then.
    EXPECT_EQ(t.message(), "Name: ab");

    // The count is taken first because only the one beep of the abort matters here, whatever was
    // sounded before.
    int beeps = t.term().beeps();
    keys({'a', CTRL | 'G'});
    EXPECT_EQ(reply(buf, sizeof buf), ABORTED);
    EXPECT_EQ(t.message(), "[Aborted]");
    EXPECT_EQ(t.term().beeps(), beeps + 1);

    // another terminator; Enter is then an ordinary character
    keys({'x', CTRL | 'M', CTRL | '['});
    // The third argument names the key that ends the reply. With control-[ in that place,
    // control-M loses its special role and is stored as a carriage return.
    EXPECT_EQ(edit_reply(buf, sizeof buf, CTRL | '['), TRUE);
    EXPECT_EQ(std::string(buf), "x\r");
}

TEST_F(Message, QuotingAndFunctionKeys) {
    char buf[32];
    keys({'a', SPEC | '1', MOUS | 'a', 'b', CTRL | 'M'});
    EXPECT_EQ(reply(buf, sizeof buf), TRUE);
    EXPECT_EQ(std::string(buf), "ab");   // function keys are ignored

    keys({CTRL | 'Q', CTRL | 'G', CTRL | 'Q', CTRL | 'Q', CTRL | 'M'});
    EXPECT_EQ(reply(buf, sizeof buf), TRUE);
    EXPECT_EQ(std::string(buf), "\x07\x11");   // quoted abort and quote keys

    e().set.discmd = FALSE;
    keys({'<', CTRL | 'Q', SPEC | '1', '>', CTRL | 'M'});
    EXPECT_EQ(reply(buf, sizeof buf), TRUE);
    EXPECT_EQ(std::string(buf), "<FN1>");
    EXPECT_EQ(t.row(MSG_ROW), "<FN1>");

    // the mouse is not quoted: the quote stays for the next key
    keys({CTRL | 'Q', MOUS | 'a', MOUS | 'c', CTRL | 'M', CTRL | 'M'});
    EXPECT_EQ(reply(buf, sizeof buf), TRUE);
    EXPECT_EQ(std::string(buf), "\r");
}

// The size counts the terminator, so four bytes hold "abc". The d and e are dropped, and Enter
// still ends the reply normally.
TEST_F(Message, ReplyNeverOverrunsItsBuffer) {
    char buf[4];
    keys({'a', 'b', 'c', 'd', 'e', CTRL | 'M'});
    EXPECT_EQ(reply(buf, sizeof buf), TRUE);
    EXPECT_EQ(std::string(buf), "abc");
    // Control-space stands for the NUL character. Stored in a C string it would cut the reply
    // short, so it is left out even when quoted.
    keys({CTRL | 'Q', CTRL | ' ', 'n', CTRL | 'M'});
    EXPECT_EQ(reply(buf, sizeof buf), TRUE);
    EXPECT_EQ(std::string(buf), "n");   // a NUL cannot be part of the text
}

// With disinp off the keys are collected but not echoed. The third control-H finds the reply
// already empty and must not start erasing the prompt.
TEST_F(Message, UnechoedReplySendsNothing) {
    e().set.disinp = FALSE;
    msg_write("%s", "Key: ");
    // Resetting the counter after the prompt makes the final count cover the reply alone.
    t.term().reset_bytes_out();
    char buf[16];
    keys({'a', 'b', CTRL | 'H', CTRL | 'H', CTRL | 'H', 'c', CTRL | 'M'});
    EXPECT_EQ(edit_reply(buf, sizeof buf, CTRL | 'M'), TRUE);
    EXPECT_EQ(std::string(buf), "c");
    EXPECT_EQ(t.term().bytes_out(), 0);   // no echo and no erasure of the prompt
}

// Neither reply is echoed. The first is dropped by control-G; the second is still collected and
// returned although messages are off as well.
TEST_F(Message, GetReplyShowsThePrompt) {
    char buf[16];
    e().set.disinp = FALSE;
    keys({'z', CTRL | 'G'});
    EXPECT_EQ(get_reply("File%%: ", buf, sizeof buf), ABORTED);
    keys({'z', CTRL | 'M'});
    e().set.discmd = FALSE;
    EXPECT_EQ(get_reply("File: ", buf, sizeof buf), TRUE);
    EXPECT_EQ(std::string(buf), "z");
    EXPECT_EQ(t.term().cursor_row(), MSG_ROW);
}

TEST_F(Message, YesNo) {
    struct Case {
        KeyCode key;
        int result;
    } cases[] = {
        {'y', TRUE}, {'Y', TRUE}, {'n', FALSE}, {'N', FALSE}, {CTRL | 'M', FALSE},
        {CTRL | 'G', ABORTED}, {CTRL | 'Y', FALSE}, {SPEC | 'y', FALSE}, {'q', FALSE},
    };
    for (const Case& c : cases) {
        t.term().add_key(c.key);
        EXPECT_EQ(yes_no("Quit"), c.result) << std::hex << c.key;
        EXPECT_EQ(t.row(MSG_ROW), "Quit [y/n]?");
    }
    // a stray click or wheel turn is no answer: the question waits on
    t.term().add_mouse(MOUS | 'a', 3, 3);
    t.term().add_mouse(MOUS | 'c', 3, 3);
    t.term().add_mouse(MOUS | 'v', 3, 3);
    t.term().add_key('y');
    EXPECT_EQ(yes_no("Leave anyway"), TRUE);
    EXPECT_EQ(t.term().beeps(), 0);
    // the question is text, not a format
    t.term().add_key('y');
    EXPECT_EQ(yes_no("Discard 100% of %s"), TRUE);
    EXPECT_EQ(t.row(MSG_ROW), "Discard 100% of %s [y/n]?");
}

TEST_F(Message, PromptWithDefault) {
    int col = prompt_with_default("Search ", "abc", CTRL | 'M');
    EXPECT_EQ(t.row(MSG_ROW), "Search [abc]<NL>:");
    // The column counts one blank after the colon that the row comparison does not show: 7 for
    // "Search ", 5 for "[abc]", 4 for "<NL>", 1 for the colon and 1 for the blank make 18.
    EXPECT_EQ(col, 18);
    EXPECT_EQ(t.term().cursor_col(), 18);

    col = prompt_with_default("Search ", nullptr, CTRL | '[');
    EXPECT_EQ(t.row(MSG_ROW), "Search <META>:");
    EXPECT_EQ(col, 15);

    // a long default is cut with '$' at column 64
    std::string d(100, 'a');
    col = prompt_with_default("S", d.c_str(), CTRL | 'M');
    // "S[" and 62 letters fill columns 0 to 63, so the '$' falls on column 64. The six characters
    // "]<NL>:" and the blank then bring the cursor to 72.
    EXPECT_EQ(t.row(MSG_ROW), "S[" + std::string(62, 'a') + "$]<NL>:");
    EXPECT_EQ(col, 72);

    // control characters of the default show in visible form
    col = prompt_with_default("S", "a\x01\r", CTRL | 'M');
    EXPECT_EQ(t.row(MSG_ROW), "S[a^A<NL>]<NL>:");

    e().set.discmd = FALSE;
    // msg_force puts a known text on the line despite discmd being off, so that an unwanted prompt
    // would be noticed.
    msg_force("kept");
    prompt_with_default("Search ", "abc", CTRL | 'M');
    EXPECT_EQ(t.row(MSG_ROW), "kept");
}

// On a narrow screen the default gives way: its '$' and the prompt's end
// stay on the drawn columns.
TEST(MessageNarrow, PromptWithALongDefault) {
    for (int cols : {40, 30, 80}) {
        TestEditor t(10, cols);
        std::string d(100, 'f');
        int col = prompt_with_default("ISearch: ", d.c_str(), CTRL | '[');
        std::string row = t.row(9);
        EXPECT_NE(row.find("$]<META>:"), std::string::npos) << cols << ": " << row;
        EXPECT_LE(col, cols - 1) << row;
        // a control character never straddles the mark's column
        prompt_with_default("S", (std::string(cols, 'x') + "\x01").c_str(), CTRL | 'M');
        EXPECT_NE(t.row(9).find("$]<NL>:"), std::string::npos) << t.row(9);
    }
}

// echo_char returns the number of columns it used, which is what erasing has to take back later.
// The four calls write side by side, so the row also shows that each width matches what was really
// drawn.
TEST_F(Message, EchoCharWidths) {
    move_cursor(MSG_ROW, 0);
    EXPECT_EQ(echo_char('\r'), 4);
    EXPECT_EQ(echo_char(1), 2);
    EXPECT_EQ(echo_char(0x7F), 2);
    EXPECT_EQ(echo_char('x'), 1);
    EXPECT_EQ(t.row(MSG_ROW), "<NL>^A^?x");
}

}  // namespace
