#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/bindings.h"
#include "support/harness.h"

namespace {

std::string text_of_key(KeyCode c) {
    char buf[KEYTEXT_LEN];
    return key_to_text(c, buf);
}

KeyCode key_of_text(const std::string& s) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", s.c_str());
    return text_to_key(buf);
}

}  // namespace

// Codes whose text converts back to the same code.
TEST(KeyText, BothWays) {
    TestEditor t;
    struct Case {
        KeyCode code;
        const char* text;
    } cases[] = {
        {CTRL | ' ', "^@"},
        {META | CTRL | 'X', "M-^X"},
        {CTLX | 'A', "^XA"},
        {CTRL | 'X', "^X"},
        {CTLX | CTRL | 'F', "^X^F"},
        {CTLX | ' ', "^X "},
        {META | ' ', "M- "},
        {CTRL | '?', "^?"},
        {CTRL | '[', "^["},
        {SPEC | 'P', "FNP"},
        {SPEC | CTRL | 'B', "FN^B"},
        {ALTD | 'B', "A-B"},
        {SHFT | SPEC | '1', "S-FN1"},
        {MOUS | 'a', "MSa"},
        {CTLX | ALTD | SHFT | MOUS | META | SPEC | CTRL | 'Z', "^XA-S-MSM-FN^Z"},
        {'a', "a"},
        {'^', "^"},
        {0xE9, "\xE9"},
        {0xFF, "\xFF"},
        {0x80, "\x80"},
        {META | 0xC9, "M-\xC9"},
        {CTRL | 0xE9, "^\xE9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_of_key(c.code), c.text) << std::hex << c.code;
        EXPECT_EQ(key_of_text(c.text), c.code) << c.text;
    }
}

// Texts that read as a different spelling of a key.
TEST(KeyText, TextToKeyNormalises) {
    TestEditor t;
    struct Case {
        const char* text;
        KeyCode code;
    } cases[] = {
        {"^Xa", CTLX | 'A'},          // a prefixed letter is upper-cased
        {"M-a", META | 'A'},
        {"^a", CTRL | 'a'},           // but not after ^ alone
        {"FNa", SPEC | 'a'},          // nor on a function key
        {"A-a", ALTD | 'a'},
        {"^XM-a", CTLX | META | 'A'},
        {"\x01", CTRL | 'A'},         // a raw control character
        {"M-\x1B", META | CTRL | '['},
        {"M-\xE9", META | 0xC9},      // Latin-1 letters fold too
        {"\xE9", 0xE9},               // high bytes carry no flags
        {"^X\xFF", CTLX | 0xFF},
        {"^", '^'},
        {"M-^@", META | CTRL | ' '},
    };
    for (const Case& c : cases) EXPECT_EQ(key_of_text(c.text), c.code) << c.text;
}

// The end of the text is never taken for a control character: the
// terminator stays where it was.
TEST(KeyText, EndOfTextIsKept) {
    TestEditor t;
    struct Case {
        const char* text;
        KeyCode code;
    } cases[] = {{"", 0}, {"M-", META}, {"FN", SPEC}, {"^XM-", CTLX | META}};
    for (const Case& c : cases) {
        char buf[8] = {};
        std::strcpy(buf, c.text);
        buf[std::strlen(c.text) + 1] = 'z';  // would be read if the NUL moved
        EXPECT_EQ(text_to_key(buf), c.code) << c.text;
        EXPECT_EQ(std::strlen(buf), std::strlen(c.text)) << c.text;
    }
}

TEST(KeyText, ControlAtBecomesSpaceInPlace) {
    TestEditor t;
    char buf[] = "^@";
    EXPECT_EQ(text_to_key(buf), CTRL | ' ');
    EXPECT_STREQ(buf, "^ ");
}
