// The commands set, global, local, display, describe-variables and
// describe-functions, run as from a command line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/commands.h"
#include "core/editor.h"
#include "macro/functions.h"
#include "macro/envvars.h"
#include "macro/variables.h"
#include "support/harness.h"
#include "text/buffer.h"
#include "text/mem.h"

namespace {

// Fixture that calls the command functions directly, with their arguments supplied as the
// remainder of a command line. Results are checked through the variables, the message line and the
// list buffers.
class VarCommands : public ::testing::Test {
protected:
    TestEditor te;

    // Runs cmd with the rest of a command line.
    int run(int (*cmd)(int, int), const char* line, int f = FALSE, int n = 1) {
        // While executing_line is set, a command takes its arguments from line_cursor. Both are
        // reset afterwards so that the next command in the test does not read from a finished
        // line.
        ed->macro.executing_line = true;
        ed->macro.line_cursor = line;
        int s = cmd(f, n);
        ed->macro.executing_line = false;
        ed->macro.line_cursor = nullptr;
        return s;
    }
    // The name is given without its percent sign, unlike the names passed to run.
    std::string value(const char* name) { return user_value(name); }
    // The list's text without the end line the pager may add.
    std::string list_text(Buffer* bp) {
        std::string text = te.text_of(bp);
        // Searching from the second-to-last character passes over the final newline and finds the
        // one before the last line. The size check keeps the subtraction from wrapping on a very
        // short text.
        size_t last = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
        // An end line is dashes with no space, so the search for a space returns npos. Section
        // headings such as "----- Global User Variables -----" do contain spaces and are kept.
        if (last != std::string::npos && text.compare(last + 1, 5, "-----") == 0 &&
            text.find(' ', last + 1) > text.size() - 1)
            text.resize(last + 1);
        return text;
    }
};

TEST_F(VarCommands, SetWithNumericArgument) {
    EXPECT_EQ(run(set, "%count", TRUE, 5), TRUE);
    EXPECT_EQ(value("count"), "5");
    EXPECT_EQ(run(set, "$fillcol", TRUE, -3), TRUE);
    EXPECT_EQ(ed->set.fillcol, -3);
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would have
    // a wider type.
    EXPECT_EQ(run(set, "%count", TRUE, -2147483647 - 1), TRUE);
    EXPECT_EQ(value("count"), "-2147483648");
}

TEST_F(VarCommands, SetUnknownVariable) {
    EXPECT_EQ(run(set, "$FILLCOL", TRUE, 1), FALSE);
    EXPECT_EQ(te.message(), "%No such variable as '$FILLCOL'");
    EXPECT_EQ(run(set, "plain", TRUE, 1), FALSE);
    EXPECT_EQ(te.message(), "%No such variable as 'plain'");
    // a name too long for a variable is refused whole
    EXPECT_EQ(run(set, "%abcdefghijklmnopq", TRUE, 1), FALSE);
    EXPECT_EQ(te.message(), "%No such variable as '%abcdefghijklmnopq'");
    // The name has 17 letters and the limit is 16. Had it been cut, this 16-letter variable would
    // now hold 1.
    EXPECT_EQ(value("abcdefghijklmnop"), "ERROR");
}

TEST_F(VarCommands, SetNameIsNotEvaluated) {
    EXPECT_EQ(run(set, "%a", TRUE, 1), TRUE);
    // %a's value is not taken as the name
    EXPECT_EQ(run(set, "%a", TRUE, 2), TRUE);
    EXPECT_EQ(value("a"), "2");
    // If the second set had evaluated %a, it would have used "1" as the name; no such variable may
    // appear.
    EXPECT_EQ(user_value("1"), std::string("ERROR"));
}

TEST_F(VarCommands, SetThroughIndirection) {
    // This creates the variable, because the SCOPE_READ lookup that follows finds existing ones
    // only. The value 0 is then replaced by a name, which a numeric argument could not supply.
    EXPECT_EQ(run(set, "%which", TRUE, 0), TRUE);
    char name[NSTRING] = "%which";
    assign_variable(locate_variable(name, sizeof name, SCOPE_READ), "%target");
    EXPECT_EQ(run(set, "&ind %which", TRUE, 5), TRUE);
    EXPECT_EQ(value("target"), "5");
}

TEST_F(VarCommands, GlobalEmptiesAndLocalIsDropped) {
    run(set, "%g", TRUE, 7);
    // Declaring an existing variable global empties it. For $fillcol the empty text converts to 0,
    // which is why the setting changes as well.
    EXPECT_EQ(run(global, "%g"), TRUE);
    EXPECT_EQ(value("g"), "");
    EXPECT_EQ(run(global, "$fillcol"), TRUE);
    EXPECT_EQ(ed->set.fillcol, 0);

    run(set, "%v", TRUE, 1);
    Buffer* proc = buffer_find("[p]", true, B_INVISIBLE);
    // The frame has a single slot, which %v takes below.
    ASSERT_NE(frame_push(proc, 1), nullptr);
    EXPECT_EQ(run(local, "%v"), TRUE);
    EXPECT_EQ(value("v"), "");
    // A plain set prefers the local of that name, so the outer %v keeps its 1 and shows again
    // after the pop.
    EXPECT_EQ(run(set, "%v", TRUE, 9), TRUE);
    EXPECT_EQ(value("v"), "9");
    // no slot left for a second local
    EXPECT_EQ(run(local, "%w"), FALSE);
    EXPECT_EQ(te.message(), "%No such variable as '%w'");
    frame_pop();
    EXPECT_EQ(value("v"), "1");
    EXPECT_EQ(run(local, "%nonproc"), TRUE);
    EXPECT_EQ(value("nonproc"), "");
}

TEST_F(VarCommands, Display) {
    run(set, "%shown", TRUE, 12);
    EXPECT_EQ(run(display, "%shown"), TRUE);
    EXPECT_EQ(te.message(), "%shown = 12");
    EXPECT_EQ(run(display, "$hardtab"), TRUE);
    EXPECT_EQ(te.message(), "$hardtab = 8");
    EXPECT_EQ(run(display, "%unset"), FALSE);
    EXPECT_EQ(te.message(), "%No such variable as '%unset'");
    // reading never creates
    EXPECT_EQ(run(display, "%unset"), FALSE);
}

TEST_F(VarCommands, DebugEcho) {
    // With debug on, each assignment or declaration is echoed and then waits for a key, so a key
    // has to be queued before each run call.
    ed->set.debug = TRUE;
    te.term().add_key(' ');
    EXPECT_EQ(run(set, "%d", TRUE, 3), TRUE);
    EXPECT_EQ(te.message(), "(((%d <- 3)))");
    // Control-G at the echo makes the command return FALSE, but does not undo the assignment
    // already made.
    te.term().add_key(CTRL | 'G');
    EXPECT_EQ(run(set, "%d", TRUE, 4), FALSE);
    EXPECT_EQ(te.message(), "[Macro aborted]");
    EXPECT_EQ(value("d"), "4");   // assigned before the echo
    te.term().add_key(' ');
    EXPECT_EQ(run(global, "%e"), TRUE);
    EXPECT_EQ(te.message(), "(((Globally declare %e)))");
    te.term().add_key(' ');
    EXPECT_EQ(run(local, "%e"), TRUE);
    EXPECT_EQ(te.message(), "(((Locally declare %e)))");
    // tracking does not echo itself
    size_t left = te.term().keys_left();
    EXPECT_EQ(run(set, "%track", TRUE, 1), TRUE);
    // An unchanged key count shows that no echo waited for an answer.
    EXPECT_EQ(te.term().keys_left(), left);
}

TEST_F(VarCommands, DescribeVariables) {
    ed->set.popwait = FALSE;
    run(set, "%gv", TRUE, 1);
    Buffer* proc = buffer_find("[proc]", true, B_INVISIBLE);
    // The parameter list is built by hand, as a linked list ending in null whose length must agree
    // with param_count. The nodes come from mem_get and are handed to the buffer; the test does
    // not release them.
    auto* p1 = static_cast<ParamNode*>(mem_get(sizeof(ParamNode)));
    auto* p2 = static_cast<ParamNode*>(mem_get(sizeof(ParamNode)));
    std::strcpy(p1->name, "%a");
    std::strcpy(p2->name, "%b");
    p1->next = p2;
    p2->next = nullptr;
    proc->param_list = p1;
    proc->param_count = 2;
    frame_push(proc, 2);
    run(local, "%lv");
    EXPECT_EQ(describe_variables(FALSE, 1), TRUE);
    Buffer* list = buffer_find("Variable list", false, 0);
    ASSERT_NE(list, nullptr);
    std::string text = list_text(list);
    // Names are padded to 14 columns: "$abbell" plus seven blanks, then "FALSE" and the newline
    // make 20 characters.
    EXPECT_EQ(text.substr(0, 20), "$abbell       FALSE\n");
    EXPECT_NE(text.find("\n$fillcol      72\n"), std::string::npos);
    EXPECT_NE(text.find("\n$ypos         0\n"), std::string::npos);
    // %lv was declared but never assigned, so its line ends after the padding.
    EXPECT_NE(text.find("\n\n----- Defined in [proc](%a, %b) -----\n%lv           \n"), std::string::npos);
    EXPECT_NE(text.find("\n\n----- Global User Variables -----\n%gv           1\n"), std::string::npos);
    // every environment variable, then both frames
    int lines = 0;
    for (char c : text) lines += c == '\n';
    // Each of the two sections adds a blank line and a heading (2) and holds one variable (1).
    EXPECT_EQ(lines, NENVVARS + 2 + 1 + 2 + 1);
    frame_pop();
}

TEST_F(VarCommands, DescribeFunctions) {
    ed->set.popwait = FALSE;
    EXPECT_EQ(describe_functions(FALSE, 1), TRUE);
    Buffer* list = buffer_find("Function list", false, 0);
    ASSERT_NE(list, nullptr);
    std::string text = list_text(list);
    EXPECT_EQ(text.substr(0, 8), "&abbrev\n");
    EXPECT_EQ(text.substr(text.size() - 8), "&xlate\n\n");
    int lines = 0;
    for (char c : text) lines += c == '\n';
    // One line for each function, plus the empty line at the end that the "&xlate" check also
    // expects.
    EXPECT_EQ(lines, NFUNCS + 1);
}

}  // namespace
