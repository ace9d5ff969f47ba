// Character, line and indentation commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "commands/chars.h"
#include "core/commands.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "macro/cmdline.h"
#include "text/buffer.h"
#include "support/harness.h"
#include "text/killring.h"
#include "text/undo.h"

namespace {


// One row of a table test. The texts are in the notation of S(), with "@" for the dot and "*" for
// the mark, so the expected text also fixes where the dot ends up.
struct Case {
    const char* name;
    const char* in;
    std::function<int()> run;
    int status;
    const char* out;
};


// Runs each row in an editor of its own, so settings, kills and marks do not pass from row to row.
// The checks are not fatal, and the row's name in the message tells which one failed.
void run_cases(const std::vector<Case>& cases, const std::function<void(Editor&)>& setup = {}) {
    for (const Case& c : cases) {
        TestEditor t;
        // Modes and settings are in place before the text is loaded and the command runs.
        if (setup) setup(t.editor());
        t.set_text(S(c.in));
        EXPECT_EQ(c.run(), c.status) << c.name;
        EXPECT_EQ(t.text(), S(c.out)) << c.name;
    }
}

// Returns the current kill as a string, at most what fits the 256-byte buffer.
std::string kill_contents() {
    char buf[256];
    kill_text(ed->kill.kill_index, buf, sizeof buf);
    return buf;
}

TEST(Delete, CharactersEitherWay) {
    // A line end counts as one character: three back from "d@ef" takes the "d", the line end and
    // the "c". A negative count turns the direction round. A count that cannot be met deletes
    // nothing at all: only three characters precede the dot in "a\nb@c", so a count of 4 fails and
    // leaves them.
    run_cases({
        {"next one", "ab@cd\n", [] { return delete_next_character(FALSE, 1); }, TRUE, "ab@d\n"},
        {"next over a line end", "ab@\ncd\n", [] { return delete_next_character(TRUE, 2); }, TRUE, "ab@d\n"},
        {"next negative deletes before", "abc@d\n", [] { return delete_next_character(TRUE, -2); }, TRUE, "a@d\n"},
        {"next at the end of the buffer", "ab\n@", [] { return delete_next_character(FALSE, 1); }, FALSE, "ab\n@"},
        {"previous one", "ab@cd\n", [] { return delete_previous_character(FALSE, 1); }, TRUE, "a@cd\n"},
        {"previous negative deletes after", "a@bcd\n", [] { return delete_previous_character(TRUE, -2); }, TRUE, "a@d\n"},
        {"previous at the start of the buffer", "@ab\n", [] { return delete_previous_character(FALSE, 1); }, FALSE, "@ab\n"},
        {"previous three across a line end", "abc\nd@ef\n", [] { return delete_previous_character(TRUE, 3); }, TRUE, "ab@ef\n"},
        {"previous past the start deletes nothing", "a\nb@c\n", [] { return delete_previous_character(TRUE, 4); }, FALSE, "a\nb@c\n"},
        {"previous from the end of the buffer", "ab\n@", [] { return delete_previous_character(FALSE, 1); }, TRUE, "ab@\n"},
    });
}

TEST(Delete, WithAnArgumentKillsAndChains) {
    TestEditor t;
    t.set_text(S("ab@cdef\n"));
    // The commands are called without the key loop, so the test itself sets the flags that tell a
    // command what the one before it did.
    ed->prev_cmd_flags = 0;
    ed->cmd_flags = 0;
    ASSERT_EQ(delete_next_character(TRUE, 2), TRUE);
    EXPECT_TRUE(ed->cmd_flags & C_KILL);
    EXPECT_EQ(kill_contents(), "cd");
    // the next deleting command appends to the same kill
    ed->prev_cmd_flags = ed->cmd_flags;
    // C_KILL is now in prev_cmd_flags, and the next command starts with no flags of its own.
    ed->cmd_flags = 0;
    ASSERT_EQ(delete_previous_character(TRUE, 2), TRUE);
    // A backward deletion goes in front of the kill: "ab" joins "cd" as "abcd", the order the text
    // had.
    EXPECT_EQ(kill_contents(), "abcd");
    EXPECT_EQ(t.text(), S("@ef\n"));
    // without an argument nothing is saved, and the chain is not continued
    ed->prev_cmd_flags = 0;
    ed->cmd_flags = 0;
    ASSERT_EQ(delete_next_character(FALSE, 1), TRUE);
    EXPECT_FALSE(ed->cmd_flags & C_KILL);
    // The "e" deleted without an argument did not replace the earlier kill.
    EXPECT_EQ(kill_contents(), "abcd");
}

TEST(Lines, OpenAndNewline) {
    // Both commands split the line; open_line() leaves the dot before the new line ends and
    // newline() moves it behind them. A count of 0 succeeds and does nothing, and a negative one
    // is refused.
    run_cases({
        {"open two lines", "ab@cd\n", [] { return open_line(TRUE, 2); }, TRUE, "ab@\n\ncd\n"},
        {"open zero", "ab@cd\n", [] { return open_line(TRUE, 0); }, TRUE, "ab@cd\n"},
        {"open negative", "ab@cd\n", [] { return open_line(TRUE, -1); }, FALSE, "ab@cd\n"},
        {"open at the end of the buffer", "ab\n@", [] { return open_line(FALSE, 1); }, TRUE, "ab\n@\n"},
        {"newline", "ab@cd\n", [] { return newline(FALSE, 1); }, TRUE, "ab\n@cd\n"},
        {"newline three", "ab@cd\n", [] { return newline(TRUE, 3); }, TRUE, "ab\n\n\n@cd\n"},
        {"newline negative", "ab@cd\n", [] { return newline(TRUE, -1); }, FALSE, "ab@cd\n"},
        {"newline keeps no indentation", "\tab@\n", [] { return newline(FALSE, 1); }, TRUE, "\tab\n@\n"},
    });
}

TEST(Lines, CmodeNewlineIndents) {
    auto cmode = [](Editor& e) { e.cur_buffer->modes |= CMODE; };
    // The new line copies the blanks of the nearest line above that is not empty, plus one step
    // after an opening brace, and the blanks before the dot are dropped. This holds only for a
    // single newline with the dot at the end of a line: inside a line, with a count of 2 or at the
    // end of the buffer the split is plain.
    run_cases({
        {"brace and two blanks: one more tab", "\tif (x) {  @\n", [] { return newline(FALSE, 1); }, TRUE,
         "\tif (x) {\n\t\t@\n"},
        {"copies the blanks as they are", "  \t x;@\n", [] { return newline(FALSE, 1); }, TRUE, "  \t x;\n  \t @\n"},
        {"middle of a line: no indentation", "\tab@cd\n", [] { return newline(FALSE, 1); }, TRUE, "\tab\n@cd\n"},
        {"skips empty lines above", "  x\n@\n", [] { return newline(FALSE, 1); }, TRUE, "  x\n\n  @\n"},
        {"first line: nothing above", "@\n", [] { return newline(FALSE, 1); }, TRUE, "\n@\n"},
        {"blanks before the dot dropped", "x   @\n", [] { return newline(FALSE, 1); }, TRUE, "x\n@\n"},
        {"a count splits plainly", "\tx {@\n", [] { return newline(TRUE, 2); }, TRUE, "\tx {\n\n@\n"},
        {"end of buffer splits plainly", "\tx {\n@", [] { return newline(FALSE, 1); }, TRUE, "\tx {\n\n@"},
    }, cmode);

    TestEditor t;
    t.editor().cur_buffer->modes |= CMODE;
    t.editor().set.softtab = 4;
    t.set_text(S("\tif (x) {  @\n"));
    EXPECT_EQ(newline(FALSE, 1), TRUE);
    // With soft tabs the step after the brace is made of spaces: the copied tab reaches column 8,
    // and four spaces go on to column 12.
    EXPECT_EQ(t.text(), S("\tif (x) {\n\t    @\n"));
}

int wrap_calls = 0;
// Stands in for the wrap command and leaves the text alone, so the expected result is the plain
// split.
int count_wrap(int, int) {
    ++wrap_calls;
    return TRUE;
}

TEST(Lines, NewlineRunsTheWrapHookPastTheFillColumn) {
    // The line is 6 columns wide: past a fill column of 3, but not past 10. A fill column of 0
    // turns wrapping off, although 6 is greater than 0.
    for (int fill : {3, 10, 0}) {
        TestEditor t;
        ed->loop.hooks[HOOK_WRAP].kind = BIND_COMMAND;
        ed->loop.hooks[HOOK_WRAP].fn = count_wrap;
        ed->cur_buffer->modes |= WRAP;
        ed->set.fillcol = fill;
        t.set_text(S("abcdef@\n"));
        wrap_calls = 0;
        EXPECT_EQ(newline(FALSE, 1), TRUE);
        EXPECT_EQ(wrap_calls, fill == 3 ? 1 : 0) << fill;
        EXPECT_EQ(t.text(), S("abcdef\n@\n"));
    }
}

TEST(Lines, NewlineAndIndentRebuildsTheIndentation) {
    // Makes a setup function for a tab width. n is captured by value because the inner function is
    // used after the outer call has returned.
    auto tabs = [](int n) { return [n](Editor& e) { e.set.hardtab = n; }; };
    // The indentation is measured as a column and built again from as many tabs as fit, then
    // spaces. Ten spaces with tabs of 8 become one tab and two spaces.
    run_cases({
        {"tab and three spaces", "\t   ab@\n", [] { return newline_and_indent(FALSE, 1); }, TRUE, "\t   ab\n\t   @\n"},
        {"spaces become tabs", "          x@\n", [] { return newline_and_indent(FALSE, 1); }, TRUE,
         "          x\n\t  @\n"},
        {"twice", "  x@\n", [] { return newline_and_indent(TRUE, 2); }, TRUE, "  x\n  \n  @\n"},
        {"zero", "  x@\n", [] { return newline_and_indent(TRUE, 0); }, TRUE, "  x@\n"},
        {"negative", "  x@\n", [] { return newline_and_indent(TRUE, -1); }, FALSE, "  x@\n"},
    }, tabs(8));
    // With tabs of 4, a tab and three spaces reach column 7, which is again one tab and three
    // spaces.
    run_cases({
        {"hardtab 4: column 7", "\t   ab@\n", [] { return newline_and_indent(FALSE, 1); }, TRUE, "\t   ab\n\t   @\n"},
    }, tabs(4));
    // With a tab width of 0 a tab has no column to reach, so measuring stops there and only the
    // two spaces before it are copied.
    run_cases({
        {"hardtab 0: spaces only, a tab ends the walk", "  \tx@\n", [] { return newline_and_indent(FALSE, 1); },
         TRUE, "  \tx\n  @\n"},
    }, tabs(0));
}

TEST(Tabs, HandleTab) {
    TestEditor t;
    t.set_text(S("ab@\n"));
    EXPECT_EQ(handle_tab(FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), S("ab\t@\n"));
    EXPECT_EQ(handle_tab(TRUE, -1), FALSE);

    // An argument of 4 sets the soft tab width and inserts nothing.
    EXPECT_EQ(handle_tab(TRUE, 4), TRUE);
    EXPECT_EQ(ed->set.softtab, 4);
    t.set_text(S("abcdef@\n"));
    EXPECT_EQ(handle_tab(FALSE, 1), TRUE);
    // From column 6 to the next stop of 4, column 8, are two spaces. The following call starts on
    // a stop and inserts a full four.
    EXPECT_EQ(t.text(), S("abcdef  @\n"));
    EXPECT_EQ(handle_tab(TRUE, 1), TRUE);  // an argument of 1 still inserts
    EXPECT_EQ(t.text(), S("abcdef      @\n"));

    // A width of 0 turns soft tabs off, and the next call inserts a real tab character again.
    EXPECT_EQ(handle_tab(TRUE, 0), TRUE);
    EXPECT_EQ(ed->set.softtab, 0);
    EXPECT_EQ(handle_tab(FALSE, 1), TRUE);
    EXPECT_EQ(t.text(), S("abcdef      \t@\n"));
}

// With an argument the commands take that many lines from the dot's own line and leave the dot
// just beyond them. Going up by 2 from the third line changes the third and second and stops on
// the first. Without an argument they take the lines of the region, but not a last line of which
// the region holds only the start.
TEST(Tabs, DetabAndEntab) {
    // For entab, blanks become a tab only if at least two of them reach a stop and text follows.
    // In "abcdef  x" columns 6 and 7 are blank and become a tab; in "abcdefg x" there is only
    // column 7, which stays a space. A tab worth a single column turns into a space by the same
    // rule.
    run_cases({
        {"detab one line", "@a\tb\n", [] { return detab_region(TRUE, 1); }, TRUE, "a       b\n@"},
        {"detab two tabs", "@\tx\t\n", [] { return detab_region(TRUE, 1); }, TRUE, "        x       \n@"},
        {"entab back", "@a       b\n", [] { return entab_region(TRUE, 1); }, TRUE, "a\tb\n@"},
        {"entab leaves a single space", "@abcdefg x\n", [] { return entab_region(TRUE, 1); }, TRUE,
         "abcdefg x\n@"},
        {"entab leaves a run ending the line", "@abcdef  \n", [] { return entab_region(TRUE, 1); }, TRUE,
         "abcdef  \n@"},
        {"entab two blanks before a stop", "@abcdef  x\n", [] { return entab_region(TRUE, 1); }, TRUE,
         "abcdef\tx\n@"},
        {"entab spaces and a tab", "@  \tx\n", [] { return entab_region(TRUE, 1); }, TRUE, "\tx\n@"},
        {"entab two stops", "@                 x\n", [] { return entab_region(TRUE, 1); }, TRUE, "\t\t x\n@"},
        {"entab a tab one column before a stop", "@abcdefg\tx\n", [] { return entab_region(TRUE, 1); }, TRUE,
         "abcdefg x\n@"},
        {"entab a tab ending the line", "@ab\t\n", [] { return entab_region(TRUE, 1); }, TRUE, "ab      \n@"},
        {"entab runs on both sides of a word", "@a   \t  b   \tc\n", [] { return entab_region(TRUE, 1); },
         TRUE, "a\t  b\tc\n@"},
        {"entab counts a UTF-8 byte a column", "@\xc3\xa9      x\n", [] { return entab_region(TRUE, 1); }, TRUE,
         "\xc3\xa9\tx\n@"},
        {"lines upward", "\ta\n\tb\n@\tc\n", [] { return detab_region(TRUE, -2); }, TRUE,
         "@\ta\n        b\n        c\n"},
        {"more lines than the buffer", "\ta\n@\tb\n", [] { return detab_region(TRUE, 5); }, TRUE,
         "\ta\n        b\n@"},
        {"zero lines", "@\ta\n", [] { return detab_region(TRUE, 0); }, TRUE, "@\ta\n"},
        {"the region's lines", "x*\ty\n\tz\n\tw\n@", [] { return detab_region(FALSE, 1); }, TRUE,
         "x       y\n        z\n        w\n@"},
        {"region ending at a line start", "*\ta\n@\tb\n", [] { return detab_region(FALSE, 1); }, TRUE,
         "        a\n@\tb\n"},
    });

    TestEditor t;
    t.set_text(S("@a\tb\n"));
    // With no tab stops neither command has a meaning, so both must refuse and leave the text as
    // it is.
    ed->set.hardtab = 0;
    EXPECT_EQ(detab_region(TRUE, 1), FALSE);
    EXPECT_EQ(entab_region(TRUE, 1), FALSE);
    EXPECT_EQ(t.text(), S("@a\tb\n"));
}

// Entab by its plain definition: every tab widened to its spaces, then
// each run of two or more blanks that reaches a stop with more text after
// it made one tab.
std::string entab_by_definition(const std::string& line, int tab) {
    std::string wide;
    for (char c : line) {
        if (c != '\t') {
            wide += c;
            continue;
        }
        // Writes at least one space, so a tab that already stands on a stop is a full width: with
        // stops of 4, "abcd" is widened to 8 columns.
        do wide += ' ';
        while (wide.size() % (size_t)tab != 0);
    }
    std::string out;
    // Column where the current run of blanks began; npos means that no run is open.
    size_t run = std::string::npos;
    for (size_t i = 0; i < wide.size(); ++i) {
        // Checked before column i is copied, so the run covers the columns up to i - 1. A run that
        // ends the line never gets here, as the loop stops before the column after it, and so it
        // stays as spaces.
        if (run != std::string::npos && i % (size_t)tab == 0) {
            // The last i - run characters of out are exactly the blanks of the run. With stops of
            // 8, "ab" and six blanks before "x" give run = 2 and i = 8, and the six become one
            // tab.
            if (i - run >= 2) out.replace(out.size() - (i - run), i - run, "\t");
            run = std::string::npos;
        }
        // Also opens a new run right at a stop, so one long stretch of blanks gives one tab for
        // each stop it crosses.
        if (wide[i] == ' ' && run == std::string::npos) run = i;
        if (wide[i] != ' ') run = std::string::npos;
        out += wide[i];
    }
    return out;
}

TEST(Tabs, EntabAgreesWithItsDefinitionAndTakesAWideStopWhole) {
    // A fixed seed, so that every run tries the same 400 lines and a failure can be repeated.
    std::mt19937 rng(11);
    TestEditor t;
    for (int round = 0; round < 400; ++round) {
        int tab = 1 + (int)(rng() % 10);
        std::string line;
        // Up to 23 characters, of which blanks and tabs are drawn three times out of five, so that
        // runs of mixed blanks are common.
        for (int k = (int)(rng() % 24); k > 0; --k) line += " \t\tab"[rng() % 5];
        t.set_text(S("@" + line + "\n"));
        ed->set.hardtab = tab;
        ASSERT_EQ(entab_region(TRUE, 1), TRUE);
        // A fatal check: the first difference ends the test and prints the stop and the line
        // needed to repeat it.
        ASSERT_EQ(t.text(false), entab_by_definition(line, tab) + "\n") << "stop " << tab << " line [" << line << "]";
    }
    // the widest stop: a tab with text after it stays one, a tab ending
    // the line (left as its spaces) is refused as too long, at once
    ed->set.hardtab = INT32_MAX;
    t.set_text(S("@x \ty\n"));
    EXPECT_EQ(entab_region(TRUE, 1), TRUE);
    // The blank and the tab after it form one run that ends at the stop, so a single tab replaces
    // both.
    EXPECT_EQ(t.text(false), "x\ty\n");
    t.set_text(S("@x\t\n"));
    EXPECT_EQ(entab_region(TRUE, 1), FALSE);
    EXPECT_EQ(t.message(), "%Out of memory");
    // The refused line still has its tab, so nothing was taken out before the failure.
    EXPECT_EQ(t.text(false), "x\t\n");
}

// Lines that entab leaves as they are are not touched: no history, and the
// marks on them stay. A changed line is one step of undo.
TEST(Tabs, EntabTouchesOnlyLinesThatChange) {
    TestEditor t;
    t.set_text(S("@\tab\n\t\tcd  \n"));
    // The header's successor is the first line of the buffer. The mark sits at offset 2, behind
    // the tab and the "a".
    ed->cur_window->mark_line[1] = ed->cur_buffer->header->succ();
    ed->cur_window->mark_off[1] = 2;
    EXPECT_EQ(entab_region(TRUE, 2), TRUE);
    EXPECT_EQ(t.text(false), "\tab\n\t\tcd  \n");
    // No record at all, so a line that stays the same was not deleted and inserted again.
    EXPECT_EQ(ed->cur_buffer->undo_list, nullptr);
    EXPECT_EQ(ed->cur_window->mark_off[1], 2);

    t.set_text(S("@x       a\n\tb\ny         c\n"));
    // Marks the start of a command in the history; undo() goes back as far as this record.
    undo_push(UNDO_CMND, 1, nullptr);
    EXPECT_EQ(entab_region(TRUE, 3), TRUE);
    // In the last line "y" is followed by nine blanks: seven reach column 8 and become the tab,
    // and two are left over. The middle line does not change.
    EXPECT_EQ(t.text(false), "x\ta\n\tb\ny\t  c\n");
    EXPECT_EQ(undo(FALSE, 1), TRUE);
    EXPECT_EQ(t.text(false), "x       a\n\tb\ny         c\n");
}

// Each tab widened to the next stop, the column being the byte count of
// the widened text so far: the meaning of detab, written the plain way.
std::string widened(const std::string& in, int tab) {
    std::string out;
    for (char c : in) {
        // The spaces added are between 1 and tab: with stops of 3, a tab at column 8 adds 3 - 8 %
        // 3 = 1, and one at column 9 adds 3.
        if (c != '\t') out += c;
        else out.append(tab - out.size() % tab, ' ');
    }
    return out;
}

// Tabs at every column of a stop and past it, beside words, runs of tabs,
// spaces before and after tabs, UTF-8 and lines without a tab, for stops
// of 1, 3 and 8. Each line is one deletion and one insertion in the
// history (none for a line without a tab); undo brings back the text and
// redo the detabbed text, byte for byte.
TEST(Tabs, DetabWidensEveryTabToItsStopAndUndoesWhole) {
    for (int tab : {1, 3, 8}) {
        std::string in;
        // Counts the lines that hold a tab, which are the only ones expected to leave records in
        // the history.
        int tabbed = 0;
        // Goes through two whole stops and one column more, so the first tab is met at every
        // distance from a stop.
        for (int c = 0; c <= 2 * tab + 1; ++c) {
            in += std::string(c, 'x') + "\ty\t\tz\t\n";
            in += std::string(c, ' ') + "\t" + std::string(c, ' ') + "\tw\n";
            tabbed += 2;
        }
        for (const char* line : {"\t a\t\xc3\xa9\tb  \t\t", "no tab here", "", "\t", "  \t  ", "\xc3\xa9\xc3\xa9\tx"}) {
            in += std::string(line) + "\n";
            tabbed += std::strchr(line, '\t') != nullptr;
        }
        std::string want;
        // Every line in the text ends with a line end, so find() succeeds each time, and b is set
        // in the body before the step uses it.
        for (size_t a = 0, b; a < in.size(); a = b + 1) {
            b = in.find('\n', a);
            want += widened(in.substr(a, b - a), tab) + "\n";
        }
        const int lines = (int)std::count(in.begin(), in.end(), '\n');

        TestEditor t;
        ed->set.hardtab = tab;
        t.set_text(S("@") + in);
        // Also bounds the count of records below, which stops at this one.
        undo_push(UNDO_CMND, 1, nullptr);
        EXPECT_EQ(detab_region(TRUE, lines), TRUE) << tab;
        EXPECT_EQ(t.text(false), want) << tab;
        int records = 0;
        // The list starts with the newest record, so this walks back through what detab_region()
        // added.
        for (UndoRecord* r = ed->cur_buffer->undo_list; r && r->undo_type != UNDO_CMND; r = r->undo_next) {
            EXPECT_TRUE(r->undo_type == UNDO_DSTR || r->undo_type == UNDO_ISTR) << r->undo_type;
            ++records;
        }
        // Two for each line with a tab, however many tabs are in it.
        EXPECT_EQ(records, 2 * tabbed) << tab;
        EXPECT_EQ(undo(FALSE, 1), TRUE);
        EXPECT_EQ(t.text(false), in) << tab;
        EXPECT_EQ(redo(FALSE, 1), TRUE);
        EXPECT_EQ(t.text(false), want) << tab;
        // Undone a second time, to show that redo left records that can themselves be undone.
        EXPECT_EQ(undo(FALSE, 1), TRUE);
        EXPECT_EQ(t.text(false), in) << tab;
    }
}

// Marks on a detabbed line move as they did when each tab was deleted and
// its spaces inserted in turn: a mark on a tab or just after it goes to the
// start of the tab's spaces, and the others keep their characters.
TEST(Tabs, DetabMovesMarksAsTabByTab) {
    TestEditor t;
    t.set_text(S("@a\tb\tc\n"));
    // The offsets stand for the "a", the first tab, "b", the second tab, "c" and the end of the
    // line.
    const int offs[] = {0, 1, 2, 3, 4, 5};
    // The first tab becomes spaces at 1 to 7, so the marks at 1 and 2 both go to 1. The second
    // becomes 9 to 15 and takes the marks at 3 and 4 to 9. The end of the line moves from 5 to 17.
    const int moved[] = {0, 1, 1, 9, 9, 17};
    for (int m = 0; m < 6; ++m) {
        ed->cur_window->mark_line[m] = ed->cur_buffer->header->succ();
        ed->cur_window->mark_off[m] = offs[m];
    }
    EXPECT_EQ(detab_region(TRUE, 1), TRUE);
    EXPECT_EQ(t.text(false), "a       b       c\n");
    for (int m = 0; m < 6; ++m) {
        EXPECT_EQ(ed->cur_window->mark_line[m], ed->cur_buffer->header->succ()) << m;
        EXPECT_EQ(ed->cur_window->mark_off[m], moved[m]) << m;
    }
}

TEST(Tabs, RangeWithoutAMarkFails) {
    // Called without an argument these commands need a region, and this window has no mark to give
    // one.
    for (auto cmd : {detab_region, entab_region, trim_region}) {
        TestEditor t;
        t.set_text(S("a\t@b  \n"));
        EXPECT_EQ(cmd(FALSE, 1), FALSE);
        EXPECT_EQ(t.message(), "No mark set in this window");
        EXPECT_EQ(t.text(), S("a\t@b  \n"));
        // The refusal comes before the buffer is touched, so it is not even marked as changed.
        EXPECT_FALSE(ed->cur_buffer->buf_flags & B_CHANGED);
    }
}

TEST(Tabs, Trim) {
    // With an argument whole lines are trimmed and the dot moves past them. For a region the first
    // line is trimmed only from the region's start: in "ab  *  " the two blanks before the mark
    // stay and the two behind it go.
    run_cases({
        {"one line", "@ab \t \ncd  \n", [] { return trim_region(TRUE, 1); }, TRUE, "ab\n@cd  \n"},
        {"two lines", "@ab \t \ncd  \n", [] { return trim_region(TRUE, 2); }, TRUE, "ab\ncd\n@"},
        {"keeps blanks before the region's start", "ab  *  \n@", [] { return trim_region(FALSE, 1); }, TRUE,
         "ab  \n@"},
        {"later lines from the column reached", "ab*   \ncdef  \n@", [] { return trim_region(FALSE, 1); }, TRUE,
         "ab\ncdef\n@"},
        {"blank line", "@   \n", [] { return trim_region(TRUE, 1); }, TRUE, "\n@"},
    });
}

TEST(Lines, DeleteBlankLines) {
    // On a blank line the whole run of blank lines around the dot goes, and on a text line those
    // below it. An empty first line of the buffer is kept, since the search upwards for text ends
    // there. The dot moves to the text that follows, unless there was nothing to delete.
    run_cases({
        {"on a blank line between text", "a\n\n@\n\nb\n", [] { return delete_blank_lines(FALSE, 1); }, TRUE,
         "a\n@b\n"},
        {"on a text line", "a@\n\n\nb\n", [] { return delete_blank_lines(FALSE, 1); }, TRUE, "a\n@b\n"},
        {"empty first line kept", "\n\n@\nb\n", [] { return delete_blank_lines(FALSE, 1); }, TRUE, "\n@b\n"},
        {"nothing to delete", "a@\nb\n", [] { return delete_blank_lines(FALSE, 1); }, TRUE, "a@\nb\n"},
        {"blank lines ending the buffer", "a\n\n\n@", [] { return delete_blank_lines(FALSE, 1); }, TRUE, "a\n@"},
        {"empty buffer", "@", [] { return delete_blank_lines(FALSE, 1); }, TRUE, "@"},
    });
}

TEST(Chars, Transpose) {
    // Swaps the characters on both sides of the dot, which keeps its offset. At the end of a line
    // the two before the dot are swapped, so the line needs at least two characters.
    run_cases({
        {"middle", "a@bc\n", [] { return transpose_characters(FALSE, 1); }, TRUE, "b@ac\n"},
        {"end of the line", "ab@\n", [] { return transpose_characters(FALSE, 1); }, TRUE, "ba@\n"},
        {"offset 0", "@ab\n", [] { return transpose_characters(FALSE, 1); }, FALSE, "@ab\n"},
        {"one character", "a@\n", [] { return transpose_characters(FALSE, 1); }, FALSE, "a@\n"},
        {"empty line", "@\n", [] { return transpose_characters(FALSE, 1); }, FALSE, "@\n"},
    });
}

TEST(Chars, UndoRestoresTheText) {
    struct U {
        const char* name;
        const char* in;
        std::function<int()> run;
    };
    // These commands change the text in more than one place or more than one way, and a single
    // undo has to take all of it back.
    for (const U& u : std::vector<U>{
             {"transpose in the middle", "xa@bc\n", [] { return transpose_characters(FALSE, 1); }},
             {"transpose at the end", "xab@\n", [] { return transpose_characters(FALSE, 1); }},
             {"delete previous over a line end", "abc\nd@ef\n", [] { return delete_previous_character(TRUE, 3); }},
             {"entab", "@abcdef  x\n\ty\n", [] { return entab_region(TRUE, 2); }},
             {"cmode newline", "\tx {  @\n", [] {
                  ed->cur_buffer->modes |= CMODE;
                  return newline(FALSE, 1);
              }},
         }) {
        TestEditor t;
        t.set_text(S(u.in));
        const std::string before = t.text(false);
        undo_push(UNDO_CMND, 1, nullptr);
        ASSERT_EQ(u.run(), TRUE) << u.name;
        // Makes sure the command did change something; otherwise the comparison after undo would
        // prove nothing.
        ASSERT_NE(t.text(false), before) << u.name;
        EXPECT_EQ(undo(FALSE, 1), TRUE) << u.name;
        EXPECT_EQ(t.text(false), before) << u.name;
    }
}

TEST(Chars, QuoteInsertsTheKeyLiterally) {
    struct Q {
        KeyCode key;
        int f, n;
        int status;
        std::string out;
    };
    // A control key becomes its control code: CTRL with "A" is byte 1, and with a space it is byte
    // 0, which needs a string built with a length. A function key has no character, so its name
    // goes in, once for each count. With a count of 0 or -1 the buffer stays empty.
    for (const Q& q : std::vector<Q>{
             {CTRL | 'A', FALSE, 1, TRUE, std::string("\x01") + DOT + "\n"},
             {CTRL | 'A', TRUE, 3, TRUE, std::string("\x01\x01\x01") + DOT + "\n"},
             {CTRL | ' ', FALSE, 1, TRUE, std::string(1, '\0') + DOT + "\n"},
             {CTRL | '[', FALSE, 1, TRUE, std::string("\x1b") + DOT + "\n"},
             {'x', TRUE, 0, TRUE, DOT},
             {'x', TRUE, -1, FALSE, DOT},
             {SPEC | '1', TRUE, 2, TRUE, "FN1FN1" + DOT + "\n"},
         }) {
        TestEditor t;
        t.term().add_key(q.key);
        EXPECT_EQ(quote_character(q.f, q.n), q.status) << q.key;
        // Holds for the counts of 0 and -1 as well: the key is read even when nothing is inserted,
        // so it cannot run as a command afterwards.
        EXPECT_EQ(t.term().keys_left(), 0u) << "the key is used up";
        EXPECT_EQ(t.text(), q.out) << q.key;
    }
}

TEST(Chars, QuoteThroughTheLoop) {
    TestEditor t;
    t.type("a^Q^Mb");
    // The quoted ^M is a carriage return inside the line and does not split it.
    EXPECT_EQ(t.text(), S("a\rb@\n"));
    // the mouse never reaches the text: not quoted, not typed when unbound
    t.keys("^Q");
    // Both events arrive while ^Q is waiting for its key. They are passed over, and the "x" behind
    // them is the key it takes.
    t.term().add_mouse(MOUS | 'a', 0, 0);
    t.term().add_mouse(MOUS | 'c', 0, 0);
    t.keys("x");
    for (KeyCode k : {MOUS | 'd', MOUS | 'f', MOUS | SHFT | 'g', MOUS | CTRL | 'i'}) t.term().add_mouse(k, 1, 0);
    t.run();
    EXPECT_EQ(t.text(), S("a\rbx@\n"));
    // Mouse events without a binding are dropped silently, not reported as unknown keys.
    EXPECT_EQ(t.term().beeps(), 0);
}

TEST(Strings, InsertAndOverwrite) {
    TestEditor t;
    t.set_text(S("x@yz\n"));
    // ^[ ends the string, so the ^M inside it is part of the text and becomes a line end.
    t.keys("ab^Mc^[");
    // A negative count works as its size: "ab", a line end and "c" go in twice.
    EXPECT_EQ(insert_string(TRUE, -2), TRUE);
    EXPECT_EQ(t.text(), S("xab\ncab\nc@yz\n"));

    t.set_text(S("x@yzw\n"));
    t.keys("ab^[");
    EXPECT_EQ(overwrite_string(FALSE, 5), TRUE);  // no argument: once
    // "ab" took the places of "y" and "z", so the line kept its length.
    EXPECT_EQ(t.text(), S("xab@w\n"));

    t.keys("^G");
    EXPECT_EQ(insert_string(FALSE, 1), ABORTED);
    EXPECT_EQ(t.text(), S("xab@w\n"));
}

TEST(Fences, GotoMatchingFence) {
    auto go = [] { return goto_matching_fence(FALSE, 1); };
    run_cases({
        {"forward", "@(a(b)c)\n", go, TRUE, "(a(b)c@)\n"},
        {"backward", "(a(b)c@)\n", go, TRUE, "@(a(b)c)\n"},
        {"across lines", "x@{\n  [a]\n}\n", go, TRUE, "x{\n  [a]\n@}\n"},
        {"square backward", "[\n]@]\n", go, FALSE, "[\n]@]\n"},
        {"unmatched forward", "@(a(b)c\n", go, FALSE, "@(a(b)c\n"},
        {"unmatched at the start of the buffer", "@)\n", go, FALSE, "@)\n"},
        {"not a fence", "@abc\n", go, FALSE, "@abc\n"},
        {"end of the buffer", "(\n@", go, FALSE, "(\n@"},
    });
}

TEST(Chars, ViewModeRefusesEveryChange) {
    std::vector<std::pair<const char*, std::function<int()>>> cmds = {
        {"delete-next-character", [] { return delete_next_character(FALSE, 1); }},
        {"delete-previous-character", [] { return delete_previous_character(FALSE, 1); }},
        {"open-line", [] { return open_line(FALSE, 1); }},
        {"newline", [] { return newline(FALSE, 1); }},
        {"newline-and-indent", [] { return newline_and_indent(FALSE, 1); }},
        {"handle-tab", [] { return handle_tab(FALSE, 1); }},
        {"detab-region", [] { return detab_region(TRUE, 1); }},
        {"entab-region", [] { return entab_region(TRUE, 1); }},
        {"trim-region", [] { return trim_region(TRUE, 1); }},
        {"delete-blank-lines", [] { return delete_blank_lines(FALSE, 1); }},
        {"transpose-characters", [] { return transpose_characters(FALSE, 1); }},
        {"insert-string", [] { return insert_string(FALSE, 1); }},
        {"overwrite-string", [] { return overwrite_string(FALSE, 1); }},
    };
    for (auto& [name, run] : cmds) {
        TestEditor t;
        // The dot stands inside a line that has a tab and blanks at its end, with empty lines
        // below, so that many of the commands would show a visible change if they were let
        // through.
        t.set_text(S("\tab@  \n\n\nc\n"));
        ed->cur_buffer->modes |= VIEW;
        // No keys are queued, so the two string commands have to refuse before they prompt.
        EXPECT_EQ(run(), FALSE) << name;
        EXPECT_EQ(t.message(), "[Key illegal in VIEW mode]") << name;
        EXPECT_EQ(t.text(), S("\tab@  \n\n\nc\n")) << name;
        EXPECT_EQ(t.term().beeps(), 1) << name;
    }
}

TEST(LineRanges, IndentAndUndentTheRegion) {
    TestEditor t;
    t.set_text(DOT + "a\n#b\nc" + MARK + "\n");
    t.editor().cur_buffer->modes |= CMODE;
    EXPECT_EQ(indent_region(TRUE, 2), TRUE);
    // In CMODE a line that starts with "#" stays at the margin, while the others get the two tabs
    // asked for.
    EXPECT_EQ(t.text(false), "\t\ta\n#b\n\t\tc\n");

    t.set_text(DOT + "\t x\n\t\ty" + MARK + "\n");
    EXPECT_EQ(undent_region(TRUE, 3), TRUE);
    // Only tabs at the start of the line are removed, up to the count: the first line has one and
    // keeps the space after it, the second has two.
    EXPECT_EQ(t.text(false), " x\ny\n");
}

TEST(LineRanges, UndentWithAHugeCountStopsAtTheText) {
    // the count is at most how many tabs go, not passes over each line
    TestEditor t;
    t.set_text(DOT + "\t\tone\ntwo\n\tthree" + MARK + "\n");
    EXPECT_EQ(undent_region(TRUE, INT_MAX), TRUE);
    EXPECT_EQ(t.text(false), "one\ntwo\nthree\n");
}

TEST(InsertSpace, LeavesTheDotBeforeTheSpaces) {
    TestEditor t;
    t.set_text("a" + DOT + "b\n");
    ASSERT_EQ(insert_space(TRUE, 3), TRUE);
    EXPECT_EQ(t.text(), "a" + DOT + "   b\n");
    EXPECT_EQ(insert_space(TRUE, -1), FALSE);
    EXPECT_EQ(t.text(), "a" + DOT + "   b\n");
}

}  // namespace

// A repeat that would run for hours stops at the abort key, with whole
// insertions made and the keys typed before the abort kept for later.
TEST(LongRuns, TheAbortKeyStopsAHugeRepeat) {
    TestEditor t;
    t.set_text(DOT + "\n");
    // The "z" is queued ahead of ^G, so the abort key has to be noticed behind other typing.
    t.term().add_key('z');
    t.term().add_key(CTRL | 'G');
    EXPECT_EQ(run_command_line("2000000000 insert-string \"ab\""), ABORTED);
    TextLine* lp = t.editor().cur_buffer->header->succ();
    // Some repeats were done before the stop, and they are kept.
    EXPECT_GT(lp->used_len, 0);
    EXPECT_LT(lp->used_len, 2000000000);
    EXPECT_EQ(lp->used_len % 2, 0) << "never half a string";
    // The "z" is still there to be read, so looking for the abort key did not swallow it.
    EXPECT_EQ(t.editor().term->read_key(), 'z');
    // so does a procedure run a huge number of times
    ASSERT_NE(buffer_find("[p]", true, B_INVISIBLE), nullptr);
    // The procedure p is the buffer "[p]" and has no lines, so it is the repeat itself that must
    // look for the key.
    t.term().add_key(CTRL | 'G');
    EXPECT_EQ(run_command_line("2000000000 run p"), ABORTED);
}

TEST(LongRuns, TheAbortKeyStopsAKeyboardMacroPlayedForEver) {
    TestEditor t;
    t.set_text(DOT + "\n");
    // record "x", then play it a huge number of times with ^G waiting
    t.type("^X(x^X)");
    t.term().add_key(CTRL | 'G');
    // Starting the playback succeeds at once; the recorded keys are played by run() below, where
    // ^G is met.
    EXPECT_EQ(run_command_line("2000000000 execute-macro"), TRUE);
    t.run();
    // The playback was ended and is not left waiting to go on with the next key.
    EXPECT_EQ(t.editor().loop.macro_state, MACRO_STOPPED);
    TextLine* lp = t.editor().cur_buffer->header->succ();
    EXPECT_LT(lp->used_len, 2000000000);
}
