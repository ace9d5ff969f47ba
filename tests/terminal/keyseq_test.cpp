// The key-sequence trie: what enters it, what stays out, and how the pool ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/records.h"
#include "terminal/keyseq.h"

namespace {

// The size is taken from the string, not from a terminating NUL, and bytes such as 0x9B are passed
// as unsigned.
KeySeqResult add(KeySeqMap& m, const std::string& s, int code) {
    return m.add((const unsigned char*)s.data(), (int)s.size(), code);
}

// Walks the map as the reader does: the code of a complete sequence, -1 for
// a sequence that stops short or leaves the map.
int lookup(const KeySeqMap& m, const std::string& s) {
    int n = m.root();
    for (size_t i = 0; i < s.size(); ++i) {
        n = m.match(n, (unsigned char)s[i]);
        if (n < 0) return -1;
        // A node without a child ends a sequence. Its code counts only if the string ends there
        // too; with bytes left over the answer is -1.
        if (m.node(n).child < 0) return i + 1 == s.size() ? m.node(n).code : -1;
        n = m.node(n).child;
    }
    // The bytes ran out on a node that still has children, as with ESC O when only ESC O A and ESC
    // O B are known, or the string was empty.
    return -1;
}

}  // namespace

TEST(KeySeqMap, SequencesSharePrefixesAndKeepTheirCodes) {
    KeySeqMap m;
    EXPECT_EQ(add(m, "\033OA", SPEC | 'P'), KeySeqResult::added);
    EXPECT_EQ(add(m, "\033OB", SPEC | 'N'), KeySeqResult::added);
    EXPECT_EQ(add(m, "\033[2~", SPEC | 'C'), KeySeqResult::added);
    EXPECT_EQ(add(m, "\233A", SPEC | 'F'), KeySeqResult::added);
    // ESC O A, B (one new node), [ 2 ~ (three), then 0x9B A (two)
    EXPECT_EQ(m.nodes_used(), 3 + 1 + 3 + 2);
    EXPECT_EQ(lookup(m, "\033OA"), SPEC | 'P');
    EXPECT_EQ(lookup(m, "\033OB"), SPEC | 'N');
    EXPECT_EQ(lookup(m, "\033[2~"), SPEC | 'C');
    EXPECT_EQ(lookup(m, "\233A"), SPEC | 'F');
    EXPECT_EQ(lookup(m, "\033OC"), -1);
    EXPECT_EQ(lookup(m, "\033O"), -1);

    // Only first bytes count: 'O' is in the map, but as the second byte of ESC O A.
    EXPECT_TRUE(m.starts_sequence(0x1B));
    EXPECT_TRUE(m.starts_sequence(0x9B));
    EXPECT_FALSE(m.starts_sequence('O'));
    EXPECT_FALSE(m.starts_sequence('a'));
}

// A code is found only at a node without children, so one given to the prefix ESC [ 1 could never
// be reached while ESC [ 1 5 ~ is there. Both repeats must leave the node count and the old code
// as they were.
TEST(KeySeqMap, ExistingSequencesAndPrefixesKeepTheOldCode) {
    KeySeqMap m;
    ASSERT_EQ(add(m, "\033[15~", SPEC | '5'), KeySeqResult::added);
    int used = m.nodes_used();
    EXPECT_EQ(add(m, "\033[15~", SPEC | '9'), KeySeqResult::exists);
    EXPECT_EQ(add(m, "\033[1", SPEC | '8'), KeySeqResult::exists);   // a prefix
    EXPECT_EQ(m.nodes_used(), used);
    EXPECT_EQ(lookup(m, "\033[15~"), SPEC | '5');
}

// Giving the final A a child would turn ESC [ A into a mere prefix and lose its code. The count of
// 3 shows that no node was taken for the refused B.
TEST(KeySeqMap, ASequenceContinuingACompleteOneIsNotAdded) {
    KeySeqMap m;
    ASSERT_EQ(add(m, "\033[A", SPEC | 'P'), KeySeqResult::added);
    EXPECT_EQ(add(m, "\033[AB", SPEC | 'Z'), KeySeqResult::unreachable);
    EXPECT_EQ(lookup(m, "\033[A"), SPEC | 'P');
    EXPECT_EQ(m.nodes_used(), 3);
}

// A sequence needs at least two bytes. A lone DEL stays out, so it doesn't count as the start of a
// sequence. A root of -1 means an empty map.
TEST(KeySeqMap, ShortAndNullSequencesAreIgnored) {
    KeySeqMap m;
    EXPECT_EQ(m.add(nullptr, 0, 1), KeySeqResult::ignored);
    EXPECT_EQ(add(m, "\177", CTRL | 'H'), KeySeqResult::ignored);
    EXPECT_EQ(add(m, "", 1), KeySeqResult::ignored);
    EXPECT_EQ(m.nodes_used(), 0);
    EXPECT_FALSE(m.starts_sequence(0x7F));
    EXPECT_EQ(m.root(), -1);
}

TEST(KeySeqMap, APoolWithoutRoomLeavesTheMapUnchanged) {
    KeySeqMap m;
    // 99 sequences of three fresh bytes: 297 nodes
    for (int i = 0; i < 99; ++i) {
        // The first bytes run from 0x80 to 0xE2, all different, so no prefix is shared and each
        // sequence costs three nodes.
        std::string s = {(char)(0x80 + i), 'x', 'y'};
        ASSERT_EQ(add(m, s, 1000 + i), KeySeqResult::added) << i;
    }
    ASSERT_EQ(m.nodes_used(), 297);
    // Three nodes are left here, as the 1 and 2 taken below fill the pool. The add must be refused
    // whole: a partly entered sequence would use up nodes and make 0x01 look like a first byte.
    EXPECT_EQ(add(m, "\001abc", 7), KeySeqResult::full);   // needs 4
    EXPECT_EQ(m.nodes_used(), 297);
    EXPECT_FALSE(m.starts_sequence(0x01));
    EXPECT_EQ(add(m, std::string("\200xz"), 8), KeySeqResult::added);   // needs 1
    EXPECT_EQ(add(m, "\002a", 9), KeySeqResult::added);                  // the last two
    EXPECT_EQ(m.nodes_used(), NKEYSEQ_NODES);
    // Even the single node for 'w' is lacking now, and the refusal must not disturb its siblings
    // 'y' and 'z'.
    EXPECT_EQ(add(m, "\200xw", 10), KeySeqResult::full);
    EXPECT_EQ(lookup(m, "\200xz"), 8);
    EXPECT_EQ(lookup(m, "\002a"), 9);
    EXPECT_EQ(lookup(m, "\200xy"), 1000);
}
