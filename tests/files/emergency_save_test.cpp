// The emergency save of each changed buffer: where its text goes, that
// nothing existing is opened or followed, and what is never written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/commands.h"
#include "app/emergency.h"
#include "files/cipher.h"
#include "files/emergency_save.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "support/file_fixture.h"
#include "support/harness.h"
#include "files/bufswitch.h"
#include "text/buffer.h"

namespace {

// Checks that unsaved text reaches a new file without harming one that exists. The fixture moves
// into the test folder and points HOME inside it, so relative names and the fallback to the home
// folder both land where the tests can read them back. changed_buffer prepares the input;
// emergency_save_all then handles every changed buffer and returns report lines, while
// emergency_save_buffer handles one and gives the chosen name or the reason for failing.
// EmergencyFallback, derived from this class, adds a state folder for the cases where the file's
// own folder cannot take the text.
class EmergencySave : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        const char* h = std::getenv("HOME");
        old_home = h ? h : "";
        ASSERT_EQ(mkdir(path("home").c_str(), 0700), 0);
        setenv("HOME", path("home").c_str(), 1);
    }
    void TearDown() override {
        // The process leaves the test folder before the base class tears down.
        ASSERT_EQ(chdir(old_cwd), 0);
        setenv("HOME", old_home.c_str(), 1);
        FileTest::TearDown();
    }
    // A changed buffer holding text, on file (relative to the folder).
    Buffer* changed_buffer(const char* name, const char* file, const std::string& text) {
        Buffer* bp = buffer_find(name, true, 0);
        // An empty file argument leaves file_name empty, which makes a buffer that belongs to no
        // file.
        std::snprintf(bp->file_name, sizeof bp->file_name, "%s", file);
        t.set_text(bp, text);
        // This flag is what selects a buffer for emergency_save_all; "clean" in the first test has
        // text but no flag and is passed over.
        bp->buf_flags |= B_CHANGED;
        return bp;
    }
    char old_cwd[4096];
    std::string old_home;
};

TEST_F(EmergencySave, EveryChangedBufferGoesToAFileOfItsOwn) {
    put("f", "original\n");
    changed_buffer("f", "f", "edited\n");
    changed_buffer("a/b", "", "unnamed text\n");   // a name that cannot be a file name
    Buffer* same = buffer_find("clean", true, 0);
    t.set_text(same, "not changed\n");
    // Changed but without text: it gets neither a file nor a report line, so the report below has
    // two entries, not three.
    changed_buffer("empty", "", "");

    std::vector<std::string> report = emergency_save_all();
    EXPECT_EQ(get("f"), "original\n");
    EXPECT_EQ(get("f.save"), "edited\n");
    // A buffer without a file is saved under its own name, with "ormle." in front and the '/'
    // turned into '_', so a/b becomes ormle.a_b.save.
    EXPECT_EQ(get("ormle.a_b.save"), "unnamed text\n");
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[0], "ormle: the unsaved text of a/b is in ormle.a_b.save");
    EXPECT_EQ(report[1], "ormle: the unsaved text of f is in f.save");
    struct stat st;
    ASSERT_EQ(stat(path("f.save").c_str(), &st), 0);
    // Only the owner may read or write the saved text.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Comparing the whole folder also proves that "clean" and "empty" left nothing behind, nor did
    // any half-made file.
    EXPECT_EQ(entries(), (std::vector<std::string>{"f", "f.save", "home", "ormle.a_b.save"}));
}

TEST_F(EmergencySave, TakenNamesAndPlantedLinksAreNeverOpened) {
    put("f.save", "an earlier session\n");
    put("target", "not to be touched\n");
    // With f.save taken and f.save.1 a link, the search has to go on to f.save.2. Opening the link
    // for writing would have changed target instead.
    ASSERT_EQ(symlink(path("target").c_str(), path("f.save.1").c_str()), 0);
    Buffer* bp = changed_buffer("f", "f", "edited\n");
    std::string where, why;
    ASSERT_EQ(emergency_save_buffer(bp, &where, &why), TRUE) << why;
    EXPECT_EQ(where, "f.save.2");
    EXPECT_EQ(get("f.save"), "an earlier session\n");
    EXPECT_EQ(get("target"), "not to be touched\n");
    EXPECT_EQ(get("f.save.2"), "edited\n");
    // a link planted at NAME.save itself: the text goes to NAME.save.1
    put("victim", "precious\n");
    ASSERT_EQ(symlink(path("victim").c_str(), path("g.save").c_str()), 0);
    Buffer* gb = changed_buffer("g", "g", "mine\n");
    ASSERT_EQ(emergency_save_buffer(gb, &where, &why), TRUE) << why;
    EXPECT_EQ(where, "g.save.1");
    EXPECT_EQ(get("victim"), "precious\n");
    EXPECT_EQ(get("g.save.1"), "mine\n");
}

TEST_F(EmergencySave, HiddenLinesOfANarrowedBufferAreSaved) {
    Buffer* bp = cur();
    std::snprintf(bp->file_name, sizeof bp->file_name, "%s", "f");
    // Dot stands before "three" and the mark before "four", so narrowing leaves only "three"
    // visible and hides lines on both sides of it.
    t.set_text("one\ntwo\n" + DOT + "three\n" + MARK + "four\n");
    ASSERT_EQ(cmd(narrow_to_region, FALSE, 1), TRUE);
    // Without this check the test could pass on a buffer that was never narrowed.
    ASSERT_TRUE(bp->buf_flags & B_NARROWED);
    bp->buf_flags |= B_CHANGED;
    std::string where, why;
    ASSERT_EQ(emergency_save_buffer(bp, &where, &why), TRUE) << why;
    EXPECT_EQ(get("f.save"), "one\ntwo\nthree\nfour\n");
}

TEST_F(EmergencySave, ACryptBufferIsSavedEncipheredOrNotAtAll) {
    Buffer* bp = changed_buffer("secret", "s", "key material\n");
    bp->modes |= CRYPT;
    // no key yet: nothing may be written
    std::vector<std::string> report = emergency_save_all();
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0], "ormle: the unsaved text of secret was not saved: it is in CRYPT mode "
                         "and has no key yet");
    // Only the home folder from SetUp is there: not even an empty s.save may appear.
    EXPECT_EQ(entries(), (std::vector<std::string>{"home"}));
    // with a key the .save file holds what a save with that key would write
    cipher_store_key(bp, "sesame");
    report = emergency_save_all();
    ASSERT_EQ(report.size(), 1u);
    std::string saved = get("s.save");
    EXPECT_NE(saved, "key material\n");
    // The enciphered text is as long as the plain one, 13 bytes here.
    EXPECT_EQ(saved.size(), std::string("key material\n").size());
    // file_write takes no buffer argument, so the crypt buffer is made current first. The ordinary
    // save must then give the same bytes as the emergency one.
    ASSERT_EQ(buffer_switch(bp), TRUE);
    ASSERT_EQ(file_write(path("s").c_str(), "w"), TRUE) << t.message();
    EXPECT_EQ(get("s"), saved);
}

TEST_F(EmergencySave, AFolderClosedToTheUserSendsTheTextHome) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set the stage";
    ASSERT_EQ(mkdir(path("shut").c_str(), 0755), 0);
    put("shut/f", "x\n");
    // Root owns all of these folders. Another user can write into home with mode 0777 and pass
    // through the test folder with 0755, but cannot create a file in shut.
    ASSERT_EQ(chmod(path("home").c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    Buffer* bp = changed_buffer("f", "shut/f", "edited\n");
    int st = as_nobody([&] {
        std::string where, why;
        int s = emergency_save_buffer(bp, &where, &why);
        return s == TRUE && where == path("home") + "/f.save" ? TRUE : FALSE;
    });
    ASSERT_EQ(st, 0);
    EXPECT_EQ(get("home/f.save"), "edited\n");
    EXPECT_FALSE(fs::exists(path("shut/f.save")));
}


// Where the folder beside the file cannot take the text, it goes to the
// state folder whole, and nothing half written stays beside the file.
class EmergencyFallback : public EmergencySave {
protected:
    void SetUp() override {
        EmergencySave::SetUp();
        setenv("XDG_STATE_HOME", path("state").c_str(), 1);
    }
    // The state folder is "ormle" under XDG_STATE_HOME, so state("f.save") ends in
    // state/ormle/f.save.
    std::string state(const std::string& name) const { return path("state") + "/ormle/" + name; }
    std::string big_text() const {
        std::string big;
        // Each line has 39 bytes, so 2600 of them make 101400.
        for (int i = 0; i < 2600; ++i) big += "a line of the text that fills the disk\n";
        return big;   // more than 64 KiB
    }
};

TEST_F(EmergencyFallback, EveryNameTakenGoesToTheStateFolder) {
    put("f", "x\n");
    put("f.save", "planted\n");
    // Together with f.save this takes 1001 names, after which the save stops trying beside the
    // file. In the state folder the plain name f.save is free again.
    for (int n = 1; n <= 1000; ++n) put("f.save." + std::to_string(n), "planted\n");
    Buffer* bp = changed_buffer("f", "f", "edited\n");
    std::string where, why;
    ASSERT_EQ(emergency_save_buffer(bp, &where, &why), TRUE) << why;
    EXPECT_EQ(where, state("f.save"));
    EXPECT_EQ(file_text(state("f.save")), "edited\n");
    EXPECT_EQ(get("f.save"), "planted\n");
    EXPECT_FALSE(fs::exists(path("f.save.partial")));
}

TEST_F(EmergencyFallback, AFullDiskGoesToTheStateFolder) {
    std::string mnt = path("small");
    if (!mount_small_fs(mnt)) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    put("small/f", "x\n");
    Buffer* bp = changed_buffer("f", "small/f", big_text());
    std::string where, why;
    int s = emergency_save_buffer(bp, &where, &why);
    std::vector<std::string> left;
    // The folder is read before unmounting, as its contents are out of reach afterwards. The
    // unmount in turn comes before the first ASSERT, which would otherwise leave the file system
    // mounted on failure.
    for (auto& e : fs::directory_iterator(mnt)) left.push_back(e.path().filename().string());
    EXPECT_TRUE(umount_small_fs(mnt));
    ASSERT_EQ(s, TRUE) << why;
    EXPECT_EQ(where, state("f.save"));
    // Comparing inside EXPECT_TRUE keeps a failure from printing both long texts.
    EXPECT_TRUE(file_text(state("f.save")) == big_text()) << "the whole text";
    EXPECT_EQ(left, std::vector<std::string>{"f"}) << "no partial save left on the full disk";
}

// The next visit names every leftover: numbered saves beside the file, a
// save cut short as such, and a save that fell back to the state folder.
TEST_F(EmergencyFallback, TheNextVisitNamesEveryLeftover) {
    // The folder must exist first, since ofstream creates files but no directories.
    ASSERT_TRUE(make_state_folder());
    // The access time is left alone and the modification time set far ahead, so the leftovers are
    // newer than f and g, although those are written after them.
    struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    for (const std::string& n : {std::string("f.save.partial"), std::string("f.save.2"), state("g.save")}) {
        std::ofstream(n) << "unsaved\n";
        utimensat(AT_FDCWD, n.c_str(), later, 0);
    }
    put("f", "text\n");
    put("g", "text\n");
    ASSERT_EQ(file_visit("f", false), TRUE);
    // The complete save is named before the partial one, though they were created the other way
    // round.
    EXPECT_EQ(t.message(), "[f.save.2 holds unsaved text from an earlier session; f.save.partial holds part of it "
                           "(a save cut short)]");
    ASSERT_EQ(file_visit("g", false), TRUE);
    // A leftover in the state folder is named by its full path, as it does not lie beside g.
    EXPECT_EQ(t.message(), "[" + state("g.save") + " holds unsaved text from an earlier session]");
}

}  // namespace
