// Lock files on real directories: where they go, what they hold, taking
// them over, stale ones, hostile ones, and giving them back.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/commands.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "files/fileio.h"
#include "files/lock.h"
#include "macro/procs.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace {

// The buffer starts as zeros and its last byte is never offered to gethostname, so a name cut to
// fit still ends in a null.
std::string this_host() {
    char buf[256] = "";
    gethostname(buf, sizeof buf - 1);
    return buf;
}

// The number of a process that has just ended.
pid_t dead_pid() {
    // The child leaves by _exit, so it runs none of the test program's destructors or exit
    // handlers. The wait matters too: until it is reaped, an ended child keeps its pid and would
    // still look like a process to a probe by signal.
    pid_t p = fork();
    if (p == 0) _exit(0);
    int st;
    waitpid(p, &st, 0);
    return p;
}

// A newline ends a line rather than separating two, so "a\nb\n" and "a\nb" both give two items and
// an empty text gives none. A lock of four ended lines therefore gives exactly four.
std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> v;
    size_t pos = 0;
    for (size_t nl; (nl = s.find('\n', pos)) != std::string::npos; pos = nl + 1)
        v.push_back(s.substr(pos, nl - pos));
    if (pos < s.size()) v.push_back(s.substr(pos));
    return v;
}

// Each test gets an editor and a scratch directory of its own. HOST is unset so that locks carry
// the name gethostname gives, and USER is fixed so that the second line of a lock is known
// beforehand.
class LockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied before the variable is unset, since the pointer from getenv need not
        // survive a change to the environment. The flag keeps an empty HOST apart from one that
        // was not set.
        if (const char* h = std::getenv("HOST")) saved_host = h, had_host = true;
        unsetenv("HOST");
        setenv("USER", "tester", 1);
    }
    void TearDown() override {
        if (had_host)
            setenv("HOST", saved_host.c_str(), 1);
        else
            unsetenv("HOST");
    }
    Buffer* cur() { return t.editor().cur_buffer; }
    // The file itself need not exist: many tests lock a name for which they never made a file.
    int lock(const std::string& name) { return lock_file_for(d.file(name).c_str()); }
    std::string lock_text(const std::string& name) { return d.get("_xlk/" + name); }
    // A lock file another editor left.
    void plant(const std::string& name, const std::string& bytes) {
        // The result is ignored because the directory is often there already, from an earlier case
        // or from a lock the editor holds.
        mkdir(d.file("_xlk").c_str(), 0777);
        d.put("_xlk/" + name, bytes);
    }
    // The order is that of the editor's own locks: pid, user, host, time. Changing the pid or the
    // host alone decides whether the lock can be judged stale.
    std::string other(long long pid, const std::string& host) {
        return std::to_string(pid) + "\nsomeone\n" + host + "\nWed Dec 23 10:00:00 2026\n";
    }
    // Counts the locks this editor will give back. One taken over from another holder by answering
    // y is not among them.
    int count() { return t.editor().files.locks.lock_count; }

    TestEditor t;
    TempDir d;
    std::string saved_host;
    bool had_host = false;
};

TEST_F(LockTest, WhereTheLockGoes) {
    struct Case {
        const char* path;
        const char* lock_dir;
        const char* lock_file;
    } cases[] = {
        {"foo", "./_xlk", "./_xlk/foo"},
        {"/foo", "/_xlk", "/_xlk/foo"},   // never the current directory's
        {"a/b/c", "a/b/_xlk", "a/b/_xlk/c"},
        {"/a/c", "/a/_xlk", "/a/_xlk/c"},
        {"a/", "a/_xlk", "a/_xlk/"},
    };
    // The path is split at its last slash. With no slash the directory is ".", while for "/foo"
    // the part before the slash is empty and must still mean the root.
    for (const Case& c : cases) {
        LockPlace pl = lock_place(c.path);
        EXPECT_EQ(pl.lock_dir, c.lock_dir) << c.path;
        EXPECT_EQ(pl.lock_file, c.lock_file) << c.path;
    }
    // A path that ends in a slash names no file, and the empty name is how a caller can tell,
    // since lock_file is filled in all the same.
    EXPECT_TRUE(lock_place("a/").name.empty());
}

TEST_F(LockTest, ReadingMakesTheLockAndLeavingRemovesIt) {
    d.put("a", "x\n");
    d.put("b", "y\n");
    ASSERT_EQ(file_read_into(cur(), d.file("a").c_str(), true), TRUE);
    EXPECT_FALSE(cur()->modes & VIEW);
    std::vector<std::string> l = lines_of(lock_text("a"));
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0], std::to_string(getpid()));
    EXPECT_EQ(l[1], "tester");
    EXPECT_EQ(l[2], this_host());
    // 24 characters is the length of a ctime date such as "Wed Dec 23 10:00:00 2026" without its
    // newline.
    EXPECT_EQ(l[3].size(), 24u);
    // the same file again, under other names too: no second lock, no question
    for (std::string same : {d.file("a"), d.path() + "/./a", d.path() + "//a"})
        EXPECT_EQ(lock_file_for(same.c_str()), TRUE) << same;
    // The count is what shows that the three spellings were matched to the lock already held: the
    // TRUE they returned would look the same for a new entry.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(lock("b"), TRUE);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(unlock_all(), TRUE);
    EXPECT_FALSE(d.exists("_xlk"));
    EXPECT_EQ(count(), 0);
}

TEST_F(LockTest, SharedLockDirectoryGoesWithTheLastLock) {
    ASSERT_EQ(lock("a"), TRUE);
    // another editor's lock in the same directory stays, and so does the
    // directory
    plant("c", other(1, "elsewhere"));
    // A lock directory that has to stay because it is not empty is no failure, so the result is
    // still TRUE.
    EXPECT_EQ(unlock_all(), TRUE);
    EXPECT_FALSE(d.exists("_xlk/a"));
    EXPECT_TRUE(d.exists("_xlk/c"));
}

TEST_F(LockTest, UnsetUserIsTakenFromThePasswordDatabase) {
    unsetenv("USER");
    ASSERT_EQ(lock("a"), TRUE);
    const struct passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(lines_of(lock_text("a"))[1], pw->pw_name);
}

TEST_F(LockTest, StaleLockOfThisHostIsReplacedWithoutAQuestion) {
    // HOST is set in both rounds, so the first shows that the system's own name still counts as
    // this host when HOST says otherwise. The new lock is written under the HOST name either way.
    for (std::string host : {this_host(), std::string("named-by-HOST")}) {
        setenv("HOST", "named-by-HOST", 1);
        plant("a", other(dead_pid(), host));
        EXPECT_EQ(lock("a"), TRUE) << host;
        // No key was queued, so a question would have had to read past the end of the script.
        EXPECT_FALSE(t.term().script_ended());   // nothing was asked
        EXPECT_EQ(lines_of(lock_text("a"))[0], std::to_string(getpid()));
        EXPECT_EQ(lines_of(lock_text("a"))[2], "named-by-HOST");
        EXPECT_EQ(unlock_all(), TRUE);
    }
}

TEST_F(LockTest, LiveHolderOrOtherHostAsksAndDataIsNoFormat) {
    struct Case {
        std::string bytes;
    } cases[] = {
        {other(getppid(), this_host())},           // alive here
        {other(dead_pid(), "another-host")},       // never stale elsewhere
        {"1\n%s%d%n\n%s\n%x at\n"},                // data, never a format
    };
    for (const Case& c : cases) {
        plant("a", c.bytes);
        t.term().add_key('n');
        EXPECT_EQ(lock("a"), ABORTED);
        EXPECT_EQ(lock_text("a"), c.bytes);
        EXPECT_EQ(count(), 0);
    }
    // This is the message of the last case in the loop, so the case with the percent signs has to
    // stay last. Its user, host and time lines appear in the question letter for letter.
    EXPECT_EQ(t.message(), "File in use by %s%d%n@%s at %x at, overide? [y/n]? ");
    // control bytes another user wrote are shown, never sent to the terminal
    plant("a", "1\nx\x1b[2J\x07\x7f\nh\x1b]0;t\x07\nnow\r\x1b[H\n");
    t.term().add_key('n');
    EXPECT_EQ(lock("a"), ABORTED);
    // Each control byte becomes a caret and a printable character: escape is ^[, bell ^G, delete
    // ^? and carriage return ^M. The "[" after an escape is ordinary text, hence the doubled
    // bracket in "^[[2J".
    EXPECT_EQ(t.message(), "File in use by x^[[2J^G^?@h^[]0;t^G at now^M^[[H, overide? [y/n]? ");
    plant("a", other(dead_pid(), "another-host"));
    t.term().add_key('y');
    EXPECT_EQ(lock("a"), TRUE);
    EXPECT_EQ(t.message(), "File in use by someone@another-host at Wed Dec 23 10:00:00 2026, "
                           "overide? [y/n]? ");
    // taken over, not ours: left in place at the end
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(unlock_all(), TRUE);
    EXPECT_TRUE(d.exists("_xlk/a"));
}

TEST_F(LockTest, DeclinedLockOpensTheFileInView) {
    d.put("a", "text\n");
    plant("a", other(1, "another-host"));
    t.term().add_key('n');
    // Declining the lock does not fail the read: the text is loaded and the result is TRUE, with
    // VIEW set on the buffer.
    EXPECT_EQ(file_read_into(cur(), d.file("a").c_str(), true), TRUE);
    EXPECT_TRUE(cur()->modes & VIEW);
    EXPECT_EQ(t.text_of(cur()), "text\n");
    // a buffer in VIEW takes no lock at all
    ASSERT_EQ(file_read_into(cur(), d.file("a").c_str(), true), TRUE);
    EXPECT_EQ(count(), 0);
}

TEST_F(LockTest, BadLockFilesLeadToTheQuestionAndStayAsTheyAre) {
    std::string big(10 * 1024 * 1024, 'z');
    std::string binary;
    // 37 is odd, so i * 37 runs through all 256 byte values in the first 256 steps and again in
    // the next, nulls and newlines included.
    for (int i = 0; i < 512; ++i) binary += (char)(i * 37);
    // The numbers are ones that must not be taken for a dead process. To kill, 0 and -1 mean
    // groups of processes and not a single one, and 1099511627776 is 2 to the 40th, which cut to
    // 32 bits would become 0.
    std::string cases[] = {
        "",
        binary,
        big,
        "0\nu\n" + this_host() + "\nt\n",
        "-1\nu\n" + this_host() + "\nt\n",
        "1099511627776\nu\n" + this_host() + "\nt\n",
        "999999\nu\n" + std::string(1000, 'h') + "\nt\n",
    };
    for (const std::string& bytes : cases) {
        plant("a", bytes);
        t.term().add_key('n');
        EXPECT_EQ(lock("a"), ABORTED) << bytes.substr(0, 20);
        EXPECT_EQ(lock_text("a"), bytes) << bytes.substr(0, 20);
        // The question stays short even when the host line is 1000 characters long or the file is
        // 10 MiB.
        EXPECT_LT(t.message().size(), 400u);
    }
}

TEST_F(LockTest, PlantedLinkIsNeverFollowed) {
    d.put("target", "precious\n");
    mkdir(d.file("_xlk").c_str(), 0777);
    ASSERT_EQ(symlink(d.file("target").c_str(), d.file("_xlk/a").c_str()), 0);
    // The second link points at nothing, so opening it for creation through the link would make
    // "nowhere". The check at the end that it does not exist covers that.
    ASSERT_EQ(symlink(d.file("nowhere").c_str(), d.file("_xlk/b").c_str()), 0);
    for (const char* name : {"a", "b"}) {
        // No key is queued here: a link ends in an error at once and the user is not asked whether
        // to override it.
        EXPECT_EQ(lock(name), ABORTED);
        EXPECT_EQ(t.message(), "LOCK ERROR -- Can not read lock file - Error # " +
                                   std::to_string(ELOOP));
    }
    EXPECT_EQ(d.get("target"), "precious\n");
    EXPECT_FALSE(d.exists("nowhere"));

    // nor a link planted as the lock directory, where no lock may be made
    d.put("shared/notes", "x\n");
    mkdir(d.file("elsewhere").c_str(), 0777);
    ASSERT_EQ(symlink(d.file("elsewhere").c_str(), d.file("shared/_xlk").c_str()), 0);
    EXPECT_EQ(lock("shared/notes"), ABORTED);
    EXPECT_EQ(t.message(), "LOCK ERROR -- Can not open lock file - Error # " +
                               std::to_string(ENOTDIR));
    EXPECT_FALSE(d.exists("elsewhere/notes"));
    EXPECT_EQ(count(), 0);
}

TEST_F(LockTest, LockDirectoryTurnedIntoALinkLosesNothingElsewhere) {
    ASSERT_EQ(lock("a"), TRUE);
    // the directory is swapped for a link to one holding a file of that name
    mkdir(d.file("elsewhere").c_str(), 0777);
    // The file behind the link carries this process's own pid, user and host, so its contents
    // alone would pass for our lock. It survives only if unlocking does not go through the link.
    d.put("elsewhere/a", std::to_string(getpid()) + "\ntester\n" + this_host() + "\nt\n");
    ASSERT_EQ(rename(d.file("_xlk").c_str(), d.file("moved").c_str()), 0);
    ASSERT_EQ(symlink(d.file("elsewhere").c_str(), d.file("_xlk").c_str()), 0);
    EXPECT_EQ(unlock_all(), TRUE);
    EXPECT_TRUE(d.exists("elsewhere/a"));
}

TEST_F(LockTest, LockDirectoryProblemsAreReported) {
    d.put("plain", "x\n");
    // Three obstacles in turn: the parent is missing, the parent is a plain file, and _xlk itself
    // is a plain file. For the second only the start of the message is fixed.
    EXPECT_EQ(lock_file_for(d.file("missing/a").c_str()), ABORTED);
    EXPECT_EQ(t.message(), "LOCK ERROR -- Path not found - Error # " + std::to_string(ENOENT));
    EXPECT_EQ(lock_file_for(d.file("plain/a").c_str()), ABORTED);
    EXPECT_EQ(t.message().rfind("LOCK ERROR -- ", 0), 0u);
    d.put("sub/_xlk", "a file where the directory goes\n");
    EXPECT_EQ(lock_file_for(d.file("sub/a").c_str()), ABORTED);
    EXPECT_EQ(t.message(), "LOCK ERROR -- Can not open lock file - Error # " +
                               std::to_string(ENOTDIR));
}

// Runs fn as a user other than root (a plain user may not write where
// root may), in a child: its exit status.
template <class Fn>
int as_plain_user(Fn fn) {
    pid_t p = fork();
    if (p == 0) {
        // Root is not held back by permission bits, so the id must change before fn runs. 99 (no
        // change of id) and 98 (child did not exit normally) stay clear of the small numbers fn
        // returns to name the step that failed.
        if (geteuid() == 0 && setuid(65534) != 0) _exit(99);
        // With _exit the child's copies of the fixture are not destroyed, so the parent's scratch
        // directory is left alone.
        _exit(fn());
    }
    int st = 0;
    waitpid(p, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 98;
}

TEST_F(LockTest, UnwritableDirectoriesAreReported) {
    // The other user must be able to pass through the scratch directory, or each case would fail
    // there instead of at the directory under test.
    chmod(d.path().c_str(), 0755);
    d.put("ro/a", "x\n");
    d.put("rolock/a", "x\n");
    mkdir(d.file("rolock/_xlk").c_str(), 0755);
    // The modes are tightened only after the contents are in place. In "ro" the lock directory
    // cannot be made; in "rolock" it exists but takes no new file, hence the two different
    // messages.
    chmod(d.file("ro").c_str(), 0555);
    chmod(d.file("rolock/_xlk").c_str(), 0555);
    struct Case {
        std::string path, message;
    } cases[] = {
        {d.file("ro/a"), "LOCK ERROR -- Permission Denied - Error # " + std::to_string(EACCES)},
        {d.file("rolock/a"),
         "LOCK ERROR -- Can not open lock file - Error # " + std::to_string(EACCES)},
    };
    for (const Case& c : cases) {
        // The message is compared inside the child because the fork gives it its own copy of the
        // editor; the parent's t never sees what happened there.
        int r = as_plain_user([&]() {
            if (lock_file_for(c.path.c_str()) != ABORTED) return 1;
            if (t.message() != c.message) return 2;
            return 0;
        });
        EXPECT_EQ(r, 0) << c.path;
    }
    EXPECT_FALSE(d.exists("ro/_xlk"));
}

TEST_F(LockTest, LockThatCannotBeRemovedAtExitIsReported) {
    chmod(d.path().c_str(), 0777);
    int r = as_plain_user([&]() {
        if (lock("a") != TRUE) return 1;
        // The child made _xlk and so owns it and may change its mode. Removing a file needs write
        // permission on its directory, not on the file, so this is enough to make the unlock fail.
        chmod(d.file("_xlk").c_str(), 0555);
        if (unlock_all() != FALSE) return 2;
        if (t.message() != "could not remove lock file - Error # " + std::to_string(EACCES)) return 3;
        // The table is emptied even though the removal failed, so the lock is not tried again.
        return t.editor().files.locks.lock_count == 0 ? 0 : 4;
    });
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(d.exists("_xlk/a"));
}

TEST_F(LockTest, FullTableAndNoMemory) {
    // 256 locks fill the table. The next file can still be read, but only in VIEW, and no lock
    // file is made for it.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(lock("f" + std::to_string(i)), TRUE);
    d.put("last", "x\n");
    EXPECT_EQ(file_read_into(cur(), d.file("last").c_str(), true), TRUE);
    EXPECT_EQ(t.message(), "Lock table full; VIEW mode (^X^M VIEW to edit)");
    EXPECT_TRUE(cur()->modes & VIEW);
    EXPECT_FALSE(d.exists("_xlk/last"));
    EXPECT_EQ(unlock_all(), TRUE);
    EXPECT_FALSE(d.exists("_xlk"));

    // The table was emptied just before, so this refusal comes from the failed allocation and not
    // from a full table. It must come before anything is made on disk.
    t.editor().mem.fail_count = 1;
    EXPECT_EQ(lock("a"), ABORTED);
    t.editor().mem.fail_count = 0;
    EXPECT_EQ(t.message(), "Cannot lock, out of memory");
    EXPECT_FALSE(d.exists("_xlk"));
    EXPECT_EQ(count(), 0);
}

TEST_F(LockTest, LeavingLeavesALockAnotherEditorTookSince) {
    ASSERT_EQ(lock("a"), TRUE);
    ASSERT_EQ(lock("b"), TRUE);
    // a removes ours and takes the file meanwhile
    unlink(d.file("_xlk/a").c_str());
    d.put("_xlk/a", other(1, "another-host"));
    // Finding someone else's lock under a name we held is not an error: it is left alone, the
    // result is TRUE, and the remaining locks are still removed.
    EXPECT_EQ(unlock_all(), TRUE);
    EXPECT_EQ(lock_text("a"), other(1, "another-host"));
    EXPECT_FALSE(d.exists("_xlk/b"));
}

TEST_F(LockTest, AnExitHookThatKeepsTheEditorRunningKeepsItsLocks) {
    ASSERT_EQ(lock("a"), TRUE);
    // the hook keeps the editor the first time and notes what it finds
    d.put("keep.cmd", "set %kept 0\n"
                      "store-procedure keep\n"
                      "insert-string &cat \"lock:\" &exist \"" + d.file("_xlk/a") + "\"\n"
                      "!if &equal %kept 0\n"
                      "set %kept 1\n"
                      "set $gflags 0\n"
                      "!endif\n"
                      "!endm\n"
                      "set $exithook keep\n");
    ASSERT_EQ(run_command_file(d.file("keep.cmd").c_str()), TRUE) << t.message();
    // The first exit runs the hook with %kept at 0: it inserts "lock:TRUE", sets %kept to 1 and
    // clears $gflags, so the editor goes on. The second inserts the same again, which shows the
    // lock was still there, and then the session ends.
    t.keys("^X^C^X^Cy");
    EXPECT_EQ(editor_session(), 0);
    EXPECT_EQ(t.text_of(cur()), "lock:TRUElock:TRUE\n");
    EXPECT_FALSE(d.exists("_xlk"));
}

TEST_F(LockTest, ExitAndEveryOtherWayOutGiveTheLocksBack) {
    ASSERT_EQ(lock("a"), TRUE);
    t.keys("^X^C");
    EXPECT_EQ(editor_session(), 0);
    EXPECT_FALSE(d.exists("_xlk"));
    {
        // This editor is never told to exit; leaving the block destroys it, and that alone must
        // remove its lock and the directory.
        TestEditor other_editor;
        ASSERT_EQ(lock_file_for(d.file("b").c_str()), TRUE);
        EXPECT_TRUE(d.exists("_xlk/b"));
    }
    // The inner editor is gone, so the global pointer is set back to the fixture's editor before
    // anything else uses it.
    ed = &t.editor();
    EXPECT_FALSE(d.exists("_xlk"));
}

}  // namespace
