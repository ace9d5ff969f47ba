// The Unicode rules of the text: clusters found the same way forward and
// back, their cells, letters of every script for words, and case changes
// whose bytes change in length undoing whole.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include "core/commands.h"
#include "support/harness.h"
#include "support/u8.h"
#include "text/charclass.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace {

// Puts a test editor into UTF-8 mode. Each test builds one before it calls the text functions,
// even those that take only bytes, because the locale is shared by the whole process and stays set
// after this object is gone.
struct Utf8Editor {
    TestEditor t;
    Utf8Editor() : t(24, 80) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
        t.editor().set.utf8 = true;
        // Runs last, once the locale and the utf8 setting are both in place.
        charclass_init();
    }
    // Queues the whole string as keys first, then lets the editor run through them.
    void type_bytes(const std::string& s) {
        // A control byte becomes CTRL plus its letter: 0x18 ^ 0x40 is 0x58, so ^X, and 0x7F gives
        // ^?. The loop variable is unsigned so that bytes from 0x80 up stay positive key codes.
        for (unsigned char c : s) t.term().add_key(c < 0x20 || c == 0x7F ? (CTRL | (c ^ 0x40)) : c);
        t.run();
    }
};


const std::string ACUTE = u8(0x301);
// Three emoji of 4 bytes held together by two joiners of 3 bytes: 18 bytes that count as one
// cluster.
const std::string FAMILY = u8(0x1F468) + u8(0x200D) + u8(0x1F469) + u8(0x200D) + u8(0x1F467);
const std::string FLAG = u8(0x1F1EB) + u8(0x1F1F7);

}  // namespace

TEST(Clusters, ForwardAndBackAgree) {
    Utf8Editor u;
    // The clusters, put end to end, must give back the text exactly.
    struct Case {
        std::string text;
        std::vector<std::string> clusters;
    } cases[] = {
        {"e" + ACUTE + "x", {"e" + ACUTE, "x"}},
        {"a" + FAMILY + "b", {"a", FAMILY, "b"}},
        {FLAG + FLAG + u8(0x1F1EB), {FLAG, FLAG, u8(0x1F1EB)}},   // pairs, and one left over
        {u8(0x1112) + u8(0x1161) + u8(0x11AB) + u8(0xD55C), {u8(0x1112) + u8(0x1161) + u8(0x11AB), u8(0xD55C)}},
        {u8(0x1F44D) + u8(0x1F3FB) + "!", {u8(0x1F44D) + u8(0x1F3FB), "!"}},
        // a stray byte, a control and a bidirectional control stand alone
        {"e\xff" + ACUTE + "\t" + ACUTE + u8(0x202E) + ACUTE, {"e", "\xff", ACUTE, "\t", ACUTE, u8(0x202E), ACUTE}},
        {"#" + u8(0xFE0F) + u8(0x20E3), {"#" + u8(0xFE0F) + u8(0x20E3)}},
    };
    for (const Case& c : cases) {
        auto t = reinterpret_cast<const unsigned char*>(c.text.data());
        int len = (int)c.text.size();
        std::vector<std::string> got;
        std::vector<int> starts;
        // The step is the cluster length itself, so cluster_len must return at least 1 even on a
        // stray byte, or the walk would not end.
        for (int off = 0; off < len; off += cluster_len(t, len, off)) {
            starts.push_back(off);
            got.push_back(c.text.substr(off, cluster_len(t, len, off)));
        }
        EXPECT_EQ(got, c.clusters) << c.text;
        // back from every offset: the start of the cluster holding the byte before
        for (int off = 1; off <= len; ++off) {
            // The expected start is the last one strictly below off. For "e", the 2-byte accent
            // and "x" the starts are 0 and 3, so offsets 1 to 3 give 0 and offset 4 gives 3.
            // Offsets inside a character are tried too.
            int want = 0;
            for (int s : starts)
                if (s < off) want = s;
            EXPECT_EQ(cluster_start_before(t, len, off), want) << c.text << " at " << off;
        }
    }
}

TEST(Clusters, CellsOfEachKind) {
    Utf8Editor u;
    auto cells = [](const std::string& s) {
        return cluster_cells(reinterpret_cast<const unsigned char*>(s.data()), (int)s.size());
    };
    EXPECT_EQ(cells("e" + ACUTE), 1);
    EXPECT_EQ(cells(ACUTE), 1);   // a lone mark shows on a blank
    EXPECT_EQ(cells(FLAG), 2);
    EXPECT_EQ(cells(u8(0x1112) + u8(0x1161) + u8(0x11AB)), 2);
    EXPECT_EQ(cells(u8(0x1F44D) + u8(0x1F3FB)), 2);
    EXPECT_EQ(cells(FAMILY), 2);
    // With joining off the three emoji count apart, 2 cells each, and the joiners add nothing. The
    // setting also holds for the text_cells check below: 1 + 6 + 1 = 8.
    u.t.editor().set.zwjjoin = FALSE;
    EXPECT_EQ(cells(FAMILY), 6);
    EXPECT_EQ(text_cells(("a" + FAMILY + "b").data(), (int)FAMILY.size() + 2), 8);
    EXPECT_EQ(char_cells(0x202E), 8);   // "<U+202E>"
    // Pins the version of the Unicode data, so moving to newer tables means changing this line
    // too.
    EXPECT_STREQ(unicode_version(), "15.0.0");
}

TEST(Letters, WordsAndCaseInEveryScript) {
    // The "@" in both strings marks the dot. Literals are split after \x9f because the "e" that
    // follows would otherwise be read as another hex digit.
    struct Case {
        const char* name;
        std::string in;
        // Held as a function so that the command runs in the loop below, once the editor exists
        // and has its text.
        std::function<int()> run;
        std::string out;
    } cases[] = {
        {"Latin words", "@na\xc3\xafve Stra\xc3\x9f" "e x\n", [] { return cmd(next_word, FALSE, 2); },
         "na\xc3\xafve Stra\xc3\x9f" "e @x\n"},
        {"Greek words", "@\xce\xb1\xce\xb2\xce\xb3 \xce\xb4\xce\xad\xce\xbb\xcf\x84\xce\xb1\n",
         [] { return cmd(next_word, FALSE, 1); }, "\xce\xb1\xce\xb2\xce\xb3 @\xce\xb4\xce\xad\xce\xbb\xcf\x84\xce\xb1\n"},
        {"CJK words, punctuation between", "@\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x80\x82\xe3\x83\x86\xe3\x82\xad\n",
         [] { return cmd(next_word, FALSE, 1); }, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x80\x82@\xe3\x83\x86\xe3\x82\xad\n"},
        {"a dash is no letter", "@caf\xc3\xa9\xe2\x80\x94th\xc3\xa9\n", [] { return cmd(end_of_word, FALSE, 1); },
         "caf\xc3\xa9@\xe2\x80\x94th\xc3\xa9\n"},
        {"Latin upper", "@na\xc3\xafve stra\xc3\x9f" "e\n", [] { return cmd(case_word_upper, FALSE, 2); },
         "NA\xc3\x8fVE STRA\xe1\xba\x9e" "E@\n"},   // the library maps ß to ẞ
        {"Greek upper", "@\xce\xb4\xce\xad\xce\xbb\xcf\x84\xce\xb1\n", [] { return cmd(case_word_upper, FALSE, 1); },
         "\xce\x94\xce\x88\xce\x9b\xce\xa4\xce\x91@\n"},
        {"Cyrillic capitalized", "@\xd0\x9f\xd0\xa0\xd0\x98\xd0\x92\xd0\x95\xd0\xa2\n",
         [] { return cmd(case_word_capitalize, FALSE, 1); }, "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82@\n"},
        {"CJK has no case", "@\xe6\x97\xa5\xe6\x9c\xac x\n", [] { return cmd(case_word_upper, FALSE, 2); },
         "\xe6\x97\xa5\xe6\x9c\xac X@\n"},
        {"a mark stays with its letter", "@e" + ACUTE + "t\n", [] { return cmd(case_word_upper, FALSE, 1); },
         "E" + ACUTE + "T@\n"},
    };
    for (const Case& c : cases) {
        // A fresh editor for each case, so no text or dot carries over.
        Utf8Editor u;
        u.t.set_text(S(c.in));
        EXPECT_EQ(c.run(), TRUE) << c.name;
        EXPECT_EQ(u.t.text(), S(c.out)) << c.name;
    }
}

TEST(Letters, ACaseChangeOfAnotherLengthUndoesAndRedoesWhole) {
    // ɐ (2 bytes) turns to Ɐ (3 bytes), ſ (2) to S (1)
    const std::string in = u8(0x250) + "b" + u8(0x17F) + "x";
    // The same change is made by two commands, on a word and on a region, and each must undo in
    // one step.
    for (bool region : {false, true}) {
        Utf8Editor u;
        u.t.set_text(S("@" + in + " z\n"));
        if (region) {
            // Replaces the text set above. The mark sits right after the word, so " z" is outside
            // the region and must stay in lower case.
            u.t.set_text(S("@" + in + "\xe2\x80\xa0 z\n"));   // the dot, then the mark
            u.type_bytes("\x18\x15");   // ^X^U: the region in upper case
        } else {
            u.type_bytes("\x1bu");      // M-U
        }
        // The total stays at 6 bytes (2+1+2+1 against 3+1+1+1), but the "b" moves from offset 2 to
        // 3, so the bytes between do shift.
        EXPECT_EQ(u.t.text(false), u8(0x2C6F) + "BSX z\n") << region;
        u.type_bytes("\x1f");   // ^_
        EXPECT_EQ(u.t.text(false), in + " z\n") << region;
        u.type_bytes("\x1b_");   // M-_: redone whole as well
        EXPECT_EQ(u.t.text(false), u8(0x2C6F) + "BSX z\n") << region;
    }
}
