// Conversions between texts, numbers and truth values; token kinds; the
// token splitter.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "macro/tokens.h"
#include "macro/values.h"
#include "support/harness.h"

namespace {

// The parser skips leading blanks, takes one minus and then one plus, and reads digits until
// something else appears. So "-+5" gives -5, while "+-5" and "--5" meet a sign where a digit is
// due and give 0. The twenty nines come to 1661992959 modulo 2^32, which is below 2^31 and so
// stays positive.
TEST(TextToInt, Table) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0", 0},           {"42", 42},         {"-5", -5},        {"-+5", -5},
        {"+-5", 0},         {"+7", 7},          {"12abc", 12},     {"ERROR", 0},
        {"", 0},            {"  \t 9", 9},      {"3.9", 3},        {"4 5", 4},
        {"-", 0},           {"--5", 0},         {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        // digit accumulation wraps modulo 2^32 instead of overflowing
        {"2147483648", INT_MIN},
        {"4294967296", 0},
        {"4294967297", 1},
        {"99999999999999999999", (int32_t)(uint32_t)1661992959u},
    };
    for (const Case& c : cases) EXPECT_EQ(text_to_int(c.text), c.value) << c.text;
}

// INT_MIN is in the table because it has no positive counterpart: a conversion that negated it as
// a signed number first would overflow.
TEST(IntToText, Table) {
    TestEditor te;
    struct Case {
        int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"}, {7, "7"}, {-7, "-7"}, {100, "100"},
        {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
    };
    for (const Case& c : cases) EXPECT_STREQ(int_to_text(c.value), c.text) << c.value;
}

// A capital T or F as the first character decides the answer; any other text counts as true when
// its number is not zero. Hence "true" and "yes" are false, since both read as 0, and " 3" is true
// because leading blanks are skipped.
TEST(TextToBool, Table) {
    struct Case {
        const char* text;
        bool value;
    } cases[] = {
        {"TRUE", true},   {"T", true},      {"Tuesday", true}, {"7", true},
        {"-1", true},     {"FALSE", false}, {"F", false},      {"Friday", false},
        {"0", false},     {"", false},      {"ERROR", false},  {"yes", false},
        {"true", false},  {"false", false}, {" 3", true},
    };
    for (const Case& c : cases) EXPECT_EQ(text_to_bool(c.text), c.value) << c.text;
    EXPECT_STREQ(bool_to_text(true), "TRUE");
    EXPECT_STREQ(bool_to_text(false), "FALSE");
}

// Accepts blanks, one sign, digits with at most one point, then blanks. No digit is required, so
// the empty text and a lone sign or point pass. "1 2" fails because nothing but blanks may follow
// the first blank after a digit.
TEST(TextIsNumber, Table) {
    struct Case {
        const char* text;
        bool value;
    } cases[] = {
        {"", true},     {"   ", true},  {"+", true},    {"-", true},     {".", true},
        {"12", true},   {"-1.5", true}, {" 4 \t", true}, {"+.5", true},
        {"1.2.3", false}, {"5x", false}, {"x", false},  {"1 2", false},  {"--1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(text_is_number(c.text), c.value) << '"' << c.text << '"';
}

// Positions count from 1, and 0 means not found. An empty pattern matches at 1 except in an empty
// text. "ab" in "aab" needs a fresh start at the second character after the first attempt has half
// matched.
TEST(FindSubstring, CaseFoldingFollowsExactMode) {
    TestEditor te;
    struct Case {
        const char* text;
        const char* pattern;
        int loose, exact;
    } cases[] = {
        {"Hello", "LL", 3, 0},  {"Hello", "ll", 3, 3}, {"Hello", "", 1, 1},
        {"", "", 0, 0},         {"", "a", 0, 0},       {"abc", "abcd", 0, 0},
        {"abcabc", "CA", 3, 0}, {"abc", "x", 0, 0},    {"aab", "ab", 2, 2},
    };
    // The mode bit belongs to the current buffer, so each case clears and sets it explicitly and
    // does not depend on the case before.
    for (const Case& c : cases) {
        te.editor().cur_buffer->modes &= ~EXACT;
        EXPECT_EQ(find_substring(c.text, c.pattern), c.loose) << c.text << " / " << c.pattern;
        te.editor().cur_buffer->modes |= EXACT;
        EXPECT_EQ(find_substring(c.text, c.pattern), c.exact) << c.text << " / " << c.pattern;
    }
}

// A sign does not make a number token: "-5" is a word, although text_to_int would read it as -5.
// The last case starts with byte 0xE9, which is negative where char is signed and must still be
// classed as a word.
TEST(TokenKind, ByFirstCharacter) {
    struct Case {
        const char* token;
        int kind;
    } cases[] = {
        {"", TOK_EMPTY},          {"@x", TOK_PROMPT},   {"#buf", TOK_BUFFER},
        {"%v", TOK_USER_VAR},     {"$fillcol", TOK_ENV_VAR}, {"&add", TOK_FUNCTION},
        {"!if", TOK_DIRECTIVE},   {"*label", TOK_LABEL}, {"0", TOK_NUMBER},
        {"9lives", TOK_NUMBER},   {"\"q", TOK_QUOTED},  {"-5", TOK_WORD},
        {"+5", TOK_WORD},         {"word", TOK_WORD},   {"\xe9t\xe9", TOK_WORD},
    };
    for (const Case& c : cases) EXPECT_EQ(token_kind(c.token), c.kind) << c.token;
}

// Signed overflow is undefined in C++, and INT_MIN / -1 can even trap, so these helpers fix a
// wrapped result: 65536 * 65536 is 2^32, which becomes 0. Division truncates toward zero and the
// remainder takes the sign of the dividend: -7 is -3 * 2 - 1.
TEST(WrapArithmetic, SmallestIntegerIsDefined) {
    EXPECT_EQ(wrap_add(INT_MAX, 1), INT_MIN);
    EXPECT_EQ(wrap_sub(INT_MIN, 1), INT_MAX);
    EXPECT_EQ(wrap_mul(65536, 65536), 0);
    EXPECT_EQ(wrap_mul(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(wrap_neg(INT_MIN), INT_MIN);
    EXPECT_EQ(wrap_abs(INT_MIN), INT_MIN);
    EXPECT_EQ(wrap_abs(-3), 3);
    EXPECT_EQ(wrap_div(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(wrap_mod(INT_MIN, -1), 0);
    EXPECT_EQ(wrap_div(-7, 2), -3);
    EXPECT_EQ(wrap_mod(-7, 2), -1);
    EXPECT_EQ(wrap_mod(7, -2), 1);
}

// A quoted token keeps its opening quote, which later marks its kind, and loses the closing one.
// The blank after a closing quote stays in the rest, while the blank ending a plain token is
// consumed. A tilde before an unlisted letter yields that letter, and a tilde at the end of the
// line disappears.
TEST(SplitToken, Table) {
    struct Case {
        const char* line;
        const char* token;
        const char* rest;
    } cases[] = {
        {"  abc def", "abc", "def"},
        {"\"a b\" c", "\"a b", " c"},
        {"x\"y z\" w", "x\"y z", " w"},
        {"~\"q", "\"q", ""},
        {"a~tb", "a\tb", ""},
        {"~~", "~", ""},
        {"a~", "a", ""},
        {"~n~r~l~b~e~f~x", "\r\r\n\b\x1b\f" "x", ""},
        {"", "", ""},
        {"\t", "", ""},
    };
    for (const Case& c : cases) {
        char buf[128];
        const char* rest = split_token(c.line, buf, sizeof buf);
        EXPECT_STREQ(buf, c.token) << c.line;
        EXPECT_STREQ(rest, c.rest) << c.line;
    }
}

// Five bytes hold four characters and the terminator. The remaining "efgh" is skipped too, so it
// cannot turn up as the next token.
TEST(SplitToken, LongTokenIsCutAndConsumed) {
    char buf[5];
    const char* rest = split_token("abcdefgh next", buf, sizeof buf);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_STREQ(rest, "next");
}

// "abc" with its terminator fills the four bytes exactly, so it is the longest text that fits. A
// refused copy_whole leaves the old text in place, whereas copy_cut stores what fits.
TEST(BoundedCopies, WholeOrNothing) {
    char buf[4] = "old";
    EXPECT_FALSE(copy_whole(buf, sizeof buf, "abcd"));
    EXPECT_STREQ(buf, "old");
    EXPECT_TRUE(copy_whole(buf, sizeof buf, "abc"));
    EXPECT_STREQ(buf, "abc");
    copy_cut(buf, sizeof buf, "wxyz");
    EXPECT_STREQ(buf, "wxy");
}

}  // namespace
