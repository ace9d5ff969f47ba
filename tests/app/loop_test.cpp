// The command loop: typed text, numeric arguments, keyboard macros, exits.
#include <gtest/gtest.h>

#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "macro/envvars.h"
#include "support/harness.h"

namespace {

// Each case is typed into a fresh editor by the GivesText test, which then compares the whole
// buffer text with the expected one.
struct TypedCase {
    const char* name;
    const char* keys;
    const char* out;  // buffer text after the keys, dot marked with @
};

// GoogleTest prints parameters through this operator, so a failing case shows its name.
std::ostream& operator<<(std::ostream& os, const TypedCase& c) { return os << c.name; }

// Each @ becomes the DOT marker, so a case cannot expect a literal @ in the buffer.
std::string with_dot(const char* s) {
    std::string r;
    for (const char* p = s; *p; ++p) {
        if (*p == '@') r += DOT;
        else r += *p;
    }
    return r;
}

// Negative counts insert nothing, so those cases expect the dot alone without even a newline.
// Recording also runs the keys: "^X(ab^X)" leaves one "ab", and ^U3^XE adds three more, giving
// four.
const TypedCase typed_cases[] = {
    {"plain text", "abc", "abc@\n"},
    {"return splits the line", "ab^Mc", "ab\nc@\n"},
    {"^U gives four", "^Ux", "xxxx@\n"},
    {"^U^U gives sixteen", "^U^Ux", "xxxxxxxxxxxxxxxx@\n"},
    {"^U 1 2 gives twelve", "^U12x", "xxxxxxxxxxxx@\n"},
    {"^U - is minus one", "^U-x", "@"},
    {"^U - 5 is minus five", "^U-5x", "@"},
    {"^U 5 - inserts five minus signs", "^U5-", "-----@\n"},
    {"^U - - runs minus with minus one", "^U--", "@"},
    {"M-5 x inserts five", "M-5x", "xxxxx@\n"},
    {"M-- x inserts nothing", "M--x", "@"},
    {"M-1 2 is twelve", "M-12x", "xxxxxxxxxxxx@\n"},
    {"M-3 ^U restarts from four", "M-3^Ux", "xxxx@\n"},
    {"macro plays back", "^X(ab^X)^XE", "abab@\n"},
    {"macro played three times", "^X(ab^X)^U3^XE", "abababab@\n"},
    {"macro with n <= 0 plays nothing", "^X(ab^X)M-0^XE", "ab@\n"},
    {"macro with nothing recorded", "^X(^X)^XEz", "z@\n"},
};

class Typed : public ::testing::TestWithParam<TypedCase> {};

TEST_P(Typed, GivesText) {
    TestEditor t;
    t.type(GetParam().keys);
    EXPECT_EQ(t.text(), with_dot(GetParam().out)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Loop, Typed, ::testing::ValuesIn(typed_cases));

// M-1 starts an argument, but M-2 still carries its meta flag, so it is looked up as a key instead
// of extending the number. In "M-12x" the plain 2 does extend it.
TEST(Loop, MetaDigitThenFlaggedKeyEndsTheArgument) {
    TestEditor t;
    t.type("M-1M-2");
    EXPECT_EQ(t.message(), "[Key not bound]");
    EXPECT_EQ(t.text(), DOT);
}

// Sixteen ^U already make 4^16 = 4294967296, above the 2147483647 of a 32-bit int.
TEST(Loop, ArgumentsSaturateInsteadOfOverflowing) {
    TestEditor t;
    // 4^20 and a long digit run both pass INT_MAX; typing with a huge
    // count must not overflow. Insert nothing by following with a
    // negative-count-free key: the argument is shown, then aborted.
    t.type("^U^U^U^U^U^U^U^U^U^U^U^U^U^U^U^U^U^U^U^U^G");
    EXPECT_EQ(t.message(), "[Aborted]");
    t.type("M-99999999999999999999^G");
    EXPECT_EQ(t.message(), "[Aborted]");
}

TEST(Loop, RecordingStopsByItselfWhenTheStoreIsFull) {
    TestEditor t;
    t.keys("^X(");
    // The count must stay above NMACRO_KEYS, or the store never fills and recording is still on at
    // the checks.
    for (int i = 0; i < 5000; ++i) t.keys("^B");
    t.run();
    EXPECT_EQ(t.editor().loop.macro_state, MACRO_STOPPED);
    EXPECT_EQ(t.editor().loop.macro_end, NMACRO_KEYS - 1);
    EXPECT_GE(t.term().beeps(), 1);
}

TEST(Loop, AbortStopsRecording) {
    TestEditor t;
    t.type("^X(ab^G");
    EXPECT_EQ(t.editor().loop.macro_state, MACRO_STOPPED);
    EXPECT_EQ(t.message(), "[Aborted]");
}

// The abort key stops a long playback once: the key is used up, and no
// prefix of the macro's keys is left waiting for the key after it.
TEST(Loop, AbortEndsALongPlaybackCleanly) {
    // The second macro holds a two-key command, so the abort can fall between ^X and its second
    // key.
    for (const char* macro : {"a", "a^X="}) {
        TestEditor t;
        t.keys(std::string("^X(") + macro + "^X)^U10000000^XE");
        // Queued before run(), the abort key is already waiting when the playback starts.
        t.keys("^G");
        t.run();
        EXPECT_EQ(t.editor().loop.macro_state, MACRO_STOPPED) << macro;
        EXPECT_EQ(t.message(), "[Aborted]") << macro;
        EXPECT_EQ(t.term().beeps(), 1) << macro;
        EXPECT_EQ(t.editor().loop.prefix_pending, 0) << macro;
        // How many letters went in before the abort is not fixed, so only the growth by one is
        // checked. A leftover ^X prefix would swallow the z.
        size_t before = t.text(false).size();
        t.type("z");
        EXPECT_EQ(t.text(false).size(), before + 1) << macro;
        EXPECT_EQ(t.message(), "[Aborted]") << macro;
    }
}

TEST(Loop, MacroErrors) {
    TestEditor t;
    t.type("^X)");
    EXPECT_EQ(t.message(), "%Macro not active");
    t.type("^X(^X(");
    EXPECT_EQ(t.message(), "%Macro already active");
}

TEST(Loop, UnboundFlaggedKeyBeeps) {
    TestEditor t;
    t.type("^X^Y");
    EXPECT_EQ(t.message(), "[Key not bound]");
    EXPECT_EQ(t.term().beeps(), 1);
}

// The argument 3 becomes the exit status, and the changed buffer raises no question. Bit 0x04 of
// gflags marks that the editor is leaving.
TEST(Loop, ExitWithArgumentGivesStatusWithoutAsking) {
    TestEditor t;
    t.set_text("x\n");
    t.editor().cur_buffer->buf_flags |= B_CHANGED;
    EXPECT_EQ(t.type("^U3^X^C"), 3);
    EXPECT_TRUE(t.editor().set.gflags & 0x04);
}

TEST(Loop, ExitAsksAboutModifiedBuffers) {
    TestEditor t;
    t.editor().cur_buffer->buf_flags |= B_CHANGED;
    // The n answers the question and keeps the editor running, so the same editor can be asked
    // again.
    t.type("^X^Cn");
    EXPECT_FALSE(t.editor().set.gflags & 0x04);
    t.type("^X^Cy");
    EXPECT_TRUE(t.editor().set.gflags & 0x04);
}

TEST(Loop, ChangedInvisibleBufferDoesNotCountAsModified) {
    TestEditor t;
    Buffer* b = t.editor().buffer_list;  // "[Buffers]" sorts first
    ASSERT_TRUE(b->buf_flags & B_INVISIBLE);
    b->buf_flags |= B_CHANGED;
    // No answer is typed after ^X^C, so the exit has to go through without a question.
    EXPECT_EQ(t.type("^X^C"), 0);
    EXPECT_TRUE(t.editor().set.gflags & 0x04);
}

TEST(Loop, ViewModeRefusesTyping) {
    TestEditor t;
    t.editor().cur_buffer->modes |= VIEW;
    t.type("a");
    EXPECT_EQ(t.message(), "[Key illegal in VIEW mode]");
    EXPECT_EQ(t.text(), DOT);
}

// The tab starts at column 1 and reaches further than one column, so x goes in before it and b
// keeps its place.
TEST(Loop, OverwriteKeepsATabBeforeItsLastColumn) {
    TestEditor t;
    t.set_text("a" + DOT + "\tb\n");
    t.editor().cur_buffer->modes |= OVER;
    t.type("x");
    EXPECT_EQ(t.text(), "ax" + DOT + "\tb\n");
}

TEST(Loop, OverwriteReplacesCharacters) {
    TestEditor t;
    t.set_text(DOT + "abc\n");
    t.editor().cur_buffer->modes |= OVER;
    // The first three letters replace abc; at the line's end w has nothing to replace and is
    // inserted before the newline.
    t.type("xyzw");
    EXPECT_EQ(t.text(), "xyzw" + DOT + "\n");
}

TEST(Loop, HookTargets) {
    TestEditor t;
    KeyBinding b{};
    EXPECT_EQ(set_hook_target(&b, "forward-character"), TRUE);
    EXPECT_EQ(b.kind, BIND_COMMAND);
    // The binding already holds a command here, so the check of its kind below shows that a failed
    // lookup leaves it in place.
    EXPECT_EQ(set_hook_target(&b, "no-such-thing"), FALSE);
    EXPECT_EQ(t.message(), "[No such function]");
    EXPECT_EQ(b.kind, BIND_COMMAND);
    EXPECT_EQ(set_hook_target(&b, ""), TRUE);
    EXPECT_EQ(b.kind, BIND_NONE);
}

}  // namespace
