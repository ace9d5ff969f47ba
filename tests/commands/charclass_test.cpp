/*
 * Checks which bytes count as letters and as word characters, and how letters change case. The
 * case tests go through pairs in both directions and then through bytes that must map to
 * themselves. The word tests swap the built-in set for a given one and back, and ask about the
 * character at the dot. Every test makes a TestEditor before its first call.
 */
#include "text/charclass.h"

#include <gtest/gtest.h>

#include "support/harness.h"

TEST(CaseMaps, AsciiAndLatin1LettersPairUp) {
    TestEditor t;
    struct Case { int lower, upper; };
    // The two cases lie 0x20 apart, as in 0xE9 - 0xC9. The range is taken whole, so 0xF7 and 0xD7,
    // the Latin-1 division and multiplication signs, pair up as well.
    for (Case c : {Case{'a', 'A'}, {'z', 'Z'}, {0xE0, 0xC0}, {0xE9, 0xC9}, {0xF7, 0xD7}, {0xFD, 0xDD}}) {
        EXPECT_EQ(to_upper((unsigned char)c.lower), c.upper) << c.lower;
        EXPECT_EQ(to_lower((unsigned char)c.upper), c.lower) << c.upper;
        EXPECT_EQ(flip_case((unsigned char)c.lower), c.upper);
        EXPECT_EQ(flip_case((unsigned char)c.upper), c.lower);
        EXPECT_TRUE(is_lower((unsigned char)c.lower));
        EXPECT_TRUE(is_upper((unsigned char)c.upper));
        EXPECT_FALSE(is_upper((unsigned char)c.lower));
    }
}

TEST(CaseMaps, BytesOutsideTheRangesAreNotLetters) {
    TestEditor t;
    // Mostly the direct neighbours of the letter ranges, where a bound wrong by one would show.
    for (int c : std::initializer_list<int>{'@', '[', '`', '{', '0', '_', 0x7F, 0x80, 0xBF, 0xDE, 0xDF, 0xFE, 0xFF, 0}) {
        EXPECT_FALSE(char_is_letter((unsigned char)c)) << c;
        EXPECT_EQ(to_upper((unsigned char)c), c);
        EXPECT_EQ(to_lower((unsigned char)c), c);
        EXPECT_EQ(flip_case((unsigned char)c), c);
    }
    EXPECT_EQ(to_upper('A'), 'A');
    EXPECT_EQ(to_lower('a'), 'a');
}

TEST(WordChars, BuiltInSetIsLettersDigitsAndUnderscore) {
    TestEditor t;
    for (int c : std::initializer_list<int>{'a', 'Z', '0', '9', '_', 0xE9, 0xC0})
        EXPECT_TRUE(is_word_char((unsigned char)c)) << c;
    for (int c : std::initializer_list<int>{' ', '-', '.', '\t', 0xDF, 0xFF, 0x80})
        EXPECT_FALSE(is_word_char((unsigned char)c)) << c;
}

TEST(WordChars, WcharsReplacesTheSetAndEmptyRestoresIt) {
    TestEditor t;
    word_chars_set("abc-\xE9");
    EXPECT_TRUE(is_word_char('-'));
    EXPECT_TRUE(is_word_char(0xE9));
    EXPECT_FALSE(is_word_char('d'));
    EXPECT_FALSE(is_word_char('_'));
    char out[8];
    word_chars_get(out, sizeof out);
    EXPECT_STREQ(out, "-abc\xE9");  // in code order
    char small[3];
    word_chars_get(small, sizeof small);
    // Three bytes hold two characters and the terminator, so the list is cut short.
    EXPECT_STREQ(small, "-a");

    word_chars_set("");
    EXPECT_TRUE(is_word_char('d'));
    EXPECT_FALSE(is_word_char('-'));
    word_chars_get(out, sizeof out);
    // The built-in set reads back as an empty string, not as a list of its characters.
    EXPECT_STREQ(out, "");
}

TEST(WordChars, DotInWordIsFalseAtLineEnd) {
    TestEditor t;
    t.set_text("a" + DOT + "b c\n");
    EXPECT_TRUE(dot_in_word());
    t.set_text("ab " + DOT + "c\n");
    EXPECT_TRUE(dot_in_word());
    // Only the character after the dot counts: standing just behind "ab" is not in a word.
    t.set_text("ab" + DOT + " c\n");
    EXPECT_FALSE(dot_in_word());
    t.set_text("abc" + DOT + "\nd\n");
    EXPECT_FALSE(dot_in_word());
    t.set_text("abc\n" + DOT);
    EXPECT_FALSE(dot_in_word());
}
