#include <gtest/gtest.h>

#include <vector>

#include "support/harness.h"

TEST(Harness, TextRoundTripsWithDotAndMark) {
    TestEditor t;
    for (std::string s : std::vector<std::string>{"", "\n", "ab\ncd\n", "ab\n" + DOT,
                          "a" + DOT + "b\n", MARK + "x\n" + DOT + "\n"}) {
        t.set_text(s);
        std::string want = s;
        if (s.find(DOT) == std::string::npos) want = DOT + s;
        EXPECT_EQ(t.text(true, true), want) << s;
    }
}

TEST(Harness, KeyTextParsesAsTyped) {
    auto k = parse_key_text("a^XM-<\\^FNP");
    ASSERT_EQ(k.size(), 6u);
    EXPECT_EQ(k[0], 'a');
    EXPECT_EQ(k[1], CTRL | 'X');
    EXPECT_EQ(k[2], CTRL | '[');
    EXPECT_EQ(k[3], '<');
    EXPECT_EQ(k[4], '^');
    EXPECT_EQ(k[5], SPEC | 'P');
}
