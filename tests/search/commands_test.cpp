// The search and replace commands with settings, modes and command lines:
// $searchpnt, MAGIC replacements, the empty-match stop, VIEW mode, the
// variables and functions of procedures, and bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands.h"
#include "macro/cmdline.h"
#include "macro/evaluate.h"
#include "display/message.h"
#include "search/pattern.h"
#include "text/charclass.h"
#include "support/harness.h"

namespace {

// Drives a scripted editor through search and replace commands, then compares the text, the dot
// and the message line with what is expected. Two tables of rows, one for plain text and one for
// UTF-8, go through run_row, which builds a new editor for the row, loads it and types its keys.
// The tests after the tables call commands directly or look at state a row can't express, such as
// match groups, search tables and screen snapshots. What links the steps is the editor's own
// state: the search string, the replacement, the last match and the buffer's modes, so setup has
// to come before the keys.
struct Row {
    const char* name;
    std::string setup;    // command lines run first, one per '\n'
    // Mode bits that replace the buffer's whole set, so 0 means no modes at all rather than the
    // defaults.
    int modes;
    std::string in;       // '@' the dot
    std::string keys;
    std::string out;
    // Left empty, the message is not checked, so a row that cares about it has to name it.
    std::string message = "";
};

// The last line needs no '\n': for "set $search key" find fails, e becomes 15, and s = 16 ends the
// loop. An empty string runs nothing, which is how rows without setup pass through.
void run_lines(const std::string& lines) {
    size_t s = 0;
    while (s < lines.size()) {
        size_t e = lines.find('\n', s);
        if (e == std::string::npos) e = lines.size();
        run_command_line(lines.substr(s, e - s).c_str());
        s = e + 1;
    }
}

// Backslashes are halved twice, by C++ and then by the key text, so four in a row here type a
// single one: \\\\( reaches the pattern as \(. In the same way \\^ types a plain caret, where ^[
// is the escape key that ends a prompt.
const std::vector<Row> rows = {
    {"searchpnt_1_leaves_start", "set $searchpnt 1", 0, "@xab ab\n", "^Sab^[", "x@ab ab\n"},
    {"searchpnt_1_hunt_twice_moves_on", "set $searchpnt 1", 0, "@ab ab ab\n", "^Sab^[A-SA-S",
     "ab ab @ab\n"},
    {"searchpnt_1_count_two_after_search", "set $searchpnt 1", 0, "@ab ab ab ab\n", "^Sab^[M-2A-S",
     "ab ab @ab ab\n"},
    {"searchpnt_2_reverse_leaves_end", "set $searchpnt 2", 0, "ab ab ab@\n", "^Rab^[A-R", "ab ab@ ab\n"},
    {"magic_amp_wraps", "", MAGIC, "@x y\n", "M-R[xy]^[<&>^[", "<x> <y>@\n", "2 substitutions"},
    {"magic_groups_swap", "", MAGIC, "@ab\n", "M-R\\\\(a\\\\)\\\\(b\\\\)^[\\\\2-\\\\1^[", "b-a@\n", "1 substitutions"},
    {"magic_missing_group_is_empty", "", MAGIC, "@ab\n", "M-Ra^[[\\\\3]^[", "[]@b\n", "1 substitutions"},
    {"magic_escaped_amp", "", MAGIC, "@x\n", "M-Rx^[a\\\\&b^[", "a&b@\n", "1 substitutions"},
    {"magic_caret_stops_after_one", "", MAGIC, "@ab\nab\n", "M-R\\^^[X^[", "X@ab\nab\n",
     "Empty string replaced, stopping."},
    {"bang_with_empty_match_stops", "", MAGIC, "@ab\n", "M-^Rx*^[-^[!", "-@ab\n",
     "Empty string replaced, stopping."},
    {"magic_word_edges_replaced", "", MAGIC, "@the other the\n", "M-R\\\\<the\\\\>^[a^[", "a other a@\n",
     "2 substitutions"},
    {"compile_error_is_reported", "", MAGIC, "@a[b\n", "^S[b^[", "@a[b\n", "%Character class not ended"},
    {"exact_replace", "", EXACT, "@A a\n", "M-Ra^[b^[", "A b@\n", "1 substitutions"},
    {"view_mode_refuses_replace", "", VIEW, "@a\n", "M-R", "@a\n", "[Key illegal in VIEW mode]"},
    {"narrowed_search_stays_inside", "", 0, "a\n*b\n@a\n", "^X<M-<^Sa^[", "@b\n", "Not found "},
    {"count_zero_searches_once", "", 0, "@ab ab\n", "^Sab^[M-0A-S", "ab ab@\n"},
    {"long_replacement", "", MAGIC, "@x\n", "M-Rx^[&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&^[",
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx@\n", "1 substitutions"},
    {"count_minus_one_reverses", "set $search ab", 0, "ab ab@\n", "M--1A-S", "ab @ab\n"},
    {"replace_in_empty_buffer", "", 0, "@", "M-Ra^[b^[", "@", "0 substitutions"},
    {"replace_many_on_one_line", "", 0, "@a-a-a-a\n", "M-Ra^[bb^[", "bb-bb-bb-bb@\n", "4 substitutions"},
    {"replace_adjacent_on_one_line", "", 0, "@aaaa\n", "M-Ra^[b^[", "bbbb@\n", "4 substitutions"},
    {"replace_then_break_on_same_line", "", 0, "@a a\n", "M-Ra^[x^M^[", "x\n x\n@\n", "2 substitutions"},
};

// One row: its text, setup and mode, its keys typed, the text and message
// that must come out.
void run_row(const Row& r, bool utf8) {
    TestEditor te;
    if (utf8) {
        te.editor().set.utf8 = true;
        // Comes after the flag is set and before any text or key, so that characters are classed
        // as UTF-8 from the start.
        charclass_init();
    }
    te.set_text(S(r.in));
    run_lines(r.setup);
    // Set after the setup lines, so those run without the row's modes; VIEW, for one, is on only
    // for the typed keys.
    te.editor().cur_buffer->modes = r.modes;
    te.type(r.keys);
    // The dot sign is part of the compared text, so a command that edits correctly but leaves the
    // dot elsewhere still fails.
    EXPECT_EQ(te.text(), S(r.out));
    if (!r.message.empty()) {
        EXPECT_EQ(te.message(), r.message);
    }
}

class CommandTable : public ::testing::TestWithParam<Row> {};

TEST_P(CommandTable, Runs) { run_row(GetParam(), false); }

// The row's name becomes part of the test's name, so it must be unique within its table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Search, CommandTable, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

// The same commands in UTF-8 text: a key per byte, as a terminal sends them.
const std::vector<Row> utf8_rows = {
    {"isearch_folds", "", 0, "@le CAFÉ\n", "^XScafé^[", "le CAFÉ@\n"},
    {"isearch_exact", "", EXACT, "@CAFÉ café\n", "^XScafé^[", "CAFÉ café@\n"},
    {"isearch_backspace_over_character", "", 0, "@caé cab\n", "^XScaé^Hb^[", "caé cab@\n"},
    {"isearch_backspace_then_character", "", 0, "@cab caÉ\n", "^XScab^Hé^[", "cab caÉ@\n"},
    {"isearch_reverse", "", 0, "le café CAFÉ@\n", "^XRé^[", "le café CAF@É\n"},
    {"isearch_reverse_grows", "", 0, "éa ÉB x@\n", "^XRéb^[", "éa @ÉB x\n"},
    {"search_forward_folds", "", 0, "@x ÄÖÜ äöü\n", "^Säöü^[", "x ÄÖÜ@ äöü\n"},
    {"search_reverse_count", "", 0, "é É é@\n", "M-2^Ré^[", "é @É é\n"},
    {"hunt_after_search", "", 0, "@ü Ü ü\n", "^Sü^[A-SA-S", "ü Ü ü@\n"},
    {"replace_dot_takes_character", "", MAGIC, "@café!\n", "M-Rcaf.^[X^[", "X@!\n", "1 substitutions"},
    {"replace_amp_whole_characters", "", MAGIC, "@café CAFÉ\n", "M-Ré^[[&]^[", "caf[é] CAF[É]@\n",
     "2 substitutions"},
    {"replace_groups_swap", "", MAGIC, "@ÄÖ üx\n", "M-R\\\\(.\\\\)\\\\(.\\\\)^[\\\\2\\\\1^[", "ÖÄü @x\n",
     "2 substitutions"},
    {"replace_longer_fold", "", 0, "@STRAẞE\n", "M-Rstraße^[road^[", "road@\n", "1 substitutions"},
    {"query_replace_each", "", 0, "@é É\n", "M-^Ré^[e^[yy", "e e@\n", "2 substitutions"},
    {"query_replace_skip", "", 0, "@ö Ö ö\n", "M-^Rö^[o^[yny", "o Ö o@\n", "2 substitutions"},
};

class Utf8CommandTable : public ::testing::TestWithParam<Row> {};

TEST_P(Utf8CommandTable, Runs) { run_row(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(Search, Utf8CommandTable, ::testing::ValuesIn(utf8_rows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SearchCommands, QueryEchoHoldsWholeCharacters) {
    TestEditor te(10, 20);
    te.editor().set.utf8 = true;
    charclass_init();
    // the echo of a match stops at a character's edge, never inside one
    for (int limit = 3; limit <= 6; ++limit) {
        msg_erase();
        // The limit counts characters, not bytes. With limit 3 the echo is "a", two euro signs of
        // three bytes each (3 * 2 = 6 bytes) and then '$'. At limit 6 one euro sign is still left
        // over, so the '$' is due in every round.
        show_limited("a€€€€€€", 0, limit);
        std::string row = te.row(9);
        EXPECT_EQ(row.back(), '$') << limit;
        EXPECT_EQ(row.substr(0, row.size() - 1), "a" + std::string("€€€€€€").substr(0, 3 * (limit - 1)))
            << limit;
    }
}

// The value of an expression, as a command line would take it.
std::string value_of(const std::string& expr) {
    // Going through a set command has the expression parsed as in a macro; %got is then read back
    // as a token of its own.
    run_command_line(("set %got " + expr).c_str());
    char tok[NSTRING] = "%got";
    const char* v = eval_token(tok);
    return v ? v : "";
}

TEST(SearchCommands, VariablesAndFunctionsInProcedures) {
    TestEditor te;
    te.set_text(S("@key=value\n"));
    // MAGIC must be on before the hunt below, or \( and [a-z]* would be searched for as plain
    // text.
    te.editor().cur_buffer->modes = MAGIC;
    run_lines("set $search \"\\(k.y\\)=\\(v[a-z]*\\)\"\nhunt-forward");
    EXPECT_EQ(value_of("$match"), "key=value");
    EXPECT_EQ(value_of("&group 1"), "key");
    EXPECT_EQ(value_of("&group 2"), "value");
    EXPECT_EQ(value_of("&group 3"), "");
    // Group 3 is a valid number the pattern doesn't use, so it is empty; 10 is out of range and
    // gives the error value instead.
    EXPECT_EQ(value_of("&group 10"), "ERROR");
    // a new string drops the compiled pattern and the groups
    run_lines("set $search key");
    EXPECT_EQ(value_of("$match"), "");
    EXPECT_EQ(value_of("&group 1"), "");
    // The earlier hunt left the dot beyond "key", so a forward replace has to start from the top
    // again. In $replace the & stands for the match, which turns key into [key].
    run_lines("set $replace \"[&]\"\nbeginning-of-file\nreplace-string key \"\"");
    EXPECT_EQ(te.text(false), "[key]=value\n");
}

TEST(SearchCommands, ReplacementFarLongerThanTheLine) {
    TestEditor te;
    te.set_text(S("@" + std::string(1000, 'a') + "\n"));
    te.editor().cur_buffer->modes = MAGIC;
    // 101 copies of a 1,000-character match
    run_lines("set $replace \"" + std::string(101, '&') + "\"\nset $search a+\nreplace-string \"\" \"\"");
    EXPECT_EQ(te.text(false), std::string(101000, 'a') + "\n");
    // a+ takes the whole line as one match. The count of 1 also shows that inserted text is not
    // searched again, as it would match too.
    EXPECT_EQ(te.message(), "1 substitutions");
}

TEST(SearchCommands, EmptySearchStringFindsNothing) {
    TestEditor te;
    te.set_text(S("@abc\n"));
    run_lines("set $search \"\"");
    EXPECT_EQ(cmd(hunt_forward, FALSE, 1), FALSE);
    EXPECT_EQ(te.message(), "No pattern set");
    // -1 lies below the first index, the mark of a table built for no characters.
    EXPECT_EQ(te.editor().search.forward_table.last_index, -1);
}

TEST(SearchCommands, IncrementalStringFeedsLaterHunts) {
    TestEditor te;
    te.set_text(S("@fx fo\n"));
    // the abort key keeps the typed string: the tables follow it
    te.type("^XSfo^G");
    EXPECT_EQ(te.text(), S("@fx fo\n"));
    EXPECT_EQ(cmd(hunt_forward, FALSE, 1), TRUE);
    // Tables left over from the first typed letter would stop after the f of "fx"; only the full
    // "fo" skips to the second word.
    EXPECT_EQ(te.text(), S("fx fo@\n"));
}

TEST(SearchCommands, IsearchStringTooLong) {
    TestEditor te;
    te.set_text(S("@abc\n"));
    // A known earlier string lets the check below tell "left alone" from "cut to fit".
    set_search_string("old");
    te.type("^XS" + std::string(130, 'q'));
    EXPECT_STREQ(te.editor().search.search_pattern, "old");
    EXPECT_EQ(te.message(), "[search failed]");
}

TEST(SearchCommands, NarrowTerminalQueryStaysInside) {
    TestEditor te(10, 20);
    te.set_text(S("@aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"));
    // The keys end with the replacement, so the question gets no answer and the text must stay as
    // it was. The 30-character pattern alone is wider than the 20 columns.
    te.keys("M-^R" + std::string(30, 'a') + "^[b^[");
    te.run();
    // the question was shown cut at the last column, never past it
    EXPECT_EQ(te.message(), "Aborted!");
    EXPECT_EQ(te.text(false), std::string(30, 'a') + "\n");
}

// A question cut to the screen keeps its '$' marks and its "'?" in sight.
TEST(SearchCommands, CutQuestionShowsItsMarksAndEnd) {
    for (int cols : {80, 40, 24}) {
        TestEditor te(10, cols);
        te.set_text(S("@a\n"));
        te.term().hide_typeahead(true);   // drawn before the question
        te.keys("M-^Ra^[" + std::string(61, 'b') + "^[");
        // The snapshot is queued between the replacement and the abort key, so it catches the
        // screen while the question is still up.
        te.term().add_snapshot();
        te.keys("^G");
        te.run();
        ASSERT_EQ(te.term().snapshots().size(), 1u);
        const std::string row = te.term().snapshots()[0].back();
        EXPECT_EQ(row.compare(0, 9, "Replace '"), 0) << row;
        EXPECT_NE(row.find('$'), std::string::npos) << cols << ": " << row;
        // The last column stays free: at 24 columns the question may take 23.
        EXPECT_LE(row.size(), (size_t)cols - 1) << row;
        EXPECT_EQ(row.substr(row.size() - 2), "'?") << cols << ": " << row;
    }
}

TEST(SearchCommands, StartupSearchRuns) {
    TestEditor te;
    te.set_text(S("@one two\n"));
    // The string is set by a call, not at a prompt, so the hunt must work with no search command
    // before it.
    set_search_string("two");
    EXPECT_EQ(cmd(hunt_forward, FALSE, 1), TRUE);
    EXPECT_EQ(te.text(), S("one two@\n"));
}

}  // namespace
