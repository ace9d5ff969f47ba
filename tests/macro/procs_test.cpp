// Procedures: the loop scan, directives, frames and parameters, storing,
// errors, the trace and the abort key.
#include <gtest/gtest.h>

#include <string>

#include "core/commands.h"
#include "core/editor.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "macro/cmdline.h"
#include "macro/directives.h"
#include "macro/procs.h"
#include "macro/variables.h"
#include "support/harness.h"
#include "files/bufswitch.h"
#include "text/buffer.h"

namespace {

// Gives each test a fresh editor. A test puts macro text into a named buffer, executes it through
// run_procedure_buffer, and then reads back the status, the user variables and the message line.
// Scripts leave their results in % variables, so a line that did not run shows up as a variable
// still reading "ERROR" or still holding its earlier value. Tests that need a procedure to be
// called by name create it with proc() and go through run_command_line instead.
class Procs : public ::testing::Test {
protected:
    TestEditor te;
    // Creates the buffer if it is not there and otherwise replaces its text, so a test can use one
    // name such as "[p]" again and again. Commands name a procedure without the brackets:
    // "[twice]" is reached as "call twice".
    Buffer* proc(const char* name, const std::string& text) {
        Buffer* bp = buffer_find(name, true, B_INVISIBLE);
        te.set_text(bp, text);
        return bp;
    }
    // Besides returning the status, checks that the run has undone its bookkeeping, whether it
    // ended with TRUE, FALSE or ABORTED: no execution count left on the buffer, no pushed frame,
    // no open false !if and no nesting depth. It suits outermost runs only, as these values are
    // not zero inside another run. The storing flag is left out because storing may go on past the
    // end of a run.
    int run(const char* name, const std::string& text) {
        Buffer* bp = proc(name, text);
        int s = run_procedure_buffer(bp);
        EXPECT_EQ(bp->exec_count, 0);
        EXPECT_EQ(ed->macro.frame_chain, &ed->macro.global_frame);
        EXPECT_EQ(ed->macro.false_if_depth, 0);
        EXPECT_EQ(ed->macro.exec_depth, 0);
        return s;
    }
    std::string value(const char* name) { return user_value(name); }
};

// The directive's name has to be a prefix of the word, not the other way round: "ifx" and
// "endmacro" match, while "endw" and "i" are too short. Upper case does not match.
TEST(Directives, NamesByPrefix) {
    const struct {
        const char* word;
        int dir;
    } cases[] = {
        {"if", DIR_IF},          {"ifx", DIR_IF},         {"else", DIR_ELSE},
        {"endif", DIR_ENDIF},    {"goto", DIR_GOTO},      {"return", DIR_RETURN},
        {"endm", DIR_ENDM},      {"while", DIR_WHILE},    {"endwhile", DIR_ENDWHILE},
        {"break", DIR_BREAK},    {"force", DIR_FORCE},    {"endmacro", DIR_ENDM},
        {"en", -1},              {"IF", -1},              {"wh", -1},
        {"", -1},                {"endw", -1},            {"i", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(directive_number(c.word), c.dir) << c.word;
}

TEST_F(Procs, LoopScanErrorsStopBeforeTheFirstLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"set %ran 1\n!break\n", "\n%!BREAK outside of any !WHILE loop in < [p]> at line 2"},
        {"set %ran 1\n!endwhile\n", "\n%!ENDWHILE with no preceding !WHILE in < [p]> at line 2"},
        {"set %ran 1\n!while TRUE\n!while TRUE\n!endwhile\n",
         "\n%!WHILE with no matching !ENDWHILE in < [p]> at line 5"},
        {"!while TRUE\n!endw\n!endwhile\n", "\n%!ENDWHILE with no preceding !WHILE in < [p]> at line 3"},
    };
    for (const auto& c : cases) {
        // Both values are reset for each case; otherwise the results of the case before could
        // satisfy the checks.
        run_command_line("set %ran 0");
        ed->loop.error_wait = false;
        EXPECT_EQ(run("[p]", c.text), FALSE) << c.text;
        EXPECT_EQ(te.message(), c.message);
        EXPECT_TRUE(ed->loop.error_wait);
        EXPECT_EQ(value("ran"), "0");
    }
    // a loop inside a stored body belongs to the stored procedure
    EXPECT_EQ(run("[p]", "store-procedure inner\n!while TRUE\n!endm\n"), TRUE);
    ed->macro.storing_procedure = false;
}

TEST_F(Procs, IfElseEndifNest) {
    // Each line that runs appends its letter. The outer TRUE gives "a"; the inner FALSE skips "b"
    // and the whole nested !if, so neither "c" nor "d" appears even though that condition is TRUE;
    // the inner !else gives "e", the outer !else drops "f", and "g" follows. The !else and !endif
    // inside a skipped branch must be counted, or they would switch execution back on too early.
    const char* text =
        "set %r \"\"\n"
        "!if TRUE\n"
        "  set %r &cat %r a\n"
        "  !if FALSE\n"
        "    set %r &cat %r b\n"
        "    !if TRUE\n"
        "      set %r &cat %r c\n"
        "    !else\n"
        "      set %r &cat %r d\n"
        "    !endif\n"
        "  !else\n"
        "    set %r &cat %r e\n"
        "  !endif\n"
        "!else\n"
        "  set %r &cat %r f\n"
        "!endif\n"
        "set %r &cat %r g\n";
    EXPECT_EQ(run("[p]", text), TRUE);
    EXPECT_EQ(value("r"), "aeg");
}

TEST_F(Procs, WhileBreakAndGoto) {
    // The !break comes before the addition, so %i stops at 7 while %s holds 1+2+3+4+5+6 = 21. It
    // also leaves from inside an open !if, which must not upset the !if count that run() checks.
    EXPECT_EQ(run("[p]",
                  "set %i 0\nset %s 0\n"
                  "!while &less %i 10\n"
                  "  set %i &add %i 1\n"
                  "  !if &equal %i 7\n"
                  "    !break\n"
                  "  !endif\n"
                  "  set %s &add %s %i\n"
                  "!endwhile\n"
                  "set %after 1\n"),
              TRUE);
    EXPECT_EQ(value("i"), "7");
    EXPECT_EQ(value("s"), "21");
    EXPECT_EQ(value("after"), "1");
    // false at the start: straight past the !endwhile
    EXPECT_EQ(run("[p]", "set %n 0\n!while FALSE\nset %n 1\n!endwhile\nset %m 2\n"), TRUE);
    EXPECT_EQ(value("n"), "0");
    EXPECT_EQ(value("m"), "2");
    // labels only in the first column; a prefix finds the first label line
    EXPECT_EQ(run("[p]",
                  "set %g 0\n!goto lab\nset %g 1\n  *lab\nset %g 2\n*labx\nset %g &add %g 10\n"
                  "!goto done\n*lab\nset %g 99\n*done\n"),
              TRUE);
    // The indented "  *lab" is no label, so the first jump lands on "*labx" with %g still 0, and
    // adding 10 gives 10. The second jump passes over the line that sets 99.
    EXPECT_EQ(value("g"), "10");
    EXPECT_EQ(run("[p]", "!goto nowhere\n"), FALSE);
    EXPECT_EQ(te.message(), "\n%No such label in < [p]> at line 1");
    // A !goto without a name fails even though a label exists; taken as an empty prefix, it would
    // have matched "*x".
    EXPECT_EQ(run("[p]", "!goto\n*x\n"), FALSE);
    EXPECT_EQ(te.message(), "\n%No such label in < [p]> at line 1");
    EXPECT_EQ(run("[p]", "!frobnicate\n"), FALSE);
    EXPECT_EQ(te.message(), "\n%Unknown Directive in < [p]> at line 1");
}

TEST_F(Procs, CommentsBlankLinesAndIndentation) {
    EXPECT_EQ(run("[p]", "; a comment\n\n   \n\t set %x 5\n   ; indented comment\n"), TRUE);
    EXPECT_EQ(value("x"), "5");
}

TEST_F(Procs, ReturnAndCall) {
    // The argument travels in the global %arg, and the !return expression becomes the value of
    // &call: 21 times 2 is 42. The line after !return is not reached, so %never stays unset and
    // reads "ERROR".
    proc("[twice]", "!return &times %arg 2\nset %never 1\n");
    run_command_line("set %arg 21");
    EXPECT_EQ(run_command_line("set %r &call twice"), TRUE);
    EXPECT_EQ(value("r"), "42");
    EXPECT_EQ(value("never"), "ERROR");
    // !return with no argument gives the empty text
    proc("[empty]", "!return\n");
    EXPECT_EQ(run_command_line("set %r &call empty"), TRUE);
    EXPECT_EQ(value("r"), "");
}

TEST_F(Procs, FailureStopsAndShowsTheLine) {
    Buffer* bp = proc("[f]", "set %a 1\nbackward-character\nset %a 2\n");
    // With the dot at the very start of the text, backward-character has nowhere to go and fails,
    // which gives the procedure a dependable failing line.
    te.set_text(DOT + "x\n");
    EXPECT_EQ(run_procedure_buffer(bp), FALSE);
    EXPECT_EQ(value("a"), "1");
    EXPECT_EQ(te.message(), "\n%Macro Failed in < [f]> at line 2");
    EXPECT_EQ(bp->saved.dot_line, bp->header->succ()->succ());
    // forced, the failure is ignored
    EXPECT_EQ(run("[f]", "set %a 1\n!force backward-character\nset %a 2\n"), TRUE);
    EXPECT_EQ(value("a"), "2");
    // a failing line in a false branch is skipped, forced or not
    EXPECT_EQ(run("[f]", "!if FALSE\n!force backward-character\nbackward-character\n!endif\n"), TRUE);
}

TEST_F(Procs, FailureMovesAWindowShowingTheProcedure) {
    Buffer* bp = proc("[f]", "set %a 1\nset %a 2\nbackward-character\n");
    // Once the procedure is in the current window, the failure has to move that window's own dot.
    // The header's predecessor is the last line, here the failing third one, and the window is
    // flagged for a full redraw.
    buffer_switch(bp);
    EXPECT_EQ(run_procedure_buffer(bp), FALSE);
    EXPECT_EQ(ed->cur_window->dot_line, bp->header->pred());
    EXPECT_EQ(ed->cur_window->dot_off, 0);
    EXPECT_TRUE(ed->cur_window->win_flags & W_FULL);
}

TEST_F(Procs, ParametersAndLocals) {
    // A global %x exists beforehand, so the check for "outer" further down shows that "local %x"
    // shielded it from the procedure's own assignment.
    run_command_line("set %x outer");
    EXPECT_EQ(run("[p]", "store-procedure add2 %a %b ; comment\n"
                         "  local %x\n"
                         "  set %x &add %a %b\n"
                         "  set %sum %x\n"
                         "!endm\n"),
              TRUE);
    Buffer* add2 = buffer_find("[add2]", false, 0);
    ASSERT_NE(add2, nullptr);
    EXPECT_EQ(add2->param_count, 2);
    // The stored body has lost its indentation, and the parameter list with its trailing comment
    // is not part of it.
    EXPECT_EQ(te.text_of(add2), "local %x\nset %x &add %a %b\nset %sum %x\n");
    EXPECT_EQ(run_command_line("add2 3 4"), TRUE);
    EXPECT_EQ(value("sum"), "7");
    EXPECT_EQ(value("x"), "outer");
    // The parameters live in the call's frame and vanish with it.
    EXPECT_EQ(value("a"), "ERROR");
    // fewer tokens than parameters: the missing ones are empty
    EXPECT_EQ(run_command_line("add2 5"), TRUE);
    // The missing %b is empty and counts as 0 in &add, so the sum is 5.
    EXPECT_EQ(value("sum"), "5");
    // interactively the parameters are asked for
    te.keys("^M");
    EXPECT_EQ(execute_procedure(FALSE, 1), FALSE);   // no name typed
    te.keys("add2^M10^M20^M");
    // The typed keys answer three prompts in turn: the procedure name, then %a = 10 and %b = 20.
    EXPECT_EQ(execute_procedure(FALSE, 1), TRUE);
    EXPECT_EQ(value("sum"), "30");
    EXPECT_EQ(run_command_line("execute-procedure nosuch"), FALSE);
    EXPECT_EQ(te.message(), "No such procedure");
    EXPECT_EQ(run_command_line("3 run add2 1 1"), TRUE);
}

TEST_F(Procs, StoringProcedures) {
    // !endm alone is harmless
    EXPECT_EQ(run("[p]", "!endm\nset %ok 1\n"), TRUE);
    EXPECT_EQ(value("ok"), "1");
    // a body without !endm goes on into the next run
    EXPECT_EQ(run("[p]", "store-procedure part\nset %one 1\n"), TRUE);
    // Storing is editor state, not state of the run, so it outlasts a run that ends with TRUE. The
    // lines of "[q]" up to !endm therefore go into "[part]" without being executed, which is why
    // %two stays unset; execution resumes with %three.
    EXPECT_TRUE(ed->macro.storing_procedure);
    EXPECT_EQ(run("[q]", "set %two 2\n!endm\nset %three 3\n"), TRUE);
    EXPECT_FALSE(ed->macro.storing_procedure);
    Buffer* part = buffer_find("[part]", false, 0);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(te.text_of(part), "set %one 1\nset %two 2\n");
    EXPECT_EQ(value("two"), "ERROR");
    EXPECT_EQ(value("three"), "3");
    // only on a command line
    EXPECT_EQ(store_procedure(FALSE, 1), FALSE);
    // names never cut into other names
    std::string longname(126, 'n');
    // With its two brackets the name comes to 128 characters, one more than the longest buffer
    // name accepted.
    EXPECT_EQ(run_command_line(("store-procedure " + longname).c_str()), FALSE);
    EXPECT_EQ(te.message(), "%Procedure name too long");
    // This name has 16 characters after the percent sign. An ordinary variable may be that long,
    // but a parameter may not.
    EXPECT_EQ(run_command_line("store-procedure pp %a123456789012345"), FALSE);
    EXPECT_EQ(te.message(), "%Parameter name too long");
    // A refused store must leave storing off, or the commands that follow would be swallowed as
    // body lines.
    EXPECT_FALSE(ed->macro.storing_procedure);
}

TEST_F(Procs, DeletingTheStoreTargetEndsStoring) {
    EXPECT_EQ(run_command_line("store-procedure gone"), TRUE);
    Buffer* bp = buffer_find("[gone]", false, 0);
    ASSERT_NE(bp, nullptr);
    // Deleting the buffer has to clear both the flag and the pointer; with either left behind, the
    // next run would try to append its lines to a buffer that no longer exists.
    EXPECT_EQ(buffer_delete(bp), TRUE);
    EXPECT_FALSE(ed->macro.storing_procedure);
    EXPECT_EQ(ed->macro.store_target, nullptr);
    // the next run executes its lines instead of storing them anywhere
    EXPECT_EQ(run("[p]", "set %z 1\n"), TRUE);
    EXPECT_EQ(value("z"), "1");
}

TEST_F(Procs, ExecutingBufferIsNeitherClearedNorDeleted) {
    // a procedure that re-stores itself, or kills itself, is refused
    EXPECT_EQ(run("[self]", "store-procedure self\n"), FALSE);
    EXPECT_EQ(te.message(), "\n%Macro Failed in < [self]> at line 1");
    EXPECT_FALSE(ed->macro.storing_procedure);
    // With !force the run gets past the refusal, so the next line can pick the reason out of
    // $lastmesg before another message replaces it.
    Buffer* bp = proc("[self]", "!force store-procedure self\nset %msg $lastmesg\n");
    EXPECT_EQ(run_procedure_buffer(bp), TRUE);
    EXPECT_EQ(value("msg"), "%Can not clear an executing buffer");
    EXPECT_EQ(te.text_of(bp), "!force store-procedure self\nset %msg $lastmesg\n");
}

TEST_F(Procs, BufferThatDeletesItsOwnLinesRunsToTheEnd) {
    // the running lines are the run's own copy: killing them is harmless
    te.set_text(DOT + "beginning-of-file\n3 kill-to-end-of-line\nset %x done\n");
    EXPECT_EQ(run_command_line("execute-buffer main"), TRUE);
    EXPECT_EQ(value("x"), "done");
    // The count of 3 removed all three lines, including the "set" line that still ran afterwards.
    EXPECT_EQ(te.text(), DOT);
}

TEST_F(Procs, RecursionIsCapped) {
    // Each level adds 1 before it recurses, so %d counts the levels that were entered: 100 run,
    // and the next one is refused before its first line.
    proc("[deep]", "set %d &add %d 1\ndeep\n");
    run_command_line("set %d 0");
    EXPECT_EQ(run_command_line("deep"), FALSE);
    EXPECT_EQ(te.message(), "\n%Procedures nested too deeply in < [deep]> at line 1");
    EXPECT_EQ(value("d"), "100");
    EXPECT_EQ(ed->macro.exec_depth, 0);
    EXPECT_FALSE(ed->macro.unwinding);
    // through &call too, whose status is otherwise ignored
    proc("[c]", "set %d &add %d 1\nset %x &call c\nset %after 1\n");
    run_command_line("set %d 0");
    EXPECT_NE(run_command_line("c"), TRUE);
    EXPECT_EQ(value("d"), "100");
    // &call drops the status of what it called, so a failing status alone would let every level
    // carry on to its third line. That %after is unset shows the whole chain was unwound.
    EXPECT_EQ(value("after"), "ERROR");
    // the next run starts afresh
    EXPECT_EQ(run("[p]", "set %fresh 1\n"), TRUE);
}

TEST_F(Procs, AbortKeyStopsAnEndlessLoop) {
    // The abort key is queued behind two other keys, so the running loop has to look through the
    // waiting input rather than just at its first key.
    te.term().add_key('x');
    te.term().add_key('y');
    te.term().add_key(CTRL | 'G');
    te.term().add_key('z');
    EXPECT_EQ(run("[loop]", "!while TRUE\nset %n &add %n 1\n!endwhile\n"), ABORTED);
    // Searching backwards from position 0 tests for a prefix. The line number is left open, as it
    // depends on where in the loop the key was noticed.
    EXPECT_EQ(te.message().rfind("\n[Macro aborted] in < [loop]> at line ", 0), 0u);
    // the keys around it are kept, in order
    EXPECT_EQ(te.term().read_key(), 'x');
    EXPECT_EQ(te.term().read_key(), 'y');
    EXPECT_EQ(te.term().read_key(), 'z');
    // a key that is not the abort key does not stop it
    te.term().add_key('q');
    // Since "q" does not end the loop, the step budget must; that too is reported as ABORTED. It
    // goes back to 0 afterwards so that the nested run below is ended by its key.
    ed->macro.step_budget = 1000;
    EXPECT_EQ(run("[loop]", "!while TRUE\n!endwhile\n"), ABORTED);
    EXPECT_EQ(te.term().read_key(), 'q');
    ed->macro.step_budget = 0;
    // a nested run is stopped with its callers, quietly
    te.term().add_key(CTRL | 'G');
    proc("[inner]", "!while TRUE\n!endwhile\n");
    EXPECT_EQ(run("[outer]", "set %o 1\n!force inner\nset %o 2\n"), ABORTED);
    // !force ignores failures but not an abort, so the third line of "[outer]" never runs. The
    // message names the inner procedure, and the caller does not overwrite it.
    EXPECT_EQ(value("o"), "1");
    EXPECT_EQ(te.message().rfind("\n[Macro aborted] in < [inner]>", 0), 0u);
}

TEST_F(Procs, AbortKeyStopsAGotoLoop) {
    te.term().add_key(CTRL | 'G');
    // There is no !while here: the key has to be noticed on the backward jump of !goto as well.
    EXPECT_EQ(run("[g]", "*again\n!goto again\n"), ABORTED);
    EXPECT_EQ(te.message().rfind("\n[Macro aborted] in < [g]>", 0), 0u);
}

TEST_F(Procs, DeepIndirectionFailsCleanly) {
    std::string line = "set ";
    for (int i = 0; i < 300; ++i) line += "&ind ";
    line += "%a 5";
    // Whatever status the 300 nested &ind give, !force discards it. What counts is that the
    // evaluation returns and the next line still runs.
    EXPECT_EQ(run("[p]", "!force " + line + "\nset %after 1\n"), TRUE);
    EXPECT_EQ(value("after"), "1");
}

TEST_F(Procs, EmptyProcedureRepeatedForeverStillStops) {
    proc("[nothing]", "");
    te.term().add_key(CTRL | 'G');
    KeyBinding b{0, BIND_PROCEDURE, nullptr, buffer_find("[nothing]", false, 0)};
    // An empty body has no line at which the key could be noticed, so the repetition itself has to
    // look for it.
    EXPECT_EQ(run_binding(&b, TRUE, -1), ABORTED);
}

TEST_F(Procs, TraceStepsThroughLines) {
    Buffer* bp = proc("[t]", "insert-string a\ninsert-string b\ninsert-string c\n");
    te.set_text(DOT + "\n");
    ed->set.debug = TRUE;
    // space runs a line; "t" tracks an expression; the meta key stops the trace
    te.keys(" t$curcol^M ^[");
    EXPECT_EQ(run_procedure_buffer(bp), TRUE);
    EXPECT_EQ(te.text(), "abc" + DOT + "\n");
    EXPECT_FALSE(ed->set.debug);
    EXPECT_EQ(std::string(ed->macro.track_command), "set %track $curcol");
    EXPECT_EQ(value("track"), "2");
    // the abort key stops the run before the line
    ed->set.debug = TRUE;
    te.keys("^G");
    // An abort given at the trace prompt comes back as FALSE, not as the ABORTED that a key
    // noticed in a running loop gives.
    EXPECT_EQ(run_procedure_buffer(bp), FALSE);
    EXPECT_EQ(te.text(), "abc" + DOT + "\n");
    EXPECT_EQ(te.message(), "\n[Macro aborted] in < [t]> at line 1");
    ed->set.debug = FALSE;
}

TEST_F(Procs, TraceHelpStepOverAndText) {
    Buffer* bp = proc("[t]", "insert-string a\ninsert-string b\n");
    te.set_text(DOT + "\n");
    ed->set.debug = TRUE;
    // Sets the tracking command directly, in the form the "t" key would build, so that the trace
    // shows a value from the first line on.
    std::snprintf(ed->macro.track_command, sizeof ed->macro.track_command, "%s",
                  "set %track $curcol");
    int beeps = te.term().beeps();
    // help, an unknown key (a beep), run; then step over the last line
    te.keys("?q s");
    // The message checked at the end belongs to the last prompt, shown before "b" is inserted:
    // $curcol is 1 there because only "a" is in the text.
    EXPECT_EQ(run_procedure_buffer(bp), TRUE);
    EXPECT_EQ(te.text(), "ab" + DOT + "\n");
    EXPECT_EQ(te.term().beeps(), beeps + 1);
    // tracing resumes after the stepped-over line
    EXPECT_TRUE(ed->set.debug);
    // the last trace shown: tracked value, buffer and line
    EXPECT_EQ(te.message(), "<<<[=1][t]:insert-string b>>>");
    ed->set.debug = FALSE;
    ed->macro.track_command[0] = 0;
}

}  // namespace
