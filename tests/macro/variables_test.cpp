// User variables in frames, environment variables, and evaluation of
// variable, "#" and "@" tokens.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/bindings.h"
#include "core/commands.h"
#include "core/editor.h"
#include "macro/envvars.h"
#include "macro/evaluate.h"
#include "macro/startup_vars.h"
#include "macro/values.h"
#include "macro/variables.h"
#include "support/harness.h"
#include "text/buffer.h"

namespace {

// Works on variables at two levels: locate() and set() go through locate_variable and
// assign_variable, while get() evaluates a token as a macro line would. Writing by one path and
// reading by the other checks that both agree on names, frames and limits. An unset or unknown
// variable reads as the text "ERROR", so that text alone does not tell whether a variable exists;
// tests that need to know look at the kind of the VarRef.
class Vars : public ::testing::Test {
protected:
    TestEditor te;

    // The name is copied into a writable buffer because locate_variable may replace it: for "&ind"
    // it leaves the name it resolved there.
    VarRef locate(const std::string& name, int scope) {
        std::snprintf(namebuf, sizeof namebuf, "%s", name.c_str());
        return locate_variable(namebuf, sizeof namebuf, scope);
    }
    // Returns -1 when no variable was found or could be created, which keeps that case apart from
    // FALSE, an assignment that was tried and failed.
    int set(const std::string& name, const char* value, int scope = SCOPE_GLOBAL) {
        VarRef ref = locate(name, scope);
        if (ref.kind == VAR_NONE) return -1;
        return assign_variable(ref, value);
    }
    std::string get(const std::string& token) {
        char buf[NSTRING];
        std::snprintf(buf, sizeof buf, "%s", token.c_str());
        const char* v = eval_token(buf);
        return v ? v : "<none>";
    }
    // A member rather than a local, so that a test can see the resolved name after locate()
    // returns.
    char namebuf[NSTRING];
};

// ---- user variables ----------------------------------------------------------------

TEST_F(Vars, UserVariablesSetAndRead) {
    EXPECT_EQ(get("%x"), "ERROR");
    EXPECT_EQ(set("%x", "hello"), TRUE);
    EXPECT_EQ(get("%x"), "hello");
    EXPECT_EQ(set("%x", "again"), TRUE);
    EXPECT_EQ(get("%x"), "again");
    // names are case-sensitive
    EXPECT_EQ(get("%X"), "ERROR");
    // read scope never creates
    EXPECT_EQ(locate("%nothere", SCOPE_READ).kind, VAR_NONE);
    EXPECT_EQ(get("%nothere"), "ERROR");
}

TEST_F(Vars, AssigningErrorStoresAndFails) {
    // The value is stored even though the status is FALSE. As an unset variable reads the same,
    // only the VAR_USER kind proves that this one exists.
    EXPECT_EQ(set("%e", "ERROR"), FALSE);
    EXPECT_EQ(user_value("e"), std::string("ERROR"));
    EXPECT_EQ(locate("%e", SCOPE_READ).kind, VAR_USER);
}

TEST_F(Vars, OutOfMemoryLeavesNoValue) {
    EXPECT_EQ(set("%m", "old"), TRUE);
    // Makes one allocation fail. The old value is already given up by then, so the variable reads
    // "ERROR" rather than "old"; the later assignment works again.
    ed->mem.fail_count = 1;
    EXPECT_EQ(set("%m", "new"), FALSE);
    EXPECT_EQ(get("%m"), "ERROR");
    EXPECT_EQ(set("%m", "back"), TRUE);
    EXPECT_EQ(get("%m"), "back");
}

TEST_F(Vars, NameLengthsAreRefusedNotCut) {
    // Sixteen characters after the percent sign is the longest name. Cutting a 17-character name
    // would silently turn it into this variable, so it has to be refused.
    const std::string sixteen = "abcdefghijklmnop";
    EXPECT_EQ(set("%" + sixteen, "v16"), TRUE);
    EXPECT_EQ(get("%" + sixteen), "v16");
    // one more character is another name, not the 16-character one
    EXPECT_EQ(locate("%" + sixteen + "q", SCOPE_GLOBAL).kind, VAR_NONE);
    EXPECT_EQ(get("%" + sixteen + "q"), "ERROR");
    EXPECT_EQ(get("%" + sixteen), "v16");
    // no variable without a name
    EXPECT_EQ(locate("%", SCOPE_GLOBAL).kind, VAR_NONE);
    EXPECT_EQ(get("%"), "ERROR");
}

TEST_F(Vars, FramesGiveLocalsAndKeepGlobals) {
    EXPECT_EQ(set("%v", "outer"), TRUE);
    Buffer* proc = buffer_find("[p]", true, B_INVISIBLE);
    // Pushes a frame with room for two locals. %v and %w fill it, and a third local is refused
    // instead of spilling into the global frame.
    ASSERT_NE(frame_push(proc, 2), nullptr);
    EXPECT_EQ(set("%v", "inner", SCOPE_LOCAL), TRUE);
    EXPECT_EQ(get("%v"), "inner");
    // without a declaration a new name goes to the global frame
    EXPECT_EQ(set("%g", "global"), TRUE);
    EXPECT_EQ(set("%w", "local2", SCOPE_LOCAL), TRUE);
    // the frame is full now
    EXPECT_EQ(locate("%third", SCOPE_LOCAL).kind, VAR_NONE);
    frame_pop();
    // Popping uncovers the outer %v and drops %w, while %g survives because it was created in the
    // global frame.
    EXPECT_EQ(get("%v"), "outer");
    EXPECT_EQ(get("%g"), "global");
    EXPECT_EQ(get("%w"), "ERROR");
    // the global frame is never popped
    frame_pop();
    EXPECT_EQ(ed->macro.frame_chain, &ed->macro.global_frame);
    EXPECT_EQ(get("%v"), "outer");
}

TEST_F(Vars, LocalOutsideProceduresIsGlobal) {
    // With no frame pushed, the innermost frame is the global one, so a local declaration lands
    // there.
    EXPECT_EQ(set("%l", "x", SCOPE_LOCAL), TRUE);
    EXPECT_EQ(ed->macro.frame_chain, &ed->macro.global_frame);
    EXPECT_EQ(get("%l"), "x");
}

TEST_F(Vars, GlobalFrameFillsUp) {
    for (int i = 0; i < NGLOBALS; ++i)
        ASSERT_EQ(set("%v" + std::to_string(i), "x"), TRUE) << i;
    EXPECT_EQ(locate("%onemore", SCOPE_GLOBAL).kind, VAR_NONE);
    // This name was created only if the loop got as far as 511, so the table has room for at least
    // 512 globals, and the refused extra name has not displaced a stored one.
    EXPECT_EQ(get("%v511"), "x");
}

TEST_F(Vars, IndirectNames) {
    EXPECT_EQ(set("%which", "%target"), TRUE);
    // The line cursor is where &ind finds the token to evaluate. It is set again before each use,
    // because reading the token moves it on.
    ed->macro.line_cursor = "%which";
    EXPECT_EQ(set("&ind", "5"), TRUE);
    // %which holds "%target", so that is the name left in the buffer and the variable that
    // receives the 5.
    EXPECT_STREQ(namebuf, "%target");
    EXPECT_EQ(get("%target"), "5");
    // any word starting with the four letters, in any case
    ed->macro.line_cursor = "%which";
    EXPECT_EQ(set("&INDIRECT", "6"), TRUE);
    EXPECT_EQ(get("%target"), "6");
    // nothing to read: no variable
    ed->macro.line_cursor = nullptr;
    EXPECT_EQ(locate("&ind", SCOPE_GLOBAL).kind, VAR_NONE);
    // Other functions give values but do not name a variable, so they can't be assigned to.
    EXPECT_EQ(locate("&add", SCOPE_GLOBAL).kind, VAR_NONE);
}

TEST_F(Vars, IndirectNameThatDoesNotFitIsNotFound) {
    EXPECT_EQ(set("%n", "%abcdefghijklmnop"), TRUE);
    // a 17-byte name buffer cannot hold "%" + 16 characters: not cut
    char small[17] = "&ind";
    // The percent sign, 16 characters and the terminator need 18 bytes. Cut to 17, the name would
    // become "%abcdefghijklmno", and the last check makes sure that no such variable came into
    // being.
    ed->macro.line_cursor = "%n";
    EXPECT_EQ(locate_variable(small, sizeof small, SCOPE_GLOBAL).kind, VAR_NONE);
    EXPECT_EQ(get("%abcdefghijklmno"), "ERROR");
}

TEST_F(Vars, ReleaseFreesEverything) {
    set("%a", "1");
    Buffer* proc = buffer_find("[p]", true, B_INVISIBLE);
    frame_push(proc, 1);
    set("%b", "2", SCOPE_LOCAL);
    // Called with a procedure frame still pushed: it has to release the locals as well and leave
    // the chain at the global frame, ready for use.
    macro_vars_free();
    EXPECT_EQ(ed->macro.frame_chain, &ed->macro.global_frame);
    EXPECT_EQ(get("%a"), "ERROR");
}

// ---- environment variables -------------------------------------------------------------

TEST(EnvTable, SortedAndComplete) {
    TestEditor te;
    // Strictly ascending order also rules out duplicate names. The loop further down sends each
    // name through env_index and expects its own position back, so the table and the lookup must
    // change together.
    for (int i = 1; i < NENVVARS; ++i)
        EXPECT_LT(std::strcmp(env_name(i - 1), env_name(i)), 0) << env_name(i);
    EXPECT_STREQ(env_name(0), "abbell");
    EXPECT_STREQ(env_name(NENVVARS - 1), "zwjjoin");
    for (int i = 0; i < NENVVARS; ++i) EXPECT_EQ(env_index(env_name(i)), i);
}

TEST_F(Vars, EnvNamesAreCaseSensitive) {
    EXPECT_EQ(locate("$fillcol", SCOPE_GLOBAL).kind, VAR_ENV);
    EXPECT_EQ(locate("$FILLCOL", SCOPE_GLOBAL).kind, VAR_NONE);
    // Evaluating an unknown name gives "ERROR" just as an unset user variable does, although no
    // variable was located.
    EXPECT_EQ(get("$FILLCOL"), "ERROR");
    EXPECT_EQ(get("$nosuch"), "ERROR");
}

TEST_F(Vars, Defaults) {
    // These values hold only for an editor in which nothing has been set yet. Some depend on the
    // harness, such as the "main" buffer and its 80 columns.
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"$fillcol", "72"},    {"$hardtab", "8"},      {"$softtab", "0"},
        {"$discmd", "TRUE"},   {"$disphigh", "FALSE"}, {"$hilight", "10"},
        {"$hjump", "1"},       {"$popflag", "TRUE"},   {"$tpause", "10"},
        {"$deskcolor", "BLACK"}, {"$palette", ""},     {"$mmove", "1"},
        {"$paralead", " \t"},  {"$fmtlead", ""},       {"$wchars", ""},
        {"$overlap", "2"},     {"$ssave", "TRUE"},     {"$asave", "256"},
        {"$acount", "256"},    {"$undoflag", "TRUE"},  {"$searchpnt", "0"},
        {"$debug", "FALSE"},   {"$status", "TRUE"},    {"$rval", "0"},
        {"$seed", "1"},        {"$gflags", "1"},       {"$xpos", "0"},
        {"$progname", "Quorvane"}, {"$version", "4.04"}, {"$language", "english"},
        {"$os", "UNIX"},       {"$ram", "0"},          {"$sres", ""},
        {"$abbell", "FALSE"},  {"$abcap", "FALSE"},    {"$abquick", "FALSE"},
        {"$wraphook", "wrap-word"}, {"$cmdhook", "nop"}, {"$exithook", "nop"},
        {"$cbufname", "main"}, {"$cfname", ""},        {"$numwind", "1"},
        {"$curwind", "1"},     {"$pagelen", "24"},     {"$curwidth", "80"},
        {"$gmode", "0"},       {"$kill", ""},          {"$pending", "FALSE"},
    };
    for (const Case& c : cases) EXPECT_EQ(get(c.name), c.value) << c.name;
    // The time changes from run to run, so only its length is checked; 24 is the length of ctime's
    // text without the newline.
    EXPECT_EQ(get("$time").size(), 24u);
}

// The cases run in order on one editor, and a write that is ignored shows the value from the case
// before: $hardtab still reads 4 after -1, and $deskcolor stays LBLUE after "pink". Reordering the
// table would change what some of them read.
TEST_F(Vars, WritesThatClampOrRefuse) {
    // The status tells little about the effect: most refused or adjusted writes still give TRUE.
    // $hjump 0 becomes 1 and 500 becomes 79; "60x" counts as 60. $seed drops the sign of -5, but
    // -2147483648 has no positive int and stays as it is. $wchars "xa-" reads back as "-ax", in
    // the order of the character codes, not as typed.
    struct Case {
        const char* name;
        const char* value;
        int status;
        const char* reads;
    } cases[] = {
        {"$hilight", "20", TRUE, "255"},   {"$hilight", "-1", TRUE, "255"},
        {"$hilight", "16", TRUE, "16"},    {"$hjump", "0", TRUE, "1"},
        {"$hjump", "500", TRUE, "79"},     {"$searchpnt", "7", TRUE, "0"},
        {"$searchpnt", "2", TRUE, "2"},    {"$mmove", "-3", TRUE, "0"},
        {"$mmove", "9", TRUE, "2"},        {"$hardtab", "4", TRUE, "4"},
        {"$hardtab", "-1", TRUE, "4"},     {"$seed", "-5", TRUE, "5"},
        {"$seed", "-2147483648", TRUE, "-2147483648"},
        {"$fcol", "-4", TRUE, "0"},        {"$fillcol", "60x", TRUE, "60"},
        {"$discmd", "yes", TRUE, "FALSE"}, {"$discmd", "T", TRUE, "TRUE"},
        {"$sres", "VGA", FALSE, ""},       {"$numwind", "5", TRUE, "1"},
        {"$progname", "x", TRUE, "Quorvane"},
        {"$deskcolor", "lblue", TRUE, "LBLUE"}, {"$deskcolor", "pink", TRUE, "LBLUE"},
        {"$gmode", "8", TRUE, "8"},        {"$rval", "r", TRUE, "r"},
        {"$wchars", "xa-", TRUE, "-ax"},   {"$wchars", "", TRUE, ""},
        {"$undoflag", "FALSE", TRUE, "FALSE"},
        {"$sterm", "^G", TRUE, "^G"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.name, c.value), c.status) << c.name << " " << c.value;
        EXPECT_EQ(get(c.name), c.reads) << c.name << " " << c.value;
    }
}

TEST_F(Vars, BoundedTextVariablesAreCut) {
    // Longer text is shortened without an error, and each variable has its own limit: 127
    // characters for $fmtlead and $search, 48 for $palette.
    std::string big(300, 'z');
    EXPECT_EQ(set("$fmtlead", big.c_str()), TRUE);
    EXPECT_EQ(get("$fmtlead"), big.substr(0, 127));
    EXPECT_EQ(set("$palette", big.c_str()), TRUE);
    EXPECT_EQ(get("$palette"), big.substr(0, 48));
    EXPECT_EQ(set("$search", big.c_str()), TRUE);
    EXPECT_EQ(get("$search").size(), 127u);
}

TEST_F(Vars, BufferAndFileNamesAreRefusedNotCut) {
    // Names are treated differently from plain text: a cut name could denote another buffer or
    // file, so the write fails and the old name stays. 127 characters is the longest buffer name
    // that fits.
    std::string longname(200, 'n');
    EXPECT_EQ(set("$cbufname", longname.c_str()), FALSE);
    EXPECT_EQ(te.message(), "%Buffer name too long");
    EXPECT_EQ(get("$cbufname"), "main");
    EXPECT_EQ(set("$cbufname", std::string(127, 'n').c_str()), TRUE);
    EXPECT_EQ(get("$cbufname"), std::string(127, 'n'));
    // names stay unique
    buffer_find("other", true, 0);
    EXPECT_EQ(set("$cbufname", "other"), FALSE);
    EXPECT_EQ(te.message(), "%Buffer name in use");
    EXPECT_EQ(set("$cbufname", "renamed"), TRUE);
    EXPECT_STREQ(ed->cur_buffer->buf_name, "renamed");
    // The mode line shows the buffer name, so a rename has to ask for it to be redrawn.
    EXPECT_TRUE(ed->cur_window->win_flags & W_MODELINE);

    std::string longpath(300, 'p');
    EXPECT_EQ(set("$cfname", "/tmp/a"), TRUE);
    EXPECT_EQ(set("$cfname", longpath.c_str()), FALSE);
    EXPECT_EQ(te.message(), "%File name too long");
    EXPECT_EQ(get("$cfname"), "/tmp/a");
}

TEST_F(Vars, RestrictedModeRefusesFileName) {
    // $cfname would otherwise be a way round the restriction on choosing files, so the write
    // itself must check the mode and leave the name empty.
    ed->loop.restricted_mode = true;
    EXPECT_EQ(set("$cfname", "/etc/passwd"), FALSE);
    EXPECT_EQ(te.message(), "[That command is RESTRICTED]");
    EXPECT_EQ(get("$cfname"), "");
}

TEST_F(Vars, Hooks) {
    EXPECT_EQ(set("$cmdhook", "forward-character"), TRUE);
    EXPECT_EQ(get("$cmdhook"), "forward-character");
    // The hook holds the resolved function, not the text that was assigned; reading it turns the
    // binding back into a name.
    EXPECT_EQ(ed->loop.hooks[HOOK_CMD].fn, forward_character);
    // unknown target: reported, hook unchanged, set still succeeds
    EXPECT_EQ(set("$cmdhook", "no-such-thing"), TRUE);
    EXPECT_EQ(te.message(), "[No such function]");
    EXPECT_EQ(get("$cmdhook"), "forward-character");
    // a procedure buffer
    buffer_find("[myproc]", true, B_INVISIBLE);
    EXPECT_EQ(set("$bufhook", "myproc"), TRUE);
    // The name is assigned without brackets but refers to the procedure buffer, so it reads back
    // with them.
    EXPECT_EQ(get("$bufhook"), "[myproc]");
    EXPECT_EQ(set("$bufhook", ""), TRUE);
    EXPECT_EQ(get("$bufhook"), "");
    // Assigning the empty text unbinds the hook.
    EXPECT_EQ(ed->loop.hooks[HOOK_BUF].kind, BIND_NONE);
}

TEST_F(Vars, DotViews) {
    // The dot sits on the "c" of the second line, so $curcol is 2 and $curchar is 99. $lwidth
    // counts characters, with the tab as one, which makes 8.
    te.set_text("first\nse" + DOT + "cond\tx\nthird\n");
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"$curline", "2"}, {"$curcol", "2"}, {"$curchar", "99"}, {"$lwidth", "8"},
        {"$line", "second\tx"}, {"$cwline", "2"}, {"$wline", "22"}, {"$fcol", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(get(c.name), c.value) << c.name;
    // Offset 8 is the end of the line, where $curchar gives 13 in place of a character.
    ed->cur_window->dot_off = 8;
    EXPECT_EQ(get("$curchar"), "13");
    // The six letters fill columns 0 to 5 and the tab reaches to column 8. Column 7 falls within
    // it, so the dot stops behind the tab, at offset 7.
    EXPECT_EQ(set("$curcol", "7"), TRUE);
    EXPECT_EQ(ed->cur_window->dot_off, 7);   // the tab passes column 7
    // The line is shorter than 40 columns: the status is FALSE, but the dot has still moved to the
    // end of the line.
    EXPECT_EQ(set("$curcol", "40"), FALSE);
    EXPECT_EQ(ed->cur_window->dot_off, 8);
    EXPECT_EQ(set("$curcol", "-2"), TRUE);
    EXPECT_EQ(ed->cur_window->dot_off, 0);
    EXPECT_EQ(set("$curline", "3"), TRUE);
    EXPECT_EQ(get("$line"), "third");
    EXPECT_EQ(set("$lwidth", "1"), TRUE);   // read-only
    EXPECT_EQ(get("$lwidth"), "5");
}

TEST_F(Vars, LineIsCutTo127) {
    // Here the value read is cut; the line in the buffer keeps its 200 characters.
    te.set_text(DOT + std::string(200, 'q') + "\n");
    EXPECT_EQ(get("$line"), std::string(127, 'q'));
}

TEST_F(Vars, CurcharWriteReplacesTheCharacter) {
    te.set_text("a" + DOT + "bc\n");
    // 88 is the code of "X", which takes the place of "b", and the dot stays in front of it.
    // Writing 13 puts a line break there instead, so the "X" goes and "c" starts a new line.
    EXPECT_EQ(set("$curchar", "88"), TRUE);
    EXPECT_EQ(te.text(), "a" + DOT + "Xc\n");
    EXPECT_EQ(set("$curchar", "13"), TRUE);
    EXPECT_EQ(te.text(), "a" + DOT + "\nc\n");
}

TEST_F(Vars, LineWriteReplacesTheLine) {
    te.set_text("one\ntw" + DOT + "o\nthree\n");
    EXPECT_EQ(set("$line", "TWO"), TRUE);
    // The dot ends at the start of the replaced line.
    EXPECT_EQ(te.text(), "one\n" + DOT + "TWO\nthree\n");
    // The old line goes to the kill buffer together with its line break, which variables show as a
    // carriage return.
    EXPECT_EQ(get("$kill"), "two\r");
}

TEST_F(Vars, PromptTokens) {
    te.term().add_text("typed answer\r");
    EXPECT_EQ(get("@\"Name: "), "typed answer");
    // The "@" takes the rest as a token of its own and evaluates it for the prompt, here a string
    // with only an opening quote.
    EXPECT_EQ(te.message(), "Name: typed answer");
    // the prompt text may itself be a value
    set("%p", "Ask: ");
    te.term().add_text("x\r");
    EXPECT_EQ(get("@%p"), "x");
    te.term().add_text("\r");
    EXPECT_EQ(get("@%p"), "");
    te.term().add_key(CTRL | 'G');
    // A cancelled prompt has no value at all, unlike the empty answer just before it.
    EXPECT_EQ(get("@%p"), "<none>");
}

TEST_F(Vars, Region) {
    te.set_text("ab" + MARK + "cd\nef" + DOT + "gh\n");
    // The line break inside the region reads as a carriage return.
    EXPECT_EQ(get("$region"), "cd\ref");
    // Without a mark there is no region, and the variable reads "ERROR" instead of failing.
    ed->cur_window->mark_line[0] = nullptr;
    EXPECT_EQ(get("$region"), "ERROR");
}

TEST_F(Vars, TargetKeepsTheGoalColumnForTheNextMotion) {
    // The goal column counts only if the previous command was one that keeps it, so that flag has
    // to be set before reading.
    ed->prev_cmd_flags = C_GOALCOL;
    ed->cmds.goal_column = 5;
    EXPECT_EQ(get("$target"), "5");
    ed->cmd_flags = 0;
    EXPECT_EQ(set("$target", "9"), TRUE);
    EXPECT_EQ(ed->cmds.goal_column, 9);
    // Writing must also set the flag for the current command; without it, the next vertical motion
    // would work out its own column and the 9 would be lost.
    EXPECT_EQ(ed->cmd_flags, C_GOALCOL);
}

TEST_F(Vars, CbflagsChangesOnlyTheLowBits) {
    // A narrowed buffer must stay marked as narrowed whatever a macro writes. The 7 turns on just
    // the changed and invisible flags, and the 0 clears just those two.
    ed->cur_buffer->buf_flags = B_NARROWED;
    EXPECT_EQ(set("$cbflags", "7"), TRUE);
    EXPECT_EQ(ed->cur_buffer->buf_flags, B_NARROWED | B_CHANGED | B_INVISIBLE);
    EXPECT_EQ(set("$cbflags", "0"), TRUE);
    EXPECT_EQ(ed->cur_buffer->buf_flags, B_NARROWED);
}

TEST_F(Vars, SetVariableFromCommandLine) {
    // Takes $ and % names alike. An unknown name or one far too long gives FALSE, so the caller
    // can tell that nothing was set.
    EXPECT_EQ(set_variable_from_command_line("$fillcol", "40"), TRUE);
    EXPECT_EQ(ed->set.fillcol, 40);
    EXPECT_EQ(set_variable_from_command_line("%opt", "on"), TRUE);
    EXPECT_EQ(get("%opt"), "on");
    EXPECT_EQ(set_variable_from_command_line("$nosuch", "1"), FALSE);
    EXPECT_EQ(set_variable_from_command_line(std::string(300, '%').c_str(), "1"), FALSE);
}

// ---- tokens ---------------------------------------------------------------------------

TEST_F(Vars, TokenValues) {
    set("%u", "uval");
    struct Case {
        const char* token;
        const char* value;
    } cases[] = {
        {"", ""},           {"%u", "uval"},     {"$fillcol", "72"}, {"&add", "0"},
        {"!if", "<none>"},  {"*label", "<none>"}, {"42", "42"},    {"-5", "-5"},
        {"\"quoted", "quoted"}, {"word", "word"}, {"#nosuchbuffer", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(get(c.token), c.value) << c.token;
}

TEST_F(Vars, BufferTokensReadLineByLine) {
    Buffer* data = buffer_find("data", true, 0);
    te.set_text(data, "one\ntwo\n");
    // Each read gives one line and moves the buffer's saved dot to the next. At the end the dot
    // rests on the header, and further reads go on giving "<END>" without wrapping round to the
    // first line.
    EXPECT_EQ(get("#data"), "one");
    EXPECT_EQ(get("#data"), "two");
    EXPECT_EQ(get("#data"), "<END>");
    EXPECT_EQ(get("#data"), "<END>");
    EXPECT_EQ(data->saved.dot_line, data->header);
    // the name may come from a variable
    te.set_text(data, "again\n");
    set("%b", "data");
    // What follows the "#" is itself evaluated, so %b leads to the buffer "data".
    EXPECT_EQ(get("#%b"), "again");
}

TEST_F(Vars, BufferTokenOfTheShownBufferFollowsTheDot) {
    te.set_text("a\nb\nc\n");
    // Starts on the second line. For a buffer shown in a window the position is the window's dot,
    // not the saved one, so reading "b" moves the visible dot to the start of "c".
    ed->cur_window->dot_line = ed->cur_buffer->header->succ()->succ();
    EXPECT_EQ(get("#main"), "b");
    EXPECT_EQ(ed->cur_window->dot_line, ed->cur_buffer->header->pred());
    EXPECT_EQ(ed->cur_window->dot_off, 0);
    EXPECT_EQ(get("#main"), "c");
    EXPECT_EQ(get("#main"), "<END>");
}

TEST_F(Vars, BufferTokenLongLineIsBounded) {
    Buffer* data = buffer_find("data", true, 0);
    te.set_text(data, std::string(300, 'L') + "\nnext\n");
    EXPECT_EQ(get("#data"), std::string(127, 'L'));
    // The 173 characters beyond the limit are skipped and do not come back as a line of their own.
    EXPECT_EQ(get("#data"), "next");
}

TEST_F(Vars, BufferTokenOverlongNameIsUnknown) {
    // a buffer name that cannot fit is not cut into another buffer's name
    std::string name(127, 'b');
    buffer_find(name.c_str(), true, 0);
    set("%long", (name + "x").c_str());
    EXPECT_EQ(get("#%long"), "<none>");
    set("%exact", name.c_str());
    EXPECT_EQ(get("#%exact"), "<END>");
}

}  // namespace
