// Shell commands, captured output and filters, run through the real shell
// in a temporary directory, with scratch files in a temporary $TMPDIR.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/modes.h"
#include "core/commands.h"
#include "core/editor.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "macro/cmdline.h"
#include "support/harness.h"
#include "system/shell.h"
#include "files/bufswitch.h"
#include "text/buffer.h"
#include "text/undo.h"

namespace fs = std::filesystem;

namespace {

// Runs the editor's shell commands with real commands and checks status, message, keys left over,
// buffers and windows. The fixture makes two directories for each test: dir becomes the current
// directory, so relative names in commands land there, and tmp becomes TMPDIR, where scratch files
// are expected. A test usually queues the reply to the prompt on the test terminal and calls
// run(), which sets an undo boundary and executes the command. TearDown then fails the test if tmp
// still holds anything, and puts the directory and environment back.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        char a[] = "/tmp/ormle_shell_XXXXXX";
        char b[] = "/tmp/ormle_shtmp_XXXXXX";
        ASSERT_NE(mkdtemp(a), nullptr);
        ASSERT_NE(mkdtemp(b), nullptr);
        dir = a;
        tmp = b;
        // Saved before the change of directory, because TearDown has to leave dir before it can
        // delete it.
        old_cwd = fs::current_path();
        fs::current_path(dir);
        if (const char* v = std::getenv("TMPDIR")) old_tmpdir = v, had_tmpdir = true;
        setenv("TMPDIR", tmp.c_str(), 1);
    }
    void TearDown() override {
        // Checked before the clean-up below, which would remove the evidence.
        EXPECT_TRUE(fs::is_empty(tmp)) << "a scratch file was left behind";
        fs::current_path(old_cwd);
        if (had_tmpdir) setenv("TMPDIR", old_tmpdir.c_str(), 1);
        else unsetenv("TMPDIR");
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::remove_all(tmp, ec);
    }
    // Runs a command as a key bound to it does: an undo boundary first.
    int run(CommandFn fn, const std::string& reply = "") {
        // The reply has to be queued before the command starts, since the prompt reads it from the
        // terminal. An empty reply queues nothing, so a test can put its own keys there first.
        if (!reply.empty()) t.term().add_text(reply);
        undo_push(UNDO_CMND, 1, nullptr);
        return cmd(fn, FALSE, 1);
    }
    // Looks the buffer up by name at each call, so comparing the result with an earlier pointer
    // shows whether the same buffer was used again.
    Buffer* output() { return buffer_find("command", false, 0); }
    int windows() {
        int n = 0;
        for (Window* w = ed->window_list; w; w = w->win_next) ++n;
        return n;
    }

    TestEditor t;
    std::string dir, tmp, old_tmpdir;
    // Needed because an empty old_tmpdir could mean a TMPDIR that was set to nothing.
    bool had_tmpdir = false;
    fs::path old_cwd;
};

}  // namespace

TEST_F(ShellTest, ShellCommandStatusAndTheKeyAfterEnd) {
    struct Case {
        const char* reply;
        int status;
        bool ran;
    } cases[] = {
        {"touch ran; true\r", TRUE, true},
        {"touch ran; false\r", FALSE, true},
        {"\r", FALSE, false},
        {"touch ran\a", ABORTED, false},   // the abort key
    };
    for (const Case& c : cases) {
        // The file from the row before would make a command that did not run look as if it had.
        fs::remove("ran");
        t.set_text("text\n");
        // Queued by hand and not through run(), because the x must come after the reply.
        t.term().add_text(c.reply);
        t.term().add_key('x');   // taken by the wait after "[End]"
        EXPECT_EQ(run(shell_command), c.status) << c.reply;
        EXPECT_EQ(fs::exists("ran"), c.ran) << c.reply;
        bool waited = c.ran;
        // A command that ran takes the x as its answer to "[End]", even when it failed. Without a
        // run nobody waits, so the x is still there.
        EXPECT_EQ(t.term().keys_left(), waited ? 0u : 1u) << c.reply;
        if (waited) {
            EXPECT_EQ(t.message(), "[End]");
        }
        EXPECT_EQ(t.text(false), "text\n") << "the key is not executed";
        EXPECT_TRUE(t.editor().disp.redraw_all_pending || !c.ran);
        while (t.term().keys_left()) t.term().read_key();
    }
    // execute-program is the same command; the key after "[End]" is not
    // recorded into a keyboard macro either
    LoopState& L = ed->loop;
    L.macro_state = MACRO_RECORDING;
    // Recording starts at an empty macro, so macro_end afterwards is the number of keys recorded.
    L.macro_end = L.macro_pos = 0;
    t.term().add_text("true\rx");
    EXPECT_EQ(run(execute_program), TRUE);
    EXPECT_EQ(t.term().keys_left(), 0u);
    L.macro_state = MACRO_STOPPED;
    // Six keys are queued, t r u e, the return and x, and the first five belong to the reply.
    EXPECT_EQ(L.macro_end, 5) << "the reply only";
    for (int i = 0; i < L.macro_end; ++i) EXPECT_NE(L.macro_keys[i], 'x');
}

TEST_F(ShellTest, FromAProcedureNoEndAndNoWait) {
    t.term().add_key('x');
    EXPECT_EQ(run_command_line("shell-command \"touch from_line\""), TRUE);
    EXPECT_TRUE(fs::exists("from_line"));
    EXPECT_EQ(t.term().keys_left(), 1u) << "no key is waited for";
    EXPECT_NE(t.message(), "[End]");
    // Any exit status but zero comes back as FALSE, not as the number.
    EXPECT_EQ(run_command_line("shell-command \"exit 4\""), FALSE);
}

// A command line as long as the shell prompt's reply runs whole.
TEST_F(ShellTest, LongLinesFromAProcedure) {
    const std::string pad(190, 'p');
    // The # makes a shell comment of the padding, so the 208 character line still touches just one
    // file. Had the line been cut inside the quoted argument, the pipe command below would show a
    // shorter word.
    EXPECT_EQ(run_command_line(("shell-command \"touch long_shell #" + pad + "\"").c_str()), TRUE)
        << t.message();
    EXPECT_TRUE(fs::exists("long_shell"));
    const std::string word(220, 'w');
    EXPECT_EQ(run_command_line(("pipe-command \"echo " + word + "\"").c_str()), TRUE) << t.message();
    Buffer* out = buffer_find("command", false, 0);
    ASSERT_NE(out, nullptr);
    // The header is not a line of text itself: its succ() is the first line and its pred() the
    // last.
    EXPECT_EQ(std::string((const char*)out->header->succ()->text(), (size_t)out->header->succ()->used_len), word);
}

TEST_F(ShellTest, InteractiveShellIsShellElseCshElseSh) {
    const char* old = std::getenv("SHELL");
    // A copy, as setenv may make the old pointer useless; after this, old only tells whether the
    // variable was set.
    std::string saved = old ? old : "";
    // The value is run as a command line, so a file in the current directory proves which shell
    // was started.
    setenv("SHELL", "touch shell_ran", 1);
    EXPECT_EQ(run(i_shell), TRUE);
    EXPECT_TRUE(fs::exists("shell_ran"));
    EXPECT_EQ(t.term().keys_left(), 0u);
    unsetenv("SHELL");
    EXPECT_EQ(interactive_shell(), access("/bin/csh", X_OK) == 0 ? "/bin/csh" : "/bin/sh");
    if (old) setenv("SHELL", saved.c_str(), 1);
}

TEST_F(ShellTest, PipeCommandShowsOutputAndReusesItsBuffer) {
    // The output buffer is called "command" too, so this file would suffer if the output were ever
    // read from or written to a file of that name.
    std::ofstream("command") << "my own file\n";
    Buffer* mainb = ed->cur_buffer;
    t.set_text("main text\n");

    // The pipe binds tighter than the semicolon, so only "two" goes through tr and "one" stays in
    // small letters.
    EXPECT_EQ(run(pipe_command, "echo one; echo two | tr a-z A-Z; echo err >&2\r"), TRUE);
    Buffer* out = output();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ed->cur_buffer, out);
    EXPECT_EQ(t.text_of(out), "one\nTWO\n") << "standard error stays out";
    EXPECT_TRUE(out->modes & VIEW);
    EXPECT_STREQ(out->file_name, "");
    EXPECT_EQ(windows(), 2);
    EXPECT_EQ(ed->window_list->buffer, out) << "the output is shown on top";
    EXPECT_EQ(ed->window_list->win_next->buffer, mainb);

    // again, from the window showing the output: that buffer is reused
    EXPECT_EQ(run(pipe_command, "echo again\r"), TRUE);
    EXPECT_EQ(output(), out);
    EXPECT_EQ(t.text_of(out), "again\n");
    // The only window left already shows the output, so no second one is opened.
    EXPECT_EQ(windows(), 1);
    EXPECT_EQ(ed->cur_buffer, out);

    // from another window: the other windows go, the output is shown again
    EXPECT_EQ(buffer_switch(mainb), TRUE);
    EXPECT_EQ(run(pipe_command, "printf 'a\\nb'\r"), TRUE);
    // The command's output has no line end after b, but the buffer's last line gets one.
    EXPECT_EQ(t.text_of(out), "a\nb\n");
    EXPECT_EQ(windows(), 2);
    EXPECT_EQ(t.text_of(mainb), "main text\n");

    // a failing command shows nothing new
    EXPECT_EQ(run(pipe_command, "echo lost; false\r"), FALSE);
    // The command did write "lost" before it failed, so the output must be held back until the
    // status is known.
    EXPECT_EQ(t.text_of(out), "a\nb\n");

    EXPECT_EQ(file_text("command"), "my own file\n") << "a file named command is left alone";
}

TEST_F(ShellTest, FilterReplacesTextOnlyOnSuccessAndUndoesInOneStep) {
    // Each row gives the reply, the text before, the status and the text after. "echo partial;
    // exit 3" has output but fails, so the text stays; "true" has none but succeeds, so the buffer
    // becomes empty.
    struct Case {
        const char* line;
        const char* before;
        int status;
        const char* after;
    } cases[] = {
        {"sort\r", "pear\napple\nfig\n", TRUE, "apple\nfig\npear\n"},
        {"tr a-z A-Z\r", "one\n\ntwo\n", TRUE, "ONE\n\nTWO\n"},
        {"echo partial; exit 3\r", "keep\nme\n", FALSE, "keep\nme\n"},
        {"true\r", "gone\nfor now\n", TRUE, ""},
        {"cat >/dev/null; printf 'x\\ny'\r", "", TRUE, "x\ny\n"},
        {"head -n 2 # only two\r", "1\n2\n3\n", TRUE, "1\n2\n"},
    };
    Buffer* bp = ed->cur_buffer;
    // A space, a quote and a leading dash would all upset a shell line, and the name must also be
    // unchanged after the filter.
    std::strcpy(bp->file_name, "-my file's name");
    for (const Case& c : cases) {
        t.set_text(c.before);
        bp->buf_flags &= ~B_CHANGED;
        // Drops the undo steps of earlier rows, so the single undo below can only take back this
        // row's filter.
        undo_free_all(bp);
        EXPECT_EQ(run(filter_buffer, c.line), c.status) << c.line;
        EXPECT_EQ(t.text(false), c.after) << c.line;
        EXPECT_STREQ(bp->file_name, "-my file's name");
        if (c.status != TRUE) {
            EXPECT_EQ(t.message(), "[Execution failed]");
            EXPECT_FALSE(bp->buf_flags & B_CHANGED);
            continue;
        }
        EXPECT_TRUE(bp->buf_flags & B_CHANGED) << c.line;
        EXPECT_EQ(cmd(undo, FALSE, 1), TRUE) << c.line;
        EXPECT_EQ(t.text(false), c.before) << "one undo gives the text back: " << c.line;
    }
}

TEST_F(ShellTest, FilterKeepsTheDotsOfOtherWindowsSane) {
    t.set_text("b\na\nc\n");
    Buffer* bp = ed->cur_buffer;
    ASSERT_EQ(cmd(split_current_window, FALSE, 1), TRUE);
    // One window stands on the last line and the other does not, so dots in different places are
    // both tested. The filter replaces the lines, and a dot still on an old one would point
    // outside the buffer.
    ed->cur_window->dot_line = bp->header->pred();
    ed->cur_window->dot_off = 1;
    EXPECT_EQ(run(filter_buffer, "sort\r"), TRUE);
    for (Window* w = ed->window_list; w; w = w->win_next) {
        EXPECT_EQ(w->dot_line, bp->header->succ());
        EXPECT_EQ(w->dot_off, 0);
    }
    EXPECT_EQ(t.text(false), "a\nb\nc\n");
}

TEST_F(ShellTest, ThePositionReportCountsTheFilteredText) {
    t.set_text("bb\na\ncccc\n");
    ed->cur_window->dot_line = ed->cur_buffer->header->pred();
    // The three lines take 3 + 2 + 5 = 10 characters, line ends included. Measuring here matters:
    // it leaves an index of the old text that the filter has to make invalid.
    EXPECT_EQ(measure_position().chars, 10);  // the report's index is made now
    EXPECT_EQ(run(filter_buffer, "sort -r\r"), TRUE);
    ed->cur_window->dot_line = ed->cur_buffer->header->pred();
    ed->cur_window->dot_off = 0;
    BufferPosition p = measure_position();
    EXPECT_EQ(p.chars, 10);
    EXPECT_EQ(p.line, 3);
    // Sorted backwards, "cccc" and "bb" come before the last line: 5 + 3 = 8. The total is 10
    // before and after, so this number is what shows a stale index, which would give 5.
    EXPECT_EQ(p.chars_before, 8);
    EXPECT_EQ(t.text(false), "cccc\nbb\na\n");
}

TEST_F(ShellTest, RefusedInViewAndRestrictedMode) {
    t.set_text("text\n");
    ed->cur_buffer->modes |= VIEW;
    t.term().add_text("touch ran\r");
    EXPECT_EQ(cmd(filter_buffer, FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[Key illegal in VIEW mode]");
    ed->cur_buffer->modes &= ~VIEW;
    while (t.term().keys_left()) t.term().read_key();

    ed->loop.restricted_mode = true;
    for (CommandFn fn : {shell_command, execute_program, i_shell, pipe_command, filter_buffer}) {
        t.term().add_text("touch ran\r");
        EXPECT_EQ(cmd(fn, FALSE, 1), FALSE);
        EXPECT_EQ(t.message(), "[That command is RESTRICTED]");
        // All ten keys of "touch ran" and its return are left, so the refusal comes before the
        // prompt.
        EXPECT_EQ(t.term().keys_left(), 10u) << "nothing is asked";
        while (t.term().keys_left()) t.term().read_key();
    }
    EXPECT_FALSE(fs::exists("ran"));
    EXPECT_EQ(t.text(false), "text\n");
}

TEST_F(ShellTest, EncipheredBufferGoesThroughPipesAsClearText) {
    t.set_text("secret one\nsecret two\n");
    ed->cur_buffer->modes |= CRYPT;
    std::string seen = dir + "/seen";
    // The list goes to dir and not to TMPDIR, because the shell makes the output file before ls
    // starts and ls would then list it. tr reads to the end of its input first, so ls runs while
    // the filter is still at work.
    std::string line = "tr a-z A-Z; ls -A \"$TMPDIR\" >'" + seen + "'\r";
    EXPECT_EQ(run(filter_buffer, line), TRUE);
    EXPECT_EQ(t.text(false), "SECRET ONE\nSECRET TWO\n");
    EXPECT_EQ(file_text(seen), "") << "no scratch file while the filter ran";

    // more than a pipe holds, both ways at once; and a filter that stops
    // reading early
    std::string big;
    // About 900 KB. cat writes while it reads, so an editor that sent everything before reading
    // would block against a full pipe, and so would cat.
    for (int i = 0; i < 40000; ++i) big += "line " + std::to_string(i) + " of the text\n";
    t.set_text(big);
    EXPECT_EQ(run(filter_buffer, "cat\r"), TRUE);
    EXPECT_EQ(t.text(false), big);
    EXPECT_EQ(run(filter_buffer, "head -n 1\r"), TRUE);
    // head exits with most of the text unread, and the write to the closed pipe must not count as
    // a failure.
    EXPECT_EQ(t.text(false), "line 0 of the text\n");
    // a command left running in the background holds the pipe open: the
    // output ends with the shell all the same
    t.set_text("line 0 of the text\n");
    EXPECT_EQ(run(filter_buffer, "sleep 1000 & echo $! >bg.pid; tr a-z A-Z\r"), TRUE);
    std::string bg = file_text("bg.pid");
    // The background sleep would outlive the test by many minutes; its number was written to
    // bg.pid by the command itself.
    if (!bg.empty()) kill((pid_t)std::stol(bg), SIGKILL);
    EXPECT_EQ(t.text(false), "LINE 0 OF THE TEXT\n");
    EXPECT_EQ(cmd(undo, FALSE, 1), TRUE);
    EXPECT_EQ(run(filter_buffer, "exit 1\r"), FALSE);
    EXPECT_EQ(t.text(false), "line 0 of the text\n");
    // The failed filter changed nothing, so this undo reaches back to the head filter. The
    // set_text above put in the same text head had left, which is why that older step still fits.
    EXPECT_EQ(cmd(undo, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(false), big);
}

TEST_F(ShellTest, FullDiskWhileWritingTheFilterInputLosesNothing) {
    std::string big(200000, 'z');
    t.set_text(big + "\n");
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again afterwards. The input of 200001
    // bytes does not fit in 65536, and the write fails partway as on a full disk.
    small.rlim_cur = 65536;
    // Going over the limit raises SIGXFSZ, which ends the process by default; when it is ignored,
    // the write returns an error instead. It has to be ignored before the limit is set.
    auto old_xfsz = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    t.term().add_text("touch ran\r");
    int s = cmd(filter_buffer, FALSE, 1);
    // The limit holds for the whole process, so it is lifted before the checks.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_xfsz);
    EXPECT_EQ(s, FALSE);
    EXPECT_EQ(t.message(), "[Cannot write filter file]");
    EXPECT_FALSE(fs::exists("ran"));
    EXPECT_EQ(t.text(false), big + "\n");
    EXPECT_FALSE(ed->cur_buffer->buf_flags & B_CHANGED);
}

TEST_F(ShellTest, HugeOutputAndAwkwardLines) {
    // 100 MB of output in lines of a thousand bytes
    EXPECT_EQ(run(pipe_command, "yes \"$(printf '%0999d' 0)\" | head -c 100000000\r"), TRUE);
    ASSERT_NE(output(), nullptr);
    // A zero padded to 999 digits and a line end make 1000 bytes, and 100000000 / 1000 = 100000
    // lines.
    EXPECT_EQ(output()->line_count, 100000);

    // the reply as typed, quotes, $, backquotes and a line end included
    buffer_switch(buffer_find("main", false, 0));
    cmd(delete_other_windows, FALSE, 1);
    t.set_text("x\n");
    // The byte \x11 makes the prompt take the line end after it as text, so the reply holds two
    // shell lines. The single quotes inside the backquotes keep $q from being expanded.
    EXPECT_EQ(run(filter_buffer, "echo \"it's $((6*7))\" `echo '$q'` \x11\x0a echo next\r"), TRUE);
    EXPECT_EQ(t.text(false), "it's 42 $q\nnext\n");
    std::string long_line = "echo " + std::string(250, 'w') + "\r";
    EXPECT_EQ(run(filter_buffer, long_line), TRUE);
    EXPECT_EQ(t.text(false), std::string(250, 'w') + "\n");
}

TEST_F(ShellTest, SizeChangedMeanwhileAndSuspensionWithoutJobControl) {
    // a size change that came while the command ran is honoured at once
    t.term().resize(30, 100);
    EXPECT_EQ(run(shell_command, "true\rx"), TRUE);
    // Of the 30 rows one is kept for the message line, which leaves 29, and the window gives one
    // of those to its mode line, which leaves 28.
    EXPECT_EQ(ed->term->rows, 29);
    EXPECT_EQ(ed->term->cols, 100);
    EXPECT_EQ(ed->cur_window->text_rows, 28);

    // a terminal without job control is taken back at once (the process
    // is not stopped), and the whole screen is drawn again
    ed->loop.restricted_mode = true;
    // Both are set to something else first, so the checks below show that coming back from the
    // suspension asked for the full drawing.
    ed->disp.redraw_all_pending = false;
    ed->cur_window->win_flags = W_MODELINE;
    EXPECT_EQ(run(suspend_ormle), TRUE);
    EXPECT_TRUE(ed->disp.redraw_all_pending);
    EXPECT_EQ(ed->cur_window->win_flags, W_FULL);
}

TEST_F(ShellTest, NarrowedBufferFiltersItsVisibleText) {
    // The region lies between the * and the @, so "c" and "z" are hidden from the filter and must
    // still be in place after widening.
    t.set_text(S("c\n*b\na\n@z\n"));
    ASSERT_EQ(cmd(narrow_to_region, FALSE, 1), TRUE);
    ASSERT_EQ(t.text(false), "b\na\n");
    EXPECT_EQ(run(filter_buffer, "sort\r"), TRUE);
    EXPECT_EQ(t.text(false), "a\nb\n");
    ASSERT_EQ(cmd(widen_from_region, FALSE, 1), TRUE);
    EXPECT_EQ(t.text(false), "c\na\nb\nz\n");
}
