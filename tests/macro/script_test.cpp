// Command files run as the editor runs them: through run_command_file, the
// start-up file lookup and the command line, writing their results to a
// file that is compared.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/commands.h"
#include "core/editor.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "app/startup.h"
#include "macro/cmdline.h"
#include "macro/procs.h"
#include "macro/variables.h"
#include "support/harness.h"
#include "support/tempdir.h"
#include "text/buffer.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_text(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

// A temporary directory as HOME (and one as the current directory),
// restored afterwards.
class Scripts : public ::testing::Test {
protected:
    TestEditor te;
    TempDir home_dir{"ormle-home"}, work_dir{"ormle-work"};
    std::string home, work, old_home, old_cwd;
    bool had_home = false;

    void SetUp() override {
        ASSERT_TRUE(home_dir.ok() && work_dir.ok());
        home = home_dir.path();
        work = work_dir.path();
        if (const char* o = std::getenv("HOME")) {
            had_home = true;
            old_home = o;
        }
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd = cwd;
        setenv("HOME", home.c_str(), 1);
        ASSERT_EQ(chdir(work.c_str()), 0);
    }
    void TearDown() override {
        if (chdir(old_cwd.c_str()) != 0) ADD_FAILURE() << "cannot go back";
        if (had_home)
            setenv("HOME", old_home.c_str(), 1);
        else
            unsetenv("HOME");
    }
    std::string value(const char* name) { return user_value(name); }
    bool buffer_named(const char* name) { return buffer_find(name, false, 0) != nullptr; }
};

TEST_F(Scripts, EditComputeLoopBranchCallFailForce) {
    std::string out = work + "/out.txt";
    write_text(home + "/table.cmd",
               "; squares of the even numbers, the odd ones named\n"
               "store-procedure square %n\n"
               "  insert-string &cat &cat %n \" \" &times %n %n\n"
               "  newline\n"
               "!endm\n"
               "set %i 1\n"
               "!while &less %i 6\n"
               "  !if &equal &mod %i 2 0\n"
               "    square %i\n"
               "  !else\n"
               "    insert-string &cat \"odd \" %i\n"
               "    newline\n"
               "  !endif\n"
               "  set %i &add %i 1\n"
               "!endwhile\n"
               "*skip\n"
               "!force set %bad ERROR\n"
               "insert-string &cat \"status \" $status\n"
               "newline\n"
               "write-file " + out + "\n");
    te.set_text(DOT + "");
    EXPECT_EQ(run_command_line("execute-file table"), TRUE);
    EXPECT_EQ(read_file(out), "odd 1\n2 4\nodd 3\n4 16\nodd 5\nstatus FALSE\n\n");
    // a file that succeeds leaves no buffer behind
    EXPECT_FALSE(buffer_named("table.cmd"));
    EXPECT_TRUE(buffer_named("[square]"));
}

TEST_F(Scripts, FailingFileKeepsItsBufferAtTheFailingLine) {
    write_text(home + "/bad.cmd", "set %a 1\n\nbackward-character\nset %a 2\n");
    te.set_text(DOT + "x\n");
    EXPECT_EQ(run_command_line("execute-file bad.cmd"), FALSE);
    EXPECT_EQ(value("a"), "1");
    Buffer* bp = buffer_find("bad.cmd", false, 0);
    ASSERT_NE(bp, nullptr);
    EXPECT_TRUE(bp->modes & VIEW);
    TextLine* third = bp->header->succ()->succ()->succ();  // (a link is read, never bound to)
    EXPECT_EQ(bp->saved.dot_line, third);
    EXPECT_TRUE(ed->loop.error_wait);
    // running it again gets a buffer of its own
    EXPECT_EQ(run_command_line("execute-file bad.cmd"), FALSE);
    EXPECT_TRUE(buffer_named("bad.cmd0"));
}

TEST_F(Scripts, NamesWithAndWithoutAPoint) {
    write_text(home + "/plain.cmd", "set %which cmd\n");
    write_text(home + "/plain", "set %which bare\n");
    write_text(home + "/dotted.x.cmd", "set %which wrong\n");
    EXPECT_EQ(run_command_line("source plain"), TRUE);
    EXPECT_EQ(value("which"), "bare");
    std::remove((home + "/plain").c_str());
    EXPECT_EQ(run_command_line("source plain"), TRUE);
    EXPECT_EQ(value("which"), "cmd");
    // a name with a point is looked up only as typed
    EXPECT_EQ(run_command_line("execute-file dotted.x"), FALSE);
    EXPECT_EQ(value("which"), "cmd");
    // interactively a missing file is reported
    te.keys("nothing-here^M");
    EXPECT_EQ(execute_file(FALSE, 1), FALSE);
    EXPECT_EQ(te.message(), "%No such file as nothing-here.cmd");
    // n times
    write_text(home + "/count.cmd", "set %c &add %c 1\n");
    run_command_line("set %c 0");
    EXPECT_EQ(run_command_line("3 execute-file count"), TRUE);
    EXPECT_EQ(value("c"), "3");
}

TEST_F(Scripts, StartupFileFromHome) {
    std::string out = work + "/rc-out.txt";
    write_text(home + "/.ormlerc",
               "set %greeting &cat \"hello \" %who\n"
               "insert-string %greeting\n"
               "write-file " + out + "\n");
    run_command_line("set %who world");
    EXPECT_EQ(run_startup_file(""), TRUE);
    EXPECT_EQ(read_file(out), "hello world\n");
    // a name without a point gets ".cmd"
    write_text(home + "/setup.cmd", "set %setup done\n");
    EXPECT_EQ(run_startup_file("setup"), TRUE);
    EXPECT_EQ(value("setup"), "done");
    // the start-up file is optional; a file asked for by name is not
    EXPECT_EQ(run_startup_file("absent"), FALSE);
    EXPECT_EQ(te.message(), "%No such file as absent.cmd");
}

TEST_F(Scripts, CommandLineSwitches) {
    write_text(home + "/.ormlerc", "set %rc ran\n");
    write_text(home + "/error.cmd", "set %err ran\nset %seen %given\n");
    write_text(home + "/first.cmd", "set %first ran\n");
    char a0[] = "ormle", a1[] = "-i%given", a2[] = "yes", a3[] = "-e";
    char* argv1[] = {a0, a1, a2, a3, nullptr};
    parse_command_line(4, argv1);
    EXPECT_EQ(value("err"), "ran");
    EXPECT_EQ(value("seen"), "yes");
    EXPECT_EQ(value("rc"), "ERROR");   // error.cmd succeeded: no default file
    char b1[] = "@first";
    char* argv2[] = {a0, b1, nullptr};
    parse_command_line(2, argv2);
    EXPECT_EQ(value("first"), "ran");
    EXPECT_EQ(value("rc"), "ERROR");
    char* argv3[] = {a0, nullptr};
    parse_command_line(1, argv3);
    EXPECT_EQ(value("rc"), "ran");
}

TEST_F(Scripts, FilesFoundOutsideHomeMustBeTrusted) {
    // the current directory: fine when ours and writable by us alone
    write_text(work + "/mine.cmd", "set %mine ran\n", 0644);
    EXPECT_EQ(run_command_line("execute-file mine"), TRUE);
    EXPECT_EQ(value("mine"), "ran");
    // writable by others: skipped, and said why
    write_text(work + "/open.cmd", "set %open ran\n", 0666);
    EXPECT_EQ(run_command_line("execute-file open"), FALSE);
    EXPECT_EQ(value("open"), "ERROR");
    EXPECT_EQ(te.message(), "%Not running open.cmd: others may write to it");
    write_text(work + "/group.cmd", "set %group ran\n", 0664);
    EXPECT_EQ(run_command_line("execute-file group"), FALSE);
    EXPECT_EQ(value("group"), "ERROR");
    // the home directory is the user's own
    write_text(home + "/homeopen.cmd", "set %homeopen ran\n", 0666);
    EXPECT_EQ(run_command_line("execute-file homeopen"), TRUE);
    EXPECT_EQ(value("homeopen"), "ran");
    setenv("HOME", (home + "/").c_str(), 1);
    run_command_line("set %homeopen again");
    EXPECT_EQ(run_command_line("execute-file homeopen"), TRUE);
    EXPECT_EQ(value("homeopen"), "ran");
    setenv("HOME", home.c_str(), 1);
    // a file named with its path is the user's choice
    EXPECT_EQ(run_command_line(("execute-file " + work + "/open.cmd").c_str()), TRUE);
    EXPECT_EQ(value("open"), "ran");
    // a start-up file found in the current directory is checked as well
    std::remove((home + "/.ormlerc").c_str());
    write_text(work + "/.ormlerc", "set %cwdrc ran\n", 0666);
    run_startup_file("");
    EXPECT_EQ(value("cwdrc"), "ERROR");
    // not a plain file
    ASSERT_EQ(mkdir((work + "/dir.cmd").c_str(), 0755), 0);
    EXPECT_EQ(run_command_line(("execute-file " + work + "/dir.cmd").c_str()), FALSE);
    EXPECT_EQ(te.message(), "%Not running " + work + "/dir.cmd: it is not a plain file");
    // another user's file
    if (getuid() == 0) {
        write_text(work + "/theirs.cmd", "set %theirs ran\n", 0644);
        ASSERT_EQ(chown((work + "/theirs.cmd").c_str(), 4242, 4242), 0);
        EXPECT_EQ(run_command_line("execute-file theirs"), FALSE);
        EXPECT_EQ(value("theirs"), "ERROR");
        EXPECT_EQ(te.message(), "%Not running theirs.cmd: it belongs to another user");
    }
}

TEST_F(Scripts, BufferExecutionAndLongNames) {
    Buffer* bp = buffer_find("work", true, 0);
    te.set_text(bp, "set %x 1\nset %x &add %x 1\n");
    EXPECT_EQ(run_command_line("2 execute-buffer work"), TRUE);
    EXPECT_EQ(value("x"), "2");
    EXPECT_EQ(run_command_line("execute-buffer nosuch"), ABORTED);
    // interactively the current buffer is offered
    te.set_text("set %y cur\n");
    te.keys("^M");
    EXPECT_EQ(execute_buffer(FALSE, 1), TRUE);
    EXPECT_EQ(value("y"), "cur");
    // a file name too long for the argument is refused, not cut
    std::string longname(300, 'f');
    EXPECT_EQ(run_command_line(("execute-file " + longname).c_str()), FALSE);
    EXPECT_EQ(te.message(), "%Argument too long");
}

}  // namespace
