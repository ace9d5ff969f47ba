/*
 * Checks the test support itself: buffer text with dot and mark, parsing of key text, tables of
 * key cases, and temporary directories. A row known to be wrong is played too, to prove that the
 * tables can fail.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/table.h"
#include "support/tempdir.h"

TEST(Harness, TextRoundTripsWithDotAndMark) {
    TestEditor t;
    for (std::string s : std::vector<std::string>{"", "\n", "ab\ncd\n", "ab\n" + DOT,
                          "a" + DOT + "b\n", MARK + "x\n" + DOT + "\n"}) {
        t.set_text(s);
        std::string want = s;
        // Text given without a dot gets it at the very start, so reading it back shows one there.
        if (s.find(DOT) == std::string::npos) want = DOT + s;
        EXPECT_EQ(t.text(true, true), want) << s;
    }
}

TEST(Harness, KeyTextParsesAsTyped) {
    // The literal holds a single backslash, which makes the next "^" an ordinary character. "M-<"
    // becomes two keys, the meta prefix and "<".
    auto k = parse_key_text("a^XM-<\\^FNP");
    ASSERT_EQ(k.size(), 6u);
    EXPECT_EQ(k[0], 'a');
    EXPECT_EQ(k[1], CTRL | 'X');
    EXPECT_EQ(k[2], CTRL | '[');
    EXPECT_EQ(k[3], '<');
    EXPECT_EQ(k[4], '^');
    EXPECT_EQ(k[5], SPEC | 'P');
}

TEST(Harness, KeyCaseTablesPlayEachRowOnAFreshEditor) {
    const KeyCase cases[] = {
        {"typing", S("ab@\n"), "cd", S("abcd@\n")},
        {"mark kept", S("*ab@\n"), "^B", S("*a@b\n")},
        {"message", S("@"), "^X^Y", S("@"), "[Key not bound]"},
        {"rc runs first", S("@"), "x", S("rc x@\n"), "", "insert-string \"rc \""},
    };
    play_key_cases(cases);
    // a row that does not hold fails, naming its case
    EXPECT_NONFATAL_FAILURE(play_key_case({"wrong row", S("@"), "x", S("y@\n")}), "wrong row");
}

TEST(Harness, TempDirIsRemovedWithWhatItHolds) {
    std::string path;
    {
        TempDir dir("ormle_harness");
        ASSERT_TRUE(dir.ok());
        path = dir.path();
        EXPECT_EQ(dir.get(dir.put("a.txt", "bytes\n").substr(path.size() + 1)), "bytes\n");
        std::filesystem::create_directory(dir.file("locked"));
        dir.put("locked/inner", "x");
        // Without write and search permission an ordinary user cannot delete inner, so cleanup has
        // to restore access first.
        std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_read);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}
