// Saving without losing anything: what a save keeps of the file, what it
// refuses, how it fails, the question before overwriting a file changed on
// disk, and the recovery hint.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/commands.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "app/startup.h"
#include "files/cipher.h"
#include "files/fileio.h"
#include "support/file_fixture.h"
#include "support/harness.h"
#include "files/bufswitch.h"
#include "text/buffer.h"

namespace {

class SafeSave : public FileTest {
protected:
    // Reads name into the current buffer, as visiting does.
    void read(const std::string& name) {
        cur()->buf_flags &= ~B_CHANGED;
        ASSERT_EQ(file_read_into(cur(), path(name).c_str(), false), TRUE) << t.message();
    }
    // Replaces the text and marks the buffer changed.
    void edit(const std::string& text) {
        t.set_text(text);
        cur()->buf_flags |= B_CHANGED;
    }
    bool changed() { return cur()->buf_flags & B_CHANGED; }
    // A file's modification time moved on, so that a change is seen even
    // within one clock tick.
    void touch_later(const std::string& name, const std::string& bytes) {
        put(name, bytes);
        struct timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
        utimensat(AT_FDCWD, path(name).c_str(), times, 0);
    }
};

// A guard against a test that would block for ever in open.
struct Alarm {
    Alarm() {
        signal(SIGALRM, SIG_DFL);
        alarm(10);
    }
    ~Alarm() { alarm(0); }
};

TEST_F(SafeSave, AFileWithTwoLinksIsRewrittenInPlace) {
    put("f", "old\n");
    ASSERT_EQ(link(path("f").c_str(), path("g").c_str()), 0);
    struct stat before, after;
    stat(path("f").c_str(), &before);
    read("f");
    edit("new text\n");
    ASSERT_EQ(file_write(path("f").c_str(), "w"), TRUE) << t.message();
    stat(path("f").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(get("g"), "new text\n") << "both names still show one file";
    EXPECT_EQ(entries(), (std::vector<std::string>{"f", "g"})) << "the copy went";
    // a file shrinking in place loses its old tail
    edit("x\n");
    ASSERT_EQ(file_write(path("f").c_str(), "w"), TRUE);
    EXPECT_EQ(get("g"), "x\n");
}

TEST_F(SafeSave, ACryptFileRewrittenInPlaceIsEncipheredFromItsStart) {
    cur()->modes |= CRYPT;
    cipher_store_key(cur(), "sesame");
    t.set_text("a secret line\nanother one\n");
    ASSERT_EQ(file_write(path("plain").c_str(), "w"), TRUE) << t.message();
    put("f", "old\n");
    ASSERT_EQ(link(path("f").c_str(), path("g").c_str()), 0);
    ASSERT_EQ(file_write(path("f").c_str(), "w"), TRUE) << t.message();
    EXPECT_EQ(get("f"), get("plain")) << "the copy and the file each start the cipher";
    EXPECT_NE(get("f"), "a secret line\nanother one\n");
}

TEST_F(SafeSave, AFailedRewriteInPlaceKeepsTheCopyAndNamesIt) {
    put("f", "old\n");
    ASSERT_EQ(link(path("f").c_str(), path("g").c_str()), 0);
    read("f");
    edit("new text\n");
    // the copy takes write, ftruncate, fsync, close; then the file is
    // rewritten (write, ftruncate) and its fsync fails
    t.editor().files.faults = {7, EIO, 0};
    EXPECT_EQ(file_write(path("f").c_str(), "w"), FALSE);
    std::string m = t.message();
    std::string prefix = "%Write I/O error on " + path("f") + ": Input/output error; the text is in ";
    ASSERT_EQ(m.compare(0, prefix.size(), prefix), 0) << m;
    std::string copy = m.substr(prefix.size());
    EXPECT_EQ(copy.compare(0, path(".f.ormle-").size(), path(".f.ormle-")), 0) << copy;
    EXPECT_EQ(copy.size(), path(".f.ormle-XXXXXX").size());
    std::ifstream in(copy);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "new text\n");
}

TEST_F(SafeSave, OnlyRegularFilesAreReadOrWritten) {
    Alarm guard;
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(file_read_into(cur(), path("fifo").c_str(), false), FALSE);
    EXPECT_EQ(t.message(), "%Cannot read " + path("fifo") + ": it is not a regular file");
    EXPECT_TRUE(cur()->buf_flags & B_TRUNCATED) << "never an empty new file";
    t.set_text("text\n");
    for (const char* mode : {"w", "a"}) {
        EXPECT_EQ(file_write(path("fifo").c_str(), mode), FALSE) << mode;
        EXPECT_EQ(t.message(), "%Cannot write " + path("fifo") + ": it is not a regular file");
    }
    EXPECT_EQ(file_read_into(cur(), "/dev/null", false), FALSE);
    // a FIFO standing as the start-up file is looked at, never opened
    setenv("HOME", dir.c_str(), 1);
    ASSERT_EQ(mkfifo(path(".ormlerc").c_str(), 0600), 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(run_startup_file(""), FALSE);
    EXPECT_NE(t.message().find("not a plain file"), std::string::npos) << t.message();
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(SafeSave, AFailedWriteOfANewFileLeavesNothing) {
    t.set_text("text\n");
    t.editor().files.faults = {1, ENOSPC, 0};
    EXPECT_EQ(file_write(path("new").c_str(), "w"), FALSE);
    EXPECT_EQ(t.message(), "%Write I/O error on " + path("new") + ": No space left on device");
    EXPECT_TRUE(entries().empty());
}

// Every failure of every system call of a save, for each error: the old
// bytes stay, nothing is left beside them, the message names the file and
// the reason, and the buffer stays changed. ORMLE_SWEEP=full (make sweep)
// runs it over a large text and the rewrite in place too.
TEST_F(SafeSave, WriteFailureSweep) {
    bool full = std::getenv("ORMLE_SWEEP") && std::string(std::getenv("ORMLE_SWEEP")) == "full";
    std::string text;
    for (int i = 0; i < (full ? 20000 : 1500); ++i) text += "line " + std::to_string(i) + "\n";
    // the bytes go out a block at a time: a line longer than a block makes
    // the save take more than one write
    text += std::string(FIO_WRITE_BUFFER + 100, 'w') + "\n";
    for (int i = 0; i < 300; ++i) text += "after " + std::to_string(i) + "\n";
    std::vector<int> errors = {ENOSPC};
    if (full) errors = {ENOSPC, EIO, EDQUOT};
    long runs = 0;
    for (bool linked : {false, true}) {
        if (linked && !full) break;
        put("f", "old\n");
        if (linked) {
            ASSERT_EQ(link(path("f").c_str(), path("g").c_str()), 0);
        }
        std::vector<std::string> listing = entries();
        read("f");
        edit(text);
        // a clean run counts the calls
        t.editor().files.faults = {};
        ASSERT_EQ(save_file(FALSE, 1), TRUE);
        long calls = t.editor().files.faults.calls;
        ASSERT_GT(calls, 3);
        for (int err : errors)
            for (long k = 1; k <= calls; ++k) {
                put("f", "old\n");
                read("f");
                edit(text);
                t.editor().files.faults = {k, err, 0};
                int s = save_file(FALSE, 1);
                ++runs;
                std::string what = std::to_string(k) + " of " + std::to_string(calls) + ", " +
                                   std::strerror(err) + (linked ? ", in place" : "");
                if (linked && s != TRUE && get("f") != "old\n") {
                    // the rewrite itself failed: the copy is kept and named
                    std::string m = t.message();
                    size_t at = m.find("; the text is in ");
                    ASSERT_NE(at, std::string::npos) << what << ": " << m;
                    std::string copy = m.substr(at + 17);
                    std::ifstream in(copy);
                    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    EXPECT_EQ(kept, text) << what;
                    unlink(copy.c_str());
                } else if (s == TRUE) {
                    // the failing call came too late to matter (none here)
                    EXPECT_EQ(get("f"), text) << what;
                } else {
                    EXPECT_EQ(get("f"), "old\n") << what;
                }
                if (s != TRUE) {
                    EXPECT_NE(t.message().find(path("f")), std::string::npos) << what << ": " << t.message();
                    EXPECT_NE(t.message().find(std::strerror(err)), std::string::npos) << what;
                    EXPECT_TRUE(changed()) << what;
                }
                EXPECT_EQ(entries(), listing) << what;
                if (HasFailure()) return;
            }
        t.editor().files.faults = {};
    }
    std::printf("write failure sweep: %ld saves\n", runs);
}

// A real file system that fills up: a small tmpfs, when the tests may
// mount one.
TEST_F(SafeSave, AFullFileSystemKeepsTheOldFile) {
    std::string mnt = path("small");
    ASSERT_EQ(mkdir(mnt.c_str(), 0700), 0);
    std::string cmd = "mount -t tmpfs -o size=64k tmpfs '" + mnt + "' 2>/dev/null";
    if (geteuid() != 0 || std::system(cmd.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    std::string f = mnt + "/f";
    std::ofstream(f) << "old\n";
    ASSERT_EQ(file_read_into(cur(), f.c_str(), false), TRUE);
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "a line that fills the disk\n";
    edit(big);
    EXPECT_EQ(save_file(FALSE, 1), FALSE);
    std::string m = t.message();
    std::string umount = "umount '" + mnt + "'";
    EXPECT_NE(m.find("No space left on device"), std::string::npos) << m;
    {
        std::ifstream in(f);
        std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(now, "old\n");
    }
    size_t n = 0;
    for (auto& e : fs::directory_iterator(mnt)) n += e.is_regular_file();
    EXPECT_EQ(n, 1u) << "no temporary file left";
    EXPECT_TRUE(changed());
    EXPECT_EQ(std::system(umount.c_str()), 0);
}

TEST_F(SafeSave, AFileChangedOnDiskAsksBeforeItIsOverwritten) {
    put("f", "mine\n");
    read("f");
    edit("edited\n");
    touch_later("f", "theirs\n");
    // no: nothing written, the buffer stays changed
    t.keys("n");
    EXPECT_EQ(save_file(FALSE, 1), FALSE);
    EXPECT_EQ(get("f"), "theirs\n");
    EXPECT_TRUE(changed());
    // yes: written, and the file as saved is what the next save compares with
    t.keys("y");
    EXPECT_EQ(save_file(FALSE, 1), TRUE);
    EXPECT_EQ(get("f"), "edited\n");
    edit("again\n");
    EXPECT_EQ(save_file(FALSE, 1), TRUE) << "no question: nobody changed it";
    EXPECT_EQ(get("f"), "again\n");
    EXPECT_EQ(t.term().keys_left(), 0u);
}

// A read-only file system: the save gives that reason, not another.
TEST_F(SafeSave, AReadOnlyFileSystemIsTheReasonGiven) {
    std::string mnt = path("ro");
    ASSERT_EQ(mkdir(mnt.c_str(), 0700), 0);
    if (std::system(("mount -t tmpfs -o size=64k tmpfs '" + mnt + "' 2>/dev/null").c_str()) != 0) {
        rmdir(mnt.c_str());
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    put("ro/f", "old\n");
    ASSERT_EQ(std::system(("mount -o remount,ro '" + mnt + "'").c_str()), 0);
    read("ro/f");
    cur()->modes &= ~VIEW;   // opened in view: the user takes it off
    edit("new\n");
    EXPECT_EQ(save_file(FALSE, 1), FALSE);
    EXPECT_NE(t.message().find("Read-only file system"), std::string::npos) << t.message();
    EXPECT_EQ(get("ro/f"), "old\n");
    EXPECT_EQ(std::system(("umount '" + mnt + "'").c_str()), 0);
}

// A name that was a plain file, or none, when read and is a symbolic link
// at the save is a change on disk: the save asks before writing through it.
TEST_F(SafeSave, ASymbolicLinkPlantedAfterTheReadAsksFirst) {
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "a file read" : "a new file");
        unlink(path("notes").c_str());
        put("victim", "keep me\n");
        if (existed) put("notes", "mine\n");
        file_read_into(cur(), path("notes").c_str(), false);
        unlink(path("notes").c_str());
        ASSERT_EQ(symlink(path("victim").c_str(), path("notes").c_str()), 0);
        edit("typed\n");
        t.keys("n");
        EXPECT_EQ(save_file(FALSE, 1), FALSE);
        EXPECT_EQ(get("victim"), "keep me\n");
        EXPECT_TRUE(fs::is_symlink(path("notes")));
        EXPECT_EQ(t.term().keys_left(), 0u) << "asked";
    }
}

// Another user's symbolic link in a shared folder (sticky, writable by all)
// is never followed for writing, whatever the answer to the question.
TEST_F(SafeSave, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant the link as another user";
    ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
    put("victim", "keep me\n");
    file_read_into(cur(), path("notes").c_str(), false);   // a new file
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // another user plants the link
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(symlink(path("victim").c_str(), path("notes").c_str()) == 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not plant the link";
    edit("typed\n");
    t.keys("y");   // write anyway
    EXPECT_EQ(save_file(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "%Cannot write " + path("notes") + ": notes is another user's link in a shared folder");
    EXPECT_EQ(get("victim"), "keep me\n");
    // a link of one's own there is followed
    unlink(path("notes").c_str());
    ASSERT_EQ(symlink(path("victim").c_str(), path("notes").c_str()), 0);
    read("notes");
    edit("mine\n");
    EXPECT_EQ(save_file(FALSE, 1), TRUE) << t.message();
    EXPECT_EQ(get("victim"), "mine\n");
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
}

TEST_F(SafeSave, VisitingABufferAgainSaysItsFileChangedOnce) {
    put("f", "mine\n");
    ASSERT_EQ(file_visit(path("f").c_str(), false), TRUE);
    Buffer* fb = cur();
    ASSERT_EQ(buffer_switch(buffer_find("main", false, 0)), TRUE);
    touch_later("f", "theirs\n");
    ASSERT_EQ(buffer_switch(fb), TRUE);
    EXPECT_EQ(t.message(), "[" + path("f") + " changed on disk since it was read]");
    ASSERT_EQ(buffer_switch(buffer_find("main", false, 0)), TRUE);
    t.editor().disp.last_message[0] = 0;
    ASSERT_EQ(buffer_switch(fb), TRUE);
    EXPECT_EQ(t.message(), "") << "said once";
}

TEST_F(SafeSave, RecoveryHints) {
    put("f", "text\n");
    touch_later("f.save", "unsaved\n");
    ASSERT_EQ(file_visit(path("f").c_str(), false), TRUE);
    EXPECT_EQ(t.message(), "[" + path("f") + ".save holds unsaved text from an earlier session]");
    // an older .save says nothing
    put("g", "x\n");
    put("g.save", "old\n");
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
    utimensat(AT_FDCWD, path("g.save").c_str(), times, 0);
    ASSERT_EQ(file_visit(path("g").c_str(), false), TRUE);
    EXPECT_EQ(t.message(), "[Read 1 line]");
    // the temporary file of a save that was killed
    put("h", "x\n");
    put(".h.ormle-Ab3dE9", "half\n");
    ASSERT_EQ(file_visit(path("h").c_str(), false), TRUE);
    EXPECT_EQ(t.message(), "[" + path(".h.ormle-Ab3dE9") + " holds text of a save that did not finish]");
}

}  // namespace

namespace {

// A user who may write a file but cannot give a new file its owner (root's
// file, writable by all, in a folder writable by all): the save goes in
// place, so the file keeps its owner.
TEST_F(SafeSave, AFileWhoseOwnerCannotBeGivenIsRewrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set the stage";
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    put("f", "old\n");
    ASSERT_EQ(chmod(path("f").c_str(), 0666), 0);
    struct stat before;
    ASSERT_EQ(stat(path("f").c_str(), &before), 0);
    t.set_text("new text\n");
    ASSERT_EQ(as_nobody([&] { return file_write(path("f").c_str(), "w"); }), 0);
    struct stat after;
    ASSERT_EQ(stat(path("f").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 0u) << "still root's";
    EXPECT_EQ(get("f"), "new text\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"f"}));
}

// A file the user may write in a folder the user may not: the copy goes to
// $TMPDIR and the file is rewritten in place.
TEST_F(SafeSave, AFolderClosedToTheUserStillSavesInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set the stage";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    put("f", "old\n");
    ASSERT_EQ(chmod(path("f").c_str(), 0666), 0);
    ASSERT_EQ(mkdir(path("tmp").c_str(), 0777), 0);
    ASSERT_EQ(chmod(path("tmp").c_str(), 0777), 0);
    setenv("TMPDIR", path("tmp").c_str(), 1);
    t.set_text("new text\n");
    int st = as_nobody([&] { return file_write(path("f").c_str(), "w"); });
    unsetenv("TMPDIR");
    ASSERT_EQ(st, 0);
    EXPECT_EQ(get("f"), "new text\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"f", "tmp"}));
    EXPECT_TRUE(fs::is_empty(path("tmp"))) << "the copy went";
}

}  // namespace
