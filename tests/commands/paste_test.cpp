// Bracketed paste through the editor: the text goes in as it was copied
// (no indenting, wrapping, electric keys or abbreviations), in one undo
// step; at a prompt it joins the reply; VIEW refuses it; a keyboard macro
// records it as typed text.
#include <gtest/gtest.h>

#include "commands/abbrev.h"
#include "core/commands.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/message.h"
#include "support/harness.h"
#include "terminal/keydecode.h"

namespace {

void paste(TestEditor& t, const std::string& bytes) {
    t.term().add_key(PASTE_BEGIN);
    t.term().add_text(bytes);
    t.term().add_key(PASTE_END);
}

}  // namespace

TEST(Paste, TheTextGoesInAsItWasCopied) {
    TestEditor t;
    t.set_text(S("{\n    @\n"));
    Buffer* bp = t.editor().cur_buffer;
    bp->modes |= CMODE | WRAP | ABBREV;
    t.editor().set.fillcol = 10;
    add_abbreviation("teh", "the");
    // CR LF, LF and CR line ends; indentation, braces, a hash and spaces
    // beyond the fill column; an abbreviation
    const std::string copied = "if (x) {\r\n\tteh y;\n}\r#define Z 1 2 3 4 5 6 7 8\n";
    paste(t, copied);
    t.run();
    EXPECT_EQ(t.text(), S("{\n    if (x) {\n\tteh y;\n}\n#define Z 1 2 3 4 5 6 7 8\n@\n"));
    // one undo takes the whole paste back, and only it
    t.type("x^_");
    EXPECT_EQ(t.text(false), "{\n    if (x) {\n\tteh y;\n}\n#define Z 1 2 3 4 5 6 7 8\n\n");
    t.type("^_");
    EXPECT_EQ(t.text(), S("{\n    @\n"));
}

TEST(Paste, BytesOfEveryKindStayAndLargePastesAreOneInsertion) {
    TestEditor t;
    t.set_text(S("a@b\n"));
    std::string copied;
    for (int i = 1; i < 256; ++i)
        if (i != '\r' && i != '\n') copied += (char)i;
    paste(t, copied);
    t.run();
    EXPECT_EQ(t.text(false), "a" + copied + "b\n");
    // ten thousand lines in one step of undo
    t.set_text(S("@\n"));
    std::string lines;
    for (int i = 0; i < 10000; ++i) lines += "line " + std::to_string(i) + "\n";
    paste(t, lines);
    t.run();
    EXPECT_EQ(t.text(false), lines + "\n");
    t.type("^_");
    EXPECT_EQ(t.text(false), "\n");
}

TEST(Paste, AtAPromptItJoinsTheReplyWithoutEndingIt) {
    TestEditor t;
    t.set_text(S("@\n"));
    paste(t, "ab\ncd");
    t.term().add_text("e\r");
    char reply[64];
    ASSERT_EQ(get_reply("Text: ", reply, sizeof reply), TRUE);
    EXPECT_EQ(std::string(reply), "ab\rcde");
    EXPECT_EQ(t.text(), S("@\n"));
}

TEST(Paste, ViewRefusesItAndAMacroRecordsItAsTyped) {
    TestEditor t;
    t.set_text(S("@x\n"));
    t.editor().cur_buffer->modes |= VIEW;
    paste(t, "pasted");
    t.run();
    EXPECT_EQ(t.message(), "[Key illegal in VIEW mode]");
    EXPECT_EQ(t.text(), S("@x\n"));
    t.editor().cur_buffer->modes &= ~VIEW;

    t.keys("^X(");
    paste(t, "ab\ncd");
    t.keys("^X)");
    t.run();
    EXPECT_EQ(t.text(), S("ab\ncd@x\n"));
    for (int i = 0; i < t.editor().loop.macro_end; ++i) {
        EXPECT_NE(t.editor().loop.macro_keys[i], PASTE_BEGIN);
        EXPECT_NE(t.editor().loop.macro_keys[i], PASTE_END);
    }
    // played back it waits for nothing: the keys after it are read as keys
    t.type("^XeZ");
    EXPECT_EQ(t.text(), S("ab\ncdab\ncdZ@x\n"));
}

TEST(Paste, AQuestionAnArgumentAQuoteOrAKeyPromptNeverTakesItAsKeys) {
    TestEditor t;
    // a yes/no question: the paste is no answer, and none of it is typed
    t.set_text(S("@x\n"));
    t.editor().cur_buffer->buf_flags |= B_CHANGED;
    t.keys("^X^C");
    paste(t, "yq");
    t.keys("n");
    t.run();
    EXPECT_EQ(t.text(), S("@x\n"));
    // after an argument or quote-character the paste still goes in as it
    // was copied, in one undo step
    for (const char* before : {"^U", "^Q"}) {
        t.set_text(S("{\n    @\n"));
        t.editor().cur_buffer->modes |= CMODE;
        t.keys(before);
        paste(t, "a\nb");
        t.run();
        EXPECT_EQ(t.text(), S("{\n    a\nb@\n")) << before;
        t.type("^_");
        EXPECT_EQ(t.text(), S("{\n    @\n")) << before;
    }
    // describe-key: nothing of the paste reaches the text
    t.keys("^X?");
    paste(t, "zz");
    t.run();
    EXPECT_EQ(t.text(), S("{\n    @\n"));
}
