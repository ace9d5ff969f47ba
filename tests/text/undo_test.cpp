// The undo store: groups, the merging rule, replay that never changes text
// the user did not change, clamping, failure paths, and the listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/commands.h"
#include "app/keys.h"
#include "commands/abbrev.h"
#include "core/editor.h"
#include "support/harness.h"
#include "text/buffer.h"
#include "text/killring.h"
#include "text/line.h"
#include "text/mem.h"
#include "text/undo.h"

namespace {

struct UndoTest : ::testing::Test {
    TestEditor t;
    Buffer* bp() { return ed->cur_buffer; }
    Window* wp() { return ed->cur_window; }
    TextLine* L(int n) {
        TextLine* lp = bp()->header->succ();
        for (int i = 1; i < n && lp != bp()->header; ++i) lp = lp->succ();
        return lp;
    }
    void dot(int line, int off) {
        wp()->dot_line = L(line);
        wp()->dot_off = off;
    }
    void boundary() { undo_push(UNDO_CMND, 1, nullptr); }
    void type(const std::string& s) {
        for (unsigned char c : s) ASSERT_EQ(line_insert(1, c), TRUE);
    }
    // Undoes everything and expects the given text.
    void undo_all_gives(const std::string& want, const char* why) {
        while (bp()->undo_list) ASSERT_EQ(undo_one(), TRUE) << why;
        EXPECT_EQ(t.text(false), want) << why;
    }
};

TEST_F(UndoTest, TypingAfterABoundaryIsUndoneInOneStep) {
    t.set_text("x" + DOT + "y\n");
    boundary();
    type("abc");
    EXPECT_EQ(bp()->undo_count, 2);  // the boundary and one merged record
    boundary();                      // as the undo key itself pushes
    ASSERT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "x" + DOT + "y\n");
    // M-5 x after typed text belongs to the same group
    boundary();
    type("ab");
    ASSERT_EQ(line_insert(5, 'x'), TRUE);
    ASSERT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "x" + DOT + "y\n");
}

TEST_F(UndoTest, CountUndoesThatManyGroups) {
    t.set_text(DOT + "\n");
    const char* groups[] = {"one", "two", "three"};
    for (const char* g : groups) {
        boundary();
        type(g);
        boundary();
        ASSERT_EQ(line_split(), TRUE);
    }
    EXPECT_EQ(t.text(false), "one\ntwo\nthree\n\n");
    ASSERT_EQ(undo(TRUE, 2), TRUE);
    EXPECT_EQ(t.text(false), "one\ntwo\n\n");
    ASSERT_EQ(undo(TRUE, 0), FALSE);
    ASSERT_EQ(undo(TRUE, -1), FALSE);
    ASSERT_EQ(undo(TRUE, 100), TRUE);  // more than there are: all of it
    EXPECT_EQ(t.text(false), "\n");
    EXPECT_EQ(bp()->undo_count, 0);
    EXPECT_EQ(undo(FALSE, 1), TRUE);  // empty history
}

TEST_F(UndoTest, UndoFlagOffRecordsNothingAndSwitchingDiscards) {
    t.set_text("a" + DOT + "\n");
    type("bc");
    ASSERT_GT(bp()->undo_count, 0);
    undo_set_flag(FALSE);
    EXPECT_EQ(bp()->undo_count, 0);
    EXPECT_EQ(bp()->undo_list, nullptr);
    type("de");
    EXPECT_EQ(bp()->undo_count, 0);
    EXPECT_EQ(undo(FALSE, 1), FALSE);
    EXPECT_EQ(t.text(false), "abcde\n");
    undo_set_flag(TRUE);
    EXPECT_EQ(bp()->undo_count, 0);
    type("f");
    undo_set_flag(TRUE);  // no change of value: history kept
    EXPECT_EQ(bp()->undo_count, 1);
}

TEST_F(UndoTest, DeleteUndosEmptiesTheHistory) {
    t.set_text(DOT + "\n");
    type("abc");
    ASSERT_EQ(delete_undos(FALSE, 1), TRUE);
    EXPECT_EQ(bp()->undo_count, 0);
    EXPECT_EQ(bp()->undo_list, nullptr);
}

// Each case makes changes without a boundary between them; undoing them all
// must give back exactly the starting text.
TEST_F(UndoTest, ReplayRestoresExactlyTheStartingText) {
    struct Case {
        const char* name;
        std::string in;
        void (*edit)(UndoTest&);
    };
    std::vector<Case> cases = {
        {"typing past the fill column wraps: two insertion places", "abc def" + DOT + "\n",
         [](UndoTest& u) {
             u.type("gh");
             u.dot(1, 3);              // the wrap breaks the line at the space
             ASSERT_EQ(line_delete(1, false), TRUE);
             ASSERT_EQ(line_split(), TRUE);
             u.dot(2, 5);
             u.type("ij");
         }},
        {"two insertion places on one line", "abc def\n",
         [](UndoTest& u) {
             u.dot(1, 3);
             u.type("X");
             u.dot(1, 8);
             u.type("Y");
         }},
        {"a line break then typing on the next line", "ab" + DOT + "cd\n",
         [](UndoTest& u) {
             ASSERT_EQ(line_split(), TRUE);
             u.type("xy");
         }},
        {"typing then a line break then typing", "ab" + DOT + "cd\n",
         [](UndoTest& u) {
             u.type("12");
             ASSERT_EQ(line_split(), TRUE);
             u.type("34");
             ASSERT_EQ(line_split(), TRUE);
         }},
        {"typing into an empty buffer", DOT,
         [](UndoTest& u) {
             u.type("ab");
             ASSERT_EQ(line_split(), TRUE);
             u.type("c");
         }},
        {"typing at the end of the buffer", "foo\n" + DOT,
         [](UndoTest& u) { u.type("bar"); }},
        {"a string at the end of the buffer", "foo\n" + DOT,
         [](UndoTest&) { ASSERT_EQ(line_insert_str("ab\rcd\r"), TRUE); }},
        {"a string of line breaks at the end of the buffer", "foo\n" + DOT,
         [](UndoTest&) { ASSERT_EQ(line_insert_str("\r\r"), TRUE); }},
        {"a string in a line", "fo" + DOT + "o\n",
         [](UndoTest&) { ASSERT_EQ(line_insert_str("\rx\ry"), TRUE); }},
        {"a join with the dot inside the line", "a" + DOT + "bc\ndef\n",
         [](UndoTest&) { ASSERT_EQ(line_join(), TRUE); }},
        {"a trailing empty line removed", "ab\n" + DOT + "\n",
         [](UndoTest&) { ASSERT_EQ(line_delete(1, false), TRUE); }},
        {"deletions over line breaks both ways", "abc\nd" + DOT + "ef\nghi\n",
         [](UndoTest&) {
             ASSERT_EQ(line_delete(-3, false), TRUE);
             ASSERT_EQ(line_delete(5, false), TRUE);
         }},
        {"deleted bytes 13 and 0 come back as bytes", "a" + DOT + "b\n",
         [](UndoTest& u) {
             ASSERT_EQ(line_insert(1, '\r'), TRUE);
             ASSERT_EQ(line_insert(1, 0), TRUE);
             u.dot(1, 0);
             ASSERT_EQ(line_delete(4, false), TRUE);
         }},
        {"overwriting", DOT + "abcd\n",
         [](UndoTest&) { ASSERT_EQ(line_overwrite_str("XY\rZ"), TRUE); }},
        {"insert-space then typing at the same place", "a" + DOT + "b\n",
         [](UndoTest& u) {
             ASSERT_EQ(insert_space(TRUE, 2), TRUE);
             u.type("q");
         }},
    };
    for (const Case& c : cases) {
        t.set_text(c.in);
        std::string start = t.text(false);
        undo_free_all(bp());
        c.edit(*this);
        ASSERT_NE(t.text(false), start) << c.name;
        undo_all_gives(start, c.name);
    }
}

TEST_F(UndoTest, TypedCharactersMergeOnlyWhereTheLastInsertionEnded) {
    t.set_text("abc def\n");
    dot(1, 3);
    type("XY");
    EXPECT_EQ(bp()->undo_count, 1);
    EXPECT_EQ(bp()->undo_list->undo_span, 2);
    dot(1, 8);  // elsewhere on the line
    type("Z");
    EXPECT_EQ(bp()->undo_count, 2);
    ASSERT_EQ(line_split(), TRUE);  // at the end of the last insertion: same record
    EXPECT_EQ(bp()->undo_count, 2);
    type("W");  // on the next line: a new record
    EXPECT_EQ(bp()->undo_count, 3);
}

TEST_F(UndoTest, UndoPutsTheDotBack) {
    t.set_text("x\nab" + DOT + "cd\n");
    boundary();
    type("123");
    dot(1, 0);
    boundary();
    ASSERT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), "x\nab" + DOT + "cd\n");
    // a recorded position is restored
    t.set_text("x\nab" + DOT + "cd\n");
    undo_push(UNDO_CPOS, 0, nullptr);
    dot(1, 1);
    ASSERT_EQ(undo_one(), TRUE);
    EXPECT_EQ(t.text(), "x\nab" + DOT + "cd\n");
}

TEST_F(UndoTest, ReplayedPositionsAreClampedToTheText) {
    struct {
        int line, off;
        std::string want;
    } cases[] = {
        {99, 5, "ab\ncd\n" + DOT},
        {2, 50, "ab\ncd" + DOT + "\n"},
        {-3, -7, DOT + "ab\ncd\n"},
        {3, 9, "ab\ncd\n" + DOT},  // the header: offset 0
    };
    for (auto& c : cases) {
        t.set_text("ab\ncd\n");
        undo_free_all(bp());
        undo_push_at(UNDO_CPOS, 0, nullptr, c.line, c.off);
        ASSERT_EQ(undo_one(), TRUE);
        EXPECT_EQ(t.text(), c.want) << c.line << "/" << c.off;
    }
    // deleted text recorded past the end of a line shortened without records
    t.set_text("abc" + DOT + "\n");
    undo_push_at(UNDO_DSTR, 2, reinterpret_cast<const unsigned char*>("ef"), 1, 9);
    ASSERT_EQ(undo_one(), TRUE);
    EXPECT_EQ(t.text(), "abcef" + DOT + "\n");
}

TEST_F(UndoTest, OtherRecordTypesReplay) {
    // one-character replacement: delete one, insert n copies of the old byte
    t.set_text("a" + DOT + "Xc\n");
    undo_push(UNDO_REPC, 1, reinterpret_cast<const unsigned char*>("b"));
    ASSERT_EQ(undo_one(), TRUE);
    EXPECT_EQ(t.text(false), "abc\n");
    // deleted plain characters come back as n copies
    t.set_text("a" + DOT + "c\n");
    undo_push(UNDO_DELC, 3, reinterpret_cast<const unsigned char*>("b"));
    ASSERT_EQ(undo_one(), TRUE);
    EXPECT_EQ(t.text(false), "abbbc\n");
    // a deleted line break with count 0 fails, and the record is gone
    t.set_text("a" + DOT + "c\n");
    undo_free_all(bp());
    undo_push(UNDO_DELC, 0, reinterpret_cast<const unsigned char*>("\r"));
    EXPECT_EQ(undo_one(), FALSE);
    EXPECT_EQ(bp()->undo_count, 0);
    EXPECT_EQ(t.text(false), "ac\n");
    // a boundary never follows a boundary
    boundary();
    boundary();
    EXPECT_EQ(bp()->undo_count, 1);
}

TEST_F(UndoTest, UndoInViewModeKeepsTheHistory) {
    t.set_text(DOT + "\n");
    type("ab");
    bp()->modes |= VIEW;
    EXPECT_EQ(undo(FALSE, 1), FALSE);
    EXPECT_EQ(bp()->undo_count, 1);
    bp()->modes &= ~VIEW;
    EXPECT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(t.text(false), "\n");
}

// ---- records pushed only for changes that happened ---------------------------

TEST_F(UndoTest, NothingIsRecordedForAChangeThatDidNotHappen) {
    t.set_text("ab" + DOT + "\n");
    ASSERT_EQ(line_join(), TRUE);  // nothing follows the last line
    ASSERT_EQ(line_delete(1, false), TRUE);
    EXPECT_EQ(bp()->undo_count, 0);
    EXPECT_FALSE(bp()->buf_flags & B_CHANGED);

    // a split that cannot allocate its line
    bp()->last_used = 0;
    ed->mem.fail_count = 1;
    EXPECT_EQ(line_split(), FALSE);
    ed->mem.fail_count = 0;
    EXPECT_EQ(bp()->undo_count, 0);
    EXPECT_EQ(t.text(), "ab" + DOT + "\n");

    // a deletion whose kill fails keeps its bytes and records nothing
    dot(1, 1);
    type("cd");
    ASSERT_EQ(bp()->undo_count, 1);
    dot(1, 0);
    kill_next();
    ed->mem.fail_count = 1;  // the kill buffer's first chunk
    EXPECT_EQ(line_delete(2, true), FALSE);
    ed->mem.fail_count = 0;
    EXPECT_EQ(t.text(false), "acdb\n");
    EXPECT_EQ(bp()->undo_count, 1);
    undo_all_gives("ab\n", "after a failed kill");
}

TEST_F(UndoTest, ARecordThatCannotBeStoredDropsTheOlderHistory) {
    t.set_text("x" + DOT + "y\n");
    boundary();
    type("abc");
    boundary();
    ASSERT_EQ(bp()->undo_count, 3);
    dot(1, 2);
    ed->mem.fail_count = 1;  // the record of this deletion
    ASSERT_EQ(line_delete(1, false), TRUE);
    ed->mem.fail_count = 0;
    EXPECT_EQ(t.text(false), "xacy\n");
    EXPECT_EQ(bp()->undo_count, 0);
    EXPECT_EQ(bp()->undo_list, nullptr);
    // undo finds nothing rather than replaying the old records at wrong places
    EXPECT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(t.text(false), "xacy\n");
}

TEST_F(UndoTest, AReplayThatShedsHistoryDoesNotFreeItsOwnRecord) {
    const auto* abc = reinterpret_cast<const unsigned char*>("abcdefgh");
    // The line must grow to take the text back; that allocation fails once.
    // The record being replayed is the buffer's only one: were it still
    // linked, giving up history would free it under the replay.
    t.set_text(DOT + "\n");
    bp()->last_used = 1;
    undo_push_at(UNDO_DSTR, 8, abc, 1, 0);
    ed->mem.fail_count = 1;
    int s = undo_one();
    ed->mem.fail_count = 0;
    EXPECT_EQ(s, FALSE);  // nothing else to give up: out of memory
    EXPECT_EQ(bp()->undo_count, 0);
    EXPECT_EQ(t.text(false), "\n");

    // with an older record to give up, the replay succeeds
    t.set_text(DOT + "\n");
    bp()->last_used = 1;
    boundary();
    undo_push_at(UNDO_DSTR, 8, abc, 1, 0);
    ed->mem.fail_count = 1;
    EXPECT_EQ(undo_one(), TRUE);
    EXPECT_EQ(ed->mem.fail_count, 0);
    EXPECT_EQ(t.text(false), "abcdefgh\n");
    EXPECT_EQ(bp()->undo_count, 0);
}

// Random edits in command groups, undone one group at a time, give back the
// text of each earlier group end in turn.
TEST_F(UndoTest, RandomGroupsUndoToEachEarlierText) {
    std::string text;
    for (int i = 0; i < 8; ++i) text += "row " + std::to_string(i) + "\n";
    t.set_text(text);
    std::mt19937 rng(777);
    std::vector<std::string> states{t.text(false)};
    std::vector<bool> recorded{false};
    for (int g = 0; g < 300; ++g) {
        boundary();
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            int lines = 0;
            for (TextLine* p = bp()->header->succ(); p != bp()->header; p = p->succ()) ++lines;
            TextLine* lp = L(1 + static_cast<int>(rng() % (lines + 1)));
            wp()->dot_line = lp;
            wp()->dot_off = lp == bp()->header ? 0 : static_cast<int>(rng() % (lp->used_len + 1));
            switch (rng() % 6) {
            case 0: line_insert(1 + rng() % 3, 'a' + rng() % 26); break;
            case 1: line_split(); break;
            case 2: line_join(); break;
            case 3: line_delete(1 + rng() % 6, false); break;
            case 4: line_delete(-static_cast<long>(1 + rng() % 6), false); break;
            case 5: line_insert_str(rng() % 2 ? "uv\rw" : "\r"); break;
            }
        }
        states.push_back(t.text(false));
        recorded.push_back(bp()->undo_list && bp()->undo_list->undo_type != UNDO_CMND);
    }
    for (size_t i = states.size() - 1; i > 0; --i) {
        if (!recorded[i]) continue;  // no records: not a group of its own
        boundary();
        ASSERT_EQ(undo(FALSE, 1), TRUE) << i;
        ASSERT_EQ(t.text(false), states[i - 1]) << "group " << i;
    }
}

// ---- listing ------------------------------------------------------------------

TEST_F(UndoTest, ListUndosShowsTheRecordsNewestFirst) {
    t.set_text("a" + DOT + "bcdefghijklmnopqrstuvwxyz\nEND\n");
    Buffer* list = buffer_find("[Undos]", false, 0);
    ASSERT_NE(list, nullptr);
    // the lines this listing writes (the display may add its own below)
    auto listed = [&](int lines) {
        std::string all = t.text_of(list), out;
        size_t at = 0;
        for (int i = 0; i < lines && at < all.size(); ++i) {
            size_t nl = all.find('\n', at);
            out += all.substr(at, nl + 1 - at);
            at = nl + 1;
        }
        return out;
    };
    ASSERT_EQ(list_undos(FALSE, 1), TRUE);
    EXPECT_EQ(listed(2),
              "           Line/Pos  REP   Type  Data\n"
              "           --------  ---   ----  ----\n");
    EXPECT_EQ(t.text_of(list).find("CMND"), std::string::npos);
    boundary();
    type("xy");
    ASSERT_EQ(line_split(), TRUE);
    ASSERT_EQ(line_delete(20, false), TRUE);
    ASSERT_EQ(line_delete(2, false), TRUE);
    ASSERT_EQ(line_join(), TRUE);
    ASSERT_EQ(line_insert_str("pq"), TRUE);
    ASSERT_EQ(list_undos(FALSE, 1), TRUE);
    EXPECT_EQ(listed(8),
              "           Line/Pos  REP   Type  Data\n"
              "           --------  ---   ----  ----\n"
              "      6       2/0      2   ISTR  \n"
              "      5       2/3      1   DELC  ^M\n"
              "      4       2/0      2   DSTR  \"vw\"\n"
              "      3       2/0      20  DSTR  \"bcdefghijklmnopqrst+\"\n"
              "      2       1/1      3   INSC  x\n"
              "      1       1/1      1   CMND  \n");
    EXPECT_FALSE(list->buf_flags & B_CHANGED);
    EXPECT_EQ(list->file_name[0], 0);
}

TEST_F(UndoTest, ListUndosShowsWhatRedoWouldReplayNextFirst) {
    t.set_text("ab" + DOT + "c\n");
    Buffer* list = buffer_find("[Undos]", false, 0);
    boundary();
    type("xy");
    boundary();
    ASSERT_EQ(line_delete(-1, false), TRUE);
    boundary();
    ASSERT_EQ(undo(TRUE, 2), TRUE);
    ASSERT_EQ(list_undos(FALSE, 1), TRUE);
    std::string all = t.text_of(list);
    size_t at = all.find("Redo, next first:\n");
    ASSERT_NE(at, std::string::npos) << all;
    EXPECT_EQ(all.substr(at, all.find("\n", all.find("      4 ", at)) + 1 - at),
              "Redo, next first:\n"
              "           Line/Pos  REP   Type  Data\n"
              "           --------  ---   ----  ----\n"
              "      1       1/2      2   DSTR  \"xy\"\n"
              "      2       1/4      2   CMND  \n"  // the dot it brings back
              "      3       1/3      1   ISTR  \n"
              "      4       1/3      2   CMND  \n");
}

}  // namespace

// ---- redo ------------------------------------------------------------------------

namespace {

// The current window's dot and every mark, as line numbers and offsets.
std::vector<int32_t> positions() {
    Buffer* bp = ed->cur_buffer;
    Window* wp = ed->cur_window;
    std::vector<int32_t> p{line_number(bp, wp->dot_line), wp->dot_off};
    for (int m = 0; m < NMARKS; ++m) {
        p.push_back(wp->mark_line[m] ? line_number(bp, wp->mark_line[m]) : 0);
        p.push_back(wp->mark_off[m]);
    }
    return p;
}

struct RedoCase {
    const char* name;
    std::string in;    // '@' the dot, '*' mark 0
    std::string keys;  // the change, typed
    std::string prep = "";  // typed before it, as commands of their own
};

// Marks 1 and 2 sit where a change moves them (inside deleted text).
void set_side_marks() {
    Window* wp = ed->cur_window;
    TextLine* first = ed->cur_buffer->header->succ();
    wp->mark_line[1] = first;
    wp->mark_off[1] = first->used_len / 2;
    wp->mark_line[2] = first->succ();
    wp->mark_off[2] = first->succ()->used_len;
}

}  // namespace

TEST(Redo, BringsBackTextDotAndMarksOfEveryKindOfChange) {
    const RedoCase cases[] = {
        {"typing", S("ab@c\nde\n"), "xyz"},
        {"typing at the end", S("ab\n@"), "xyz"},
        {"newline at the end", S("ab\n@"), "^U2^M"},
        {"overwrite", S("@abcd\nef\n"), "xy", "^XMover^M"},
        {"replace mode", S("ab@cd\nef\n"), "xyz", "^XMrep^M"},
        {"kill lines", S("a@bc\ndef\ngh\n"), "^U2^K"},
        {"kill region", S("a*bc\nde@f\n"), "^W"},
        {"delete back", S("abc\n@def\n"), "^U3^H"},
        {"yank", S("a@b\ncd\n"), "^U3^Y", "^U2^K"},
        {"transpose", S("ab@c\nd\n"), "^T"},
        {"case region", S("*abc de@f\ngh\n"), "^X^U"},
        {"case word", S("@abc def\ngh\n"), "M-2M-U"},
        {"indent region", S("*abc\ndef\n@gh\n"), "M-)"},
        {"trim region", S("*ab  \ncd \t\n@ef\n"), "^X^T"},
        {"fill", S("aaa bbb ccc ddd eee fff\n@ggg hhh\n\nx\n"), "M-Q"},
        {"replace all", S("@a a a\nba\n"), "M-Ra^[bb^["},
        {"query replace", S("@a a a\nba\n"), "M-^Ra^[bb^[yny!"},
        {"filter", S("ab@c\ndef\n"), "^X#tr a-z A-Z^M"},
        {"abbreviation", S("x @\ny\n"), "teh "},
        {"open line", S("ab@c\nd\n"), "^U3^O"},
        {"join by delete", S("ab@\ncd\nef\n"), "^U4^D"},
        {"insert string", S("a@b\nc\n"), "M-^Xinsert-string xy^M"},
    };
    for (const RedoCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestEditor t;
        t.set_text(c.in);
        t.editor().set.fillcol = 12;
        ed->cur_buffer->modes |= ABBREV;
        add_abbreviation("teh", "the");
        set_side_marks();
        t.type(c.prep + "^L");  // a command boundary before the change
        t.type(c.keys);
        const std::string after = t.text(true, true);
        const std::vector<int32_t> after_pos = positions();
        t.type("^_");
        const std::string undone = t.text(true, true);
        const std::vector<int32_t> undone_pos = positions();
        EXPECT_NE(undone, after);
        t.type("M-_");
        EXPECT_EQ(t.text(true, true), after);
        EXPECT_EQ(positions(), after_pos);
        EXPECT_EQ(ed->cur_buffer->redo_list, nullptr);
        t.type("^_");
        EXPECT_EQ(t.text(true, true), undone);
        t.type("M-_");
        EXPECT_EQ(t.text(true, true), after);
        EXPECT_EQ(positions(), after_pos);
        // and undo after redo gives the dot and marks of the first undo
        t.type("^_");
        EXPECT_EQ(t.text(true, true), undone);
        EXPECT_EQ(positions()[0], undone_pos[0]);
    }
}

TEST(Redo, BringsBackAPaste) {
    TestEditor t;
    t.set_text(S("ab@c\nd\n"));
    t.term().add_key(PASTE_BEGIN);
    t.term().add_text("x\ny z\n");
    t.term().add_key(PASTE_END);
    t.run();
    const std::string after = t.text(true, true);
    EXPECT_EQ(t.text(false), "abx\ny z\nc\nd\n");
    t.type("^_");
    EXPECT_EQ(t.text(false), "abc\nd\n");
    t.type("M-_");
    EXPECT_EQ(t.text(true, true), after);
}

TEST(Redo, StepsCountsAndTheEndOfTheChain) {
    TestEditor t;
    t.set_text(S("@\n"));
    t.type("a^Mb^Mc");
    const std::string three = t.text(true, true);
    t.type("^U2^_");
    EXPECT_EQ(t.text(false), "a\n");
    t.type("^_");
    EXPECT_EQ(t.text(false), "\n");
    t.type("^U2M-_");
    EXPECT_EQ(t.text(false), "a\nb\n");
    t.type("M-_");
    EXPECT_EQ(t.text(true, true), three);
    t.type("M-_");  // nothing more to bring back
    EXPECT_EQ(t.text(true, true), three);
    // a new change ends the chain
    t.type("^_x");
    EXPECT_EQ(ed->cur_buffer->redo_list, nullptr);
    t.type("M-_");
    EXPECT_EQ(t.text(false), "a\nbx\n");
    // by name, and off with $undoflag
    t.type("^_");
    EXPECT_EQ(t.text(false), "a\nb\n");
    t.type("M-Xredo^M");
    EXPECT_EQ(t.text(false), "a\nbx\n");
    t.type("^_");
    undo_set_flag(FALSE);
    EXPECT_EQ(ed->cur_buffer->redo_list, nullptr);
    EXPECT_EQ(redo(FALSE, 1), FALSE);
}

TEST(Redo, AReplaceOfAThousandMatchesComesBackWhole) {
    TestEditor t;
    std::string in;
    for (int i = 0; i < 100; ++i) in += "a b a b a b a b a b a b a b a b a b a b\n";
    t.set_text("\u2038" + in);
    t.type("M-Ra^[xyz^[");
    const std::string after = t.text(true, true);
    EXPECT_EQ(t.message(), "1000 substitutions");
    t.type("^_");
    EXPECT_EQ(t.text(false), in);
    t.type("M-_");
    EXPECT_EQ(t.text(true, true), after);
    t.type("^_");
    EXPECT_EQ(t.text(false), in);
}

TEST(Redo, AMacroRunIsOneStepWhateverItsCount) {
    TestEditor t;
    t.set_text(S("@\n"));
    t.type("^X(ab^M^X)");
    const std::string recorded = t.text(true, true);
    t.type("^U50^XE");
    std::string fifty;
    for (int i = 0; i < 51; ++i) fifty += "ab\n";
    EXPECT_EQ(t.text(false), fifty + "\n");
    const std::string after = t.text(true, true);
    t.type("^_");
    EXPECT_EQ(t.text(true, true), recorded);
    t.type("M-_");
    EXPECT_EQ(t.text(true, true), after);
    // the commands after it are steps of their own again
    t.type("x^Ay^_");
    EXPECT_EQ(t.text(false), fifty + "x\n");
}

TEST(Redo, AMacroThatBeginsWithRedoIsStillOneStep) {
    TestEditor t;
    t.set_text(S("@\n"));
    t.type("z^Lab^_^X(M-_cd^X)^_");
    EXPECT_EQ(t.text(false), "z\n");
    t.type("^XE");
    EXPECT_EQ(t.text(false), "zabcdcd\n");
    t.type("^_");  // the run, and only it
    EXPECT_EQ(t.text(false), "z\n");
}

TEST(Redo, UndoInsideAMacroActsInsideIt) {
    TestEditor t;
    t.set_text(S("@\n"));
    // each run: x typed, to the line start, y typed, the y undone
    t.type("^X(x^Ay^_^E^X)");
    EXPECT_EQ(t.text(false), "x\n");
    t.type("^U3^XE");
    EXPECT_EQ(t.text(false), "xxxx\n");
    t.type("^_");
    EXPECT_EQ(t.text(false), "x\n");
    t.type("M-_");
    EXPECT_EQ(t.text(false), "xxxx\n");
}

TEST(Redo, ProceduresAndCommandLinesFromAKeyAreOneStep) {
    TestEditor t;
    t.set_text(S("@\n"));
    // a procedure bound to a key, run with a count
    Buffer* proc = buffer_find("[p]", true, B_INVISIBLE);
    ASSERT_NE(proc, nullptr);
    t.set_text(proc, "insert-string ab\nnewline\n");
    ASSERT_EQ(bind_key_procedure(ALTD | '1', proc), TRUE);
    t.type("^U3A-1");
    EXPECT_EQ(t.text(false), "ab\nab\nab\n\n");
    t.type("^_");
    EXPECT_EQ(t.text(false), "\n");
    t.type("M-_");
    EXPECT_EQ(t.text(false), "ab\nab\nab\n\n");
    // execute-procedure from a key
    t.type("^U2M-^Ep^M^_");
    EXPECT_EQ(t.text(false), "ab\nab\nab\n\n");
    // a command line of several commands
    t.type("M-^X2 insert-string cd^M^_");
    EXPECT_EQ(t.text(false), "ab\nab\nab\n\n");
    t.type("M-_");
    EXPECT_EQ(t.text(false), "ab\nab\nab\ncdcd\n");
}

// The history of 10,000 typed characters (words, a line break every 60)
// stays within a stated size, undone or not: the figure the design notes
// quote.
TEST(Redo, TheHistoryOfTenThousandTypedCharactersStaysSmall) {
    TestEditor t;
    t.set_text(S("@\n"));
    std::string keys;
    for (int i = 1; i <= 10000; ++i) keys += i % 60 == 0 ? "^M" : i % 6 == 0 ? " " : "a";
    t.type(keys);
    size_t typed = undo_history_bytes(ed->cur_buffer);
    t.type("^U200^_");
    EXPECT_EQ(ed->cur_buffer->undo_list, nullptr);
    size_t undone = undo_history_bytes(ed->cur_buffer);
    t.type("^U200M-_");
    size_t redone = undo_history_bytes(ed->cur_buffer);
    std::printf("history of 10,000 typed characters: %zu bytes typed, %zu undone, %zu redone\n", typed, undone,
                redone);
    // 16,634, 27,669 and 17,668 bytes when this was written
    EXPECT_LE(typed, 20u * 1024);
    EXPECT_LE(undone, 32u * 1024);
    EXPECT_LE(redone, 32u * 1024);
}

namespace {

// Histories many blocks of records long: undone and redone back and forth
// across the blocks' edges, with a record bigger than a block among them,
// then shed from the oldest end while the newest stay usable.
TEST(UndoBlocks, LongHistoriesUndoRedoAndShedAcrossBlocks) {
    TestEditor t;
    t.set_text(S("@\n"));
    const int N = 20000;  // steps: two records each, over several blocks
    std::string all;
    for (int i = 0; i < N; ++i) {
        undo_push(UNDO_CMND, 1, nullptr);
        char c = static_cast<char>('a' + i % 26);
        ASSERT_EQ(line_insert(1, c), TRUE);
        all += c;
    }
    auto first = [&](size_t n) { return all.substr(0, n) + "\n"; };
    // each as a command of its own, after the boundary the command loop puts
    auto undo_n = [](int n) { undo_boundary(); return undo(TRUE, n); };
    auto redo_n = [](int n) { undo_boundary(); return redo(TRUE, n); };
    // a deletion bigger than a quarter block: a block of its own
    undo_push(UNDO_CMND, 1, nullptr);
    ed->cur_window->dot_off = 0;
    ASSERT_EQ(line_delete(N, false), TRUE);
    EXPECT_EQ(t.text(false), "\n");
    EXPECT_EQ(undo_n(1), TRUE);
    EXPECT_EQ(t.text(false), first(N));
    EXPECT_EQ(undo_n(3000), TRUE);
    EXPECT_EQ(t.text(false), first(N - 3000));
    EXPECT_EQ(redo_n(1000), TRUE);
    EXPECT_EQ(t.text(false), first(N - 2000));
    EXPECT_EQ(undo_n(500), TRUE);
    EXPECT_EQ(t.text(false), first(N - 2500));
    EXPECT_EQ(redo_n(2501), TRUE);
    EXPECT_EQ(t.text(false), "\n");
    EXPECT_EQ(undo_n(2), TRUE);
    EXPECT_EQ(t.text(false), first(N - 1));

    // the oldest half goes; the rest still undoes, to where it began
    Buffer* bp = ed->cur_buffer;
    const int32_t keep = bp->undo_count / 2;
    while (bp->undo_count > keep) ASSERT_TRUE(undo_free_oldest(bp));
    EXPECT_EQ(undo_n(100000), TRUE);
    EXPECT_EQ(bp->undo_list, nullptr);
    const std::string left = t.text(false);
    ASSERT_GT(left.size(), size_t{N} / 3);
    ASSERT_LT(left.size(), size_t{N} * 2 / 3 + 2);
    EXPECT_EQ(left, first(left.size() - 1));
    EXPECT_EQ(redo_n(100000), TRUE);
    EXPECT_EQ(t.text(false), "\n");
    // shedding takes redo's list first, then the oldest undo records
    EXPECT_EQ(undo_n(10), TRUE);
    EXPECT_GT(undo_shed(bp, 1), 0u);
    EXPECT_EQ(bp->redo_list, nullptr);
    EXPECT_GT(undo_shed(bp, SIZE_MAX), 0u);
    EXPECT_EQ(bp->undo_list, nullptr);
    EXPECT_EQ(bp->undo_count, 0);
}

}  // namespace
