// Cutting tokens, reading arguments and running command lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/commands.h"
#include "core/editor.h"
#include "display/message.h"
#include "macro/cmdline.h"
#include "macro/evaluate.h"
#include "macro/tokens.h"
#include "macro/variables.h"
#include "support/harness.h"
#include "support/tempdir.h"
#include "text/buffer.h"
#include "text/line.h"

namespace {

struct SplitCase {
    const char* src;
    int size;
    const char* token;
    const char* rest;   // what remains after the token
};

TEST(SplitToken, Table) {
    const SplitCase cases[] = {
        {"  abc def", 128, "abc", "def"},
        {"\tabc\tdef", 128, "abc", "def"},
        {"abc", 128, "abc", ""},
        {"", 128, "", ""},
        {"   ", 128, "", ""},
        // a quoted token keeps its opening quote and its spaces, loses the closing one
        {"\"a b\" c", 128, "\"a b", " c"},
        {"ab\"c d\" e", 128, "ab\"c d", " e"},
        {"\"unterminated quote", 128, "\"unterminated quote", ""},
        // escapes, in and out of quotes
        {"~b~e~f~l~n~r~t", 128, "\b\x1b\f\n\r\r\t", ""},
        {"~~", 128, "~", ""},
        {"~x~ y", 128, "x y", ""},
        {"\"say ~\"hi~\"\" rest", 128, "\"say \"hi\"", " rest"},
        {"~\"a b", 128, "\"a", "b"},
        {"abc~", 128, "abc", ""},
        {"~", 128, "", ""},
        // a token longer than the buffer is cut and its rest consumed
        {"abcdefgh next", 4, "abc", "next"},
        {"\"abcdefgh ij\" next", 4, "\"ab", " next"},
        {"x", 1, "", ""},
    };
    for (const SplitCase& c : cases) {
        char dest[128];
        std::memset(dest, 'Z', sizeof dest);
        const char* rest = split_token(c.src, dest, c.size);
        EXPECT_STREQ(dest, c.token) << "source: " << c.src;
        EXPECT_STREQ(rest, c.rest) << "source: " << c.src;
    }
}


class CommandLine : public ::testing::Test {
protected:
    TestEditor te;
    std::string value(const char* name) { return user_value(name); }
    Buffer* proc(const char* name, const std::string& text) {
        Buffer* bp = buffer_find(name, true, B_INVISIBLE);
        te.set_text(bp, text);
        return bp;
    }
    // Reads one argument as a command reads it from the line.
    int arg(const char* line, char* buf, int size) {
        ed->macro.executing_line = true;
        ed->macro.line_cursor = line;
        int s = take_argument("Prompt: ", buf, size, CTRL | 'M');
        ed->macro.executing_line = false;
        return s;
    }
};

TEST_F(CommandLine, TakeArgumentFromTheLine) {
    char buf[128];
    run_command_line("set %v hello");
    EXPECT_EQ(arg("%v", buf, sizeof buf), TRUE);
    EXPECT_STREQ(buf, "hello");
    EXPECT_FALSE(ed->macro.arg_cut);
    // an exhausted line reads as the empty text
    EXPECT_EQ(arg("", buf, sizeof buf), TRUE);
    EXPECT_STREQ(buf, "");
    // a token with no value: FALSE, the raw token kept
    EXPECT_EQ(arg("!if", buf, sizeof buf), FALSE);
    EXPECT_STREQ(buf, "!if");
    // a value longer than the destination is cut, and that is told
    EXPECT_EQ(arg("%v", buf, 4), TRUE);
    EXPECT_STREQ(buf, "hel");
    EXPECT_TRUE(ed->macro.arg_cut);
    // a token too long for any token buffer is refused, not used cut
    std::string longtok(10000, 'x');
    EXPECT_EQ(arg(longtok.c_str(), buf, sizeof buf), FALSE);
    EXPECT_EQ(te.message(), "%Argument too long");
}

// An argument refused as too long is no empty argument: the command fails
// and nothing is set, made or selected from it.
TEST_F(CommandLine, ATooLongArgumentChangesNothing) {
    const std::string longtok(2000, 'q');
    EXPECT_EQ(run_command_line("set %v kept"), TRUE);
    EXPECT_EQ(run_command_line(("set %v " + longtok).c_str()), FALSE);
    EXPECT_EQ(value("v"), "kept");
    EXPECT_EQ(te.message(), "%Argument too long");

    // $scrname would make a screen with an empty name
    EXPECT_EQ(run_command_line(("set $scrname " + longtok).c_str()), FALSE);
    EXPECT_STREQ(ed->screen_list->scr_name, "MAIN");
    EXPECT_EQ(ed->screen_list->scr_next, nullptr);

    // a buffer prompt would take its default
    Buffer* here = ed->cur_buffer;
    buffer_find("other", true, 0);
    EXPECT_EQ(run_command_line(("select-buffer " + longtok).c_str()), FALSE);
    EXPECT_EQ(ed->cur_buffer, here);
    EXPECT_EQ(te.message(), "%Argument too long");
}

// A token may be as long as its command's own reply holds, not only as
// long as a token buffer: a value, a file name of many folders.
TEST_F(CommandLine, ArgumentsAsLongAsTheReply) {
    const std::string v140(140, 'v');
    EXPECT_EQ(run_command_line(("set %v " + v140).c_str()), TRUE);
    EXPECT_EQ(value("v"), v140);
    TempDir dir;
    std::string path = dir.path() + "/";
    while (path.size() < 150) path += "deep/";
    std::filesystem::create_directories(path);
    path += "file.txt";
    std::FILE* fp = std::fopen(path.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("old\n", fp);
    std::fclose(fp);
    ASSERT_GT(path.size(), 128u);
    ASSERT_LT(path.size(), (size_t)NFILEN);
    EXPECT_EQ(run_command_line(("find-file " + path).c_str()), TRUE) << te.message();
    EXPECT_STREQ(ed->cur_buffer->file_name, path.c_str());
    std::string other = path.substr(0, path.size() - 8) + "other.txt";
    EXPECT_EQ(run_command_line(("write-file " + other).c_str()), TRUE) << te.message();
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_STREQ(ed->cur_buffer->file_name, other.c_str());
    // longer than the reply: refused, as before
    EXPECT_EQ(run_command_line(("find-file " + path + std::string(NFILEN, 'x')).c_str()), FALSE);
    EXPECT_STREQ(ed->cur_buffer->file_name, other.c_str());
}

TEST_F(CommandLine, TakeArgumentPromptsInteractively) {
    char buf[128];
    te.keys("abc^M");
    EXPECT_EQ(take_argument("Name: ", buf, sizeof buf, CTRL | 'M'), TRUE);
    EXPECT_STREQ(buf, "abc");
    te.keys("^G");
    EXPECT_EQ(take_argument("Name: ", buf, sizeof buf, CTRL | 'M'), ABORTED);
}

TEST_F(CommandLine, NumericArgumentAndCommandWord) {
    te.set_text(DOT + "abcdef\n");
    EXPECT_EQ(run_command_line("3 forward-character"), TRUE);
    EXPECT_EQ(te.text(), "abc" + DOT + "def\n");
    // the argument may come from a variable, the command name too
    run_command_line("set %n 2");
    run_command_line("set %cmd backward-character");
    EXPECT_EQ(run_command_line("%n %cmd"), TRUE);
    EXPECT_EQ(te.text(), "a" + DOT + "bcdef\n");
    // -3 is a word, so it is taken as the command name
    EXPECT_EQ(run_command_line("-3 forward-character"), FALSE);
    EXPECT_EQ(te.message(), "[No such function]");
    EXPECT_EQ(te.text(), "a" + DOT + "bcdef\n");
}

TEST_F(CommandLine, StatusFollowsTheCommand) {
    te.set_text(DOT + "ab\n");
    EXPECT_EQ(run_command_line("backward-character"), FALSE);
    EXPECT_FALSE(ed->set.status);
    EXPECT_EQ(run_command_line("forward-character"), TRUE);
    EXPECT_TRUE(ed->set.status);
    // an unknown name leaves $status alone
    run_command_line("backward-character");
    run_command_line("forward-character");
    EXPECT_EQ(run_command_line("no-such-thing"), FALSE);
    EXPECT_TRUE(ed->set.status);
}

TEST_F(CommandLine, ProceduresByNameWithCount) {
    proc("[bump]", "set %c &add %c 1\n");
    run_command_line("set %c 0");
    EXPECT_EQ(run_command_line("bump"), TRUE);
    EXPECT_EQ(value("c"), "1");
    EXPECT_EQ(run_command_line("4 bump"), TRUE);
    EXPECT_EQ(value("c"), "5");
    EXPECT_EQ(run_command_line("0 bump"), TRUE);
    EXPECT_EQ(value("c"), "5");
    // a name too long for a procedure buffer is simply not one
    std::string name(126, 'p');
    proc(("[" + name.substr(0, 125) + "]").c_str(), "set %c 99\n");
    EXPECT_EQ(run_command_line(name.c_str()), FALSE);
    EXPECT_EQ(te.message(), "[No such function]");
    EXPECT_EQ(value("c"), "5");
}

TEST_F(CommandLine, CursorRestoredAroundNestedLines) {
    // a command line run inside another leaves the outer line where it was
    run_command_line("set %a 1");
    ed->macro.executing_line = true;
    const char* outer = "next tokens";
    ed->macro.line_cursor = outer;
    EXPECT_EQ(run_command_line("set %b &add %a 1"), TRUE);
    EXPECT_EQ(ed->macro.line_cursor, outer);
    ed->macro.executing_line = false;
    EXPECT_EQ(value("b"), "2");
}

TEST_F(CommandLine, ExecuteNamedCommand) {
    te.set_text(DOT + "abc\n");
    EXPECT_EQ(run_command_line("2 execute-named-command forward-character"), TRUE);
    EXPECT_EQ(te.text(), "ab" + DOT + "c\n");
    EXPECT_EQ(run_command_line("execute-named-command nothing-like-it"), FALSE);
    EXPECT_EQ(te.message(), "[No such function]");
    EXPECT_EQ(run_command_line("execute-named-command %unset"), FALSE);
    // the command it runs asks the user for its arguments
    te.keys("xyz^[");
    EXPECT_EQ(run_command_line("execute-named-command insert-string"), TRUE);
    EXPECT_EQ(te.text(), "abxyz" + DOT + "c\n");
    // interactively the name is asked for
    te.keys("backward-character^M");
    EXPECT_EQ(execute_named_command(TRUE, 3), TRUE);
    EXPECT_EQ(te.text(), "ab" + DOT + "xyzc\n");
    te.keys("^M");
    EXPECT_EQ(execute_named_command(FALSE, 1), FALSE);
    EXPECT_EQ(te.message(), "[No such function]");
}

TEST_F(CommandLine, ExecuteCommandLine) {
    te.set_text(DOT + "abc\n");
    te.keys("2 forward-character^M");
    EXPECT_EQ(execute_command_line(FALSE, 1), TRUE);
    EXPECT_EQ(te.text(), "ab" + DOT + "c\n");
    te.keys("^G");
    EXPECT_EQ(execute_command_line(FALSE, 1), ABORTED);
    // from a line: the argument is the line to run
    EXPECT_EQ(run_command_line("execute-command-line \"backward-character\""), TRUE);
    EXPECT_EQ(te.text(), "a" + DOT + "bc\n");
}

TEST_F(CommandLine, MacroErrorText) {
    Buffer* bp = proc("[p]", "x\n");
    ed->loop.error_wait = false;
    macro_error("%%Macro Failed", bp, 3);
    EXPECT_TRUE(ed->loop.error_wait);
    EXPECT_EQ(te.message(), "\n%Macro Failed in < [p]> at line 3");
    // shown even while messages are off
    ed->set.discmd = FALSE;
    macro_error("[Macro aborted]", bp, 1);
    ed->set.discmd = TRUE;
    EXPECT_EQ(te.message(), "\n[Macro aborted] in < [p]> at line 1");
}

}  // namespace
