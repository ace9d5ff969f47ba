// The journal: what it records replays to the text of an earlier moment
// (every cut of its last group included), failures stop it cleanly, and it
// never follows a planted name nor grows with the size of the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/commands.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "support/file_fixture.h"
#include "support/harness.h"
#include "text/buffer.h"
#include "text/charindex.h"
#include "text/line.h"
#include "text/linenum.h"

namespace {

// Every line of bp, those hidden by narrowing too.
std::string whole_text(const Buffer* bp) {
    std::string s;
    auto add = [&](const TextLine* lp, const TextLine* end) {
        for (; lp && lp != end; lp = lp->succ()) s.append((const char*)lp->text(), (size_t)lp->used_len) += '\n';
    };
    add(bp->cut_above, nullptr);
    add(bp->header->succ(), bp->header);
    add(bp->cut_below, nullptr);
    return s;
}

class Journal : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        ASSERT_EQ(mkdir(path("state").c_str(), 0700), 0);
        setenv("XDG_STATE_HOME", path("state").c_str(), 1);
        journal_use_writer_thread(false);
        journal_faults() = FaultPlan{};
        ASSERT_EQ(getcwd(old_cwd, sizeof old_cwd), old_cwd);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        journal_faults() = FaultPlan{};
        ASSERT_EQ(chdir(old_cwd), 0);
        FileTest::TearDown();
    }
    std::string folder() const { return path("state") + "/ormle"; }
    // The journal files in the state folder.
    std::vector<std::string> journal_files() const {
        std::vector<std::string> v;
        if (!fs::exists(folder())) return v;
        for (auto& e : fs::directory_iterator(folder()))
            if (e.path().extension() == ".jnl") v.push_back(e.path().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    std::string journal_of(const std::string& name) {
        for (const std::string& p : journal_files())
            if (p.find(name) != std::string::npos) return file_text(p);
        return "";
    }
    // The text the first n bytes of a journal give when replayed onto base
    // in an editor of its own.
    std::string replayed(const std::string& journal, size_t n, const std::string& base) {
        JournalImage img = journal_parse(journal.substr(0, n));
        if (!img.valid) return "<invalid>";
        Editor* was = ed;
        std::string got;
        {
            TestEditor r;
            EditorScope on(&r.editor());
            Buffer* bp = r.editor().cur_buffer;
            bp->buf_flags |= B_INVISIBLE;   // keeps no journal of its own
            r.set_text(base);
            bp->buf_flags &= ~B_INVISIBLE;
            got = journal_replay(bp, img) == TRUE ? r.text_of(bp) : "<misfit>";
        }
        ed = was;
        return got;
    }
    char old_cwd[4096];
};

// Each step is typed, then the journal is written: after each one the
// journal replays to exactly the text of that moment, and a cut anywhere in
// a group gives the text of the moment before it.
TEST_F(Journal, EveryCutReplaysToAnEarlierMoment) {
    const std::string base = "alpha\nbeta gamma\ndelta\n";
    put("f", base);
    put("ins", "inserted one\ninserted two\n");
    t.type("^X^Ff\r");
    ASSERT_EQ(t.text(false), base);
    // one command a step: the moment after each is one the journal may end at
    const std::vector<std::string> steps = {
        "h", "e", "l", "l", "o", " ",   // typing
        "^M",                           // a line break
        "^N", "^K", "^K",               // kills (a line and its break)
        "M->", "^Y",                    // a yank at the end (new lines)
        "M-<", "M-Ralpha^MALPHA!^M",    // replace-all
        "^X^Iins^M",                    // a file inserted
        "^_",                           // undo
        "M-<", "^N", "^N", "M- ", "^N", "^N", "^X<",   // narrowing
        "M->", "z", "z", "^M", "^H", "q",              // edits at the narrowed end
        "^X>", "M->", "e", "n", "d",                   // widened again
        "M-<", "M-u", "^T", "M- ", "^N", "^X^U",      // case changes and a swap, in place
        "^X#tr a-z A-Z^M",              // a filter
        "^XBother^M", "s", "e", "c", "^XBf^M",         // another buffer in between
        "x",
    };
    std::vector<std::string> texts = {base};
    for (const std::string& s : steps) {
        t.type(s);
        EditorScope on(&t.editor());
        texts.push_back(whole_text(buffer_find("f", false, 0)));
        journal_flush();
        std::string j = journal_of("%f.jnl");
        ASSERT_FALSE(j.empty()) << s;
        EXPECT_EQ(replayed(j, j.size(), base), texts.back()) << "after " << s;
    }
    // the other buffer's journal holds its own text only
    std::string other = journal_of("=other");
    ASSERT_FALSE(other.empty()) << ::testing::PrintToString(journal_files()) << "\n[" << t.text() << "]\n" << t.message() << "\n" << ::testing::PrintToString(texts);
    EXPECT_EQ(replayed(other, other.size(), ""), "sec\n");

    std::string j = journal_of("%f.jnl");
    // every cut within the whole journal gives one of the texts, in order
    size_t step = 0;
    for (size_t n = 0; n <= j.size(); ++n) {
        std::string r = replayed(j, n, base);
        if (r == "<invalid>") continue;   // the header itself cut
        while (step < texts.size() && texts[step] != r) ++step;
        ASSERT_LT(step, texts.size()) << "a cut at byte " << n << " gave " << r;
    }
    EXPECT_EQ(step, texts.size() - 1);
    EXPECT_EQ(file_text(path("f")), base);   // the file itself is untouched
}

TEST_F(Journal, SaveAndCleanEndRemoveItAndTheNextChangeStartsAnew) {
    put("f", "one\n");
    t.type("^X^Ffx\rX^X^S");
    journal_flush();
    EXPECT_TRUE(journal_files().empty());
    EXPECT_EQ(get("fx"), "X\n");
    t.type("^X^Ff\rY");
    journal_flush();
    ASSERT_EQ(journal_files().size(), 1u);
    t.type("^X^S");
    EXPECT_TRUE(journal_files().empty());
    EXPECT_EQ(get("f"), "Yone\n");
    t.type("Z");
    journal_flush();
    std::string j = journal_of("%f.jnl");
    // the new journal applies to the saved text
    EXPECT_EQ(replayed(j, j.size(), "Yone\n"), "YZone\n");
    JournalImage img = journal_parse(j);
    EXPECT_EQ(img.size, 5);
    struct stat st;
    ASSERT_EQ(stat(journal_files()[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    journal_end_clean();
    EXPECT_TRUE(journal_files().empty());
}

// A journal is offered only when its session no longer runs: a process
// under its pid that started at another time (or in another boot) is not
// it, since pids are reused. A journal that does not say when its session
// started goes by the pid alone.
TEST_F(Journal, ASessionIsLiveOnlyWhenItsPidAndStartBothMatch) {
    const std::string base = "one\n";
    put("f", base);
    t.type("^X^Ff\rabc");
    journal_flush();
    ASSERT_EQ(journal_files().size(), 1u);
    const std::string live = journal_files()[0];
    const JournalImage mine = journal_parse(file_text(live));
    ASSERT_TRUE(mine.valid);
    ASSERT_EQ(mine.pid, (long long)getpid());
    if (mine.start.empty()) GTEST_SKIP() << "no /proc here: the start of a process is not known";
    const std::string boot = mine.start.substr(0, mine.start.find(' '));
    ASSERT_NE(boot, mine.start);
    {
        // the start is the 22nd field of the process's stat
        std::istringstream stat(file_text("/proc/self/stat").substr(file_text("/proc/self/stat").rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 22; ++i) stat >> field;
        EXPECT_EQ(mine.start, boot + " " + field);
        EXPECT_EQ(boot + "\n", file_text("/proc/sys/kernel/random/boot_id"));
    }
    pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    int status;
    ASSERT_EQ(waitpid(child, &status, 0), child);   // a pid that runs no more
    struct Case {
        long long pid;
        std::string start;
        bool offered;
    } cases[] = {
        {getpid(), mine.start, false},                  // this very session
        {getpid(), boot + " 1", true},                  // the pid reused
        {getpid(), "another-boot" + mine.start.substr(boot.size()), true},
        {getpid(), "", false},                          // said no start: the pid alone
        {child, "", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        JournalImage img = mine;
        img.pid = c.pid;
        img.start = c.start;
        const std::string planted = live.substr(0, live.size() - 4) + "." + std::to_string(++n + 10) + ".jnl";
        {
            std::ofstream(planted, std::ios::binary) << journal_bytes(img);
        }
        Editor* was = ed;
        std::string got;
        {
            TestEditor r;
            EditorScope on(&r.editor());
            r.type("^X^Ff\ry");
            got = r.text(false);
        }
        ed = was;
        EXPECT_EQ(got, c.offered ? "abcone\n" : "yone\n") << "pid " << c.pid << " start '" << c.start << "'";
        std::remove(planted.c_str());
    }
    EXPECT_EQ(file_text(path("f")), base);
}

// An insert where the last one ended is recorded short, at the line the
// last record named; when that line has moved in between by a change the
// journal does not hear (here a relink by hand, which tells the line
// numbers as such a change must), the record still names the line the
// insert is on.
TEST_F(Journal, ARecordNamesItsLineAfterALineMovedUnheard) {
    put("f", "a\nb\nc\n");
    t.type("^X^Ff\r^N^Nx");
    {
        EditorScope on(&t.editor());
        Buffer* bp = t.editor().cur_buffer;
        TextLine* hp = bp->header;
        TextLine* lp = t.editor().cur_window->dot_line;
        // line 3 becomes line 1
        lp->pred()->set_succ(lp->succ());
        lp->succ()->set_pred(lp->pred());
        lp->set_succ(hp->succ());
        lp->set_pred(hp);
        hp->succ()->set_pred(lp);
        hp->set_succ(lp);
        lnum_forget(bp);
        char_index_note_change();
    }
    t.type("y");
    ASSERT_EQ(t.text(false), "xyc\na\nb\n");
    journal_flush();
    JournalImage img = journal_parse(journal_of("%f.jnl"));
    ASSERT_TRUE(img.valid);
    // the records: 'x' at line 3, then 'y' at line 1, offset 1
    ASSERT_EQ(img.records.size(), 2 * (13 + 1u));
    int32_t line, off;
    std::memcpy(&line, img.records.data() + 14 + 1, 4);
    std::memcpy(&off, img.records.data() + 14 + 5, 4);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(off, 1);
}

// A failing write or sync stops the journal with one message; editing goes
// on, and the next save starts it again.
TEST_F(Journal, FailingDiskStopsItOnceAndASaveRestartsIt) {
    int round = 0;
    for (int err : {ENOSPC, EIO})
        for (long at : {1L, 2L}) {   // the write, the sync
            std::string name = "f" + std::to_string(++round);
            put(name, "one\n");
            t.type("^X^F" + name + "\r");
            ASSERT_EQ(t.text(false), "one\n");
            journal_faults() = FaultPlan{};
            journal_faults().fail_at = at;
            journal_faults().error = err;
            t.type("a");
            journal_flush();
            t.type("b");
            EXPECT_NE(t.message().find("Journal of " + name + " stopped"), std::string::npos) << t.message();
            EXPECT_NE(t.message().find(std::strerror(err)), std::string::npos);
            t.type("c");
            journal_flush();
            EXPECT_EQ(t.text(false), "abcone\n");
            journal_faults() = FaultPlan{};
            t.type("^X^Sd");
            journal_flush();
            std::string j = journal_of("%" + name + ".jnl");
            EXPECT_EQ(replayed(j, j.size(), "abcone\n"), "abcdone\n");
        }
}

// A real file system that fills up under the state folder: a small tmpfs,
// when the tests may mount one. The journal stops with one message, the
// text is untouched, and no half-written journal is offered as whole.
TEST_F(Journal, AFullStateFolderStopsIt) {
    std::string mnt = path("small");
    if (!mount_small_fs(mnt)) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    setenv("XDG_STATE_HOME", mnt.c_str(), 1);
    journal_use_writer_thread(false);   // the folder is found again
    std::string big;
    for (int i = 0; i < 3000; ++i) big += "a line of the text that fills the disk\n";
    put("big", big);
    put("f", "one\n");
    t.type("^X^Ff\r");
    t.type("^X^Ibig\r");
    journal_flush();
    t.type("x");
    std::string m = t.message();
    EXPECT_NE(m.find("Journal of f stopped: " + std::string(std::strerror(ENOSPC))), std::string::npos) << m;
    t.type("y");
    journal_flush();
    EXPECT_TRUE(t.text(false) == big + "xyone\n") << "editing goes on";
    std::string j;
    for (auto& e : fs::directory_iterator(mnt + "/ormle")) j = file_text(e.path().string());
    journal_use_writer_thread(false);   // lets go of the folder
    EXPECT_TRUE(umount_small_fs(mnt));
    JournalImage img = journal_parse(j);
    EXPECT_EQ(img.groups, 0) << "the insert's group did not fit, and none is taken from it";
}

TEST_F(Journal, APlantedLinkIsNeverFollowed) {
    put("f", "one\n");
    put("target", "keep\n");
    ASSERT_EQ(mkdir(folder().c_str(), 0700), 0);
    std::string stem = folder() + "/" + std::string(dir.begin(), dir.end());
    for (char& c : stem.replace(0, folder().size() + 1, "")) if (c == '/') c = '%';
    std::string planted = folder() + "/" + stem + "%f.jnl";
    ASSERT_EQ(symlink(path("target").c_str(), planted.c_str()), 0);
    t.type("^X^Ff\rX");
    journal_flush();
    EXPECT_EQ(get("target"), "keep\n");
    std::string j = journal_of("%f.1.jnl");
    EXPECT_EQ(replayed(j, j.size(), "one\n"), "Xone\n");
}

TEST_F(Journal, CryptAndInvisibleBuffersKeepNone) {
    put("f", "one\n");
    t.type("^X^Ff\r");
    cur()->modes |= CRYPT;
    t.type("X");
    journal_flush();
    EXPECT_TRUE(journal_files().empty());
    EXPECT_EQ(t.message(), "[No journal is kept of a buffer in CRYPT mode]");
    cur()->modes &= ~CRYPT;
}

// Edits in a big file: the journal holds the edits, never the file.
TEST_F(Journal, SizeFollowsTheEditsNotTheFile) {
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "line of some text number " + std::to_string(i) + "\n";
    put("big", big);
    t.type("^X^Fbig\r");
    for (int i = 0; i < 2000; ++i) t.type("x^N");
    journal_flush();
    std::string j = journal_of("%big.jnl");
    EXPECT_LT(j.size(), 200000u);
    EXPECT_GT(j.size(), 2000u * 13);
    EXPECT_LT(j.size(), big.size());
}

// Groups handed over faster than they are written (many keys between two
// writes, one group longer than the editor's blocks of them, a write in the
// middle of a block, the writer thread running meanwhile) reach the file
// whole and in order.
TEST_F(Journal, ManyGroupsBetweenWritesKeepTheirOrder) {
    put("long", std::string(100000, 'y') + "\n");
    for (bool thread : {false, true}) {
        SCOPED_TRACE(thread ? "writer thread" : "no writer thread");
        std::string name = thread ? "f1" : "f0";
        put(name, "one\ntwo\n");
        journal_use_writer_thread(thread);
        t.type("^X^F" + name + "\r");
        std::string base = t.text(false);
        for (int i = 0; i < 3000; ++i) t.type(i % 50 ? "a" : "\r");
        journal_flush();
        t.type("^X^Ilong\r");
        for (int i = 0; i < 3000; ++i) t.type(i % 40 ? "b" : "\r");
        journal_flush();
        std::string j = journal_of("%" + name + ".jnl");
        ASSERT_FALSE(j.empty());
        EXPECT_TRUE(replayed(j, j.size(), base) == t.text(false));
        t.type("^X^S");
        EXPECT_TRUE(journal_of("%" + name + ".jnl").empty()) << t.message();
        journal_use_writer_thread(false);
    }
}

// Keys typed one after another until their groups pass the end of the
// writer's block of them, each lead shifting where the last group before
// the end falls (one falls on the block's last byte): every key is kept,
// and nothing is written past the block.
TEST_F(Journal, KeysPastTheEndOfABlockAreKeptWhole) {
    for (int lead = 0; lead < 4; ++lead) {
        SCOPED_TRACE(lead);
        std::string name = "f" + std::to_string(lead);
        put(name, "one\n");
        t.type("^X^F" + name + "\r");
        for (int i = 0; i < lead; ++i) t.type("^U2y");
        t.type(std::string(22000, 'x'));
        journal_flush();
        std::string j = journal_of("%" + name + ".jnl");
        EXPECT_TRUE(replayed(j, j.size(), "one\n") == std::string(2 * lead, 'y') + std::string(22000, 'x') + "one\n");
        t.type("^X^S");
    }
}

// Small limits for the tests of size, put back afterwards.
class JournalLimited : public Journal {
protected:
    void SetUp() override {
        Journal::SetUp();
        was = journal_limits();
        journal_limits().memory = 64 << 10;
        journal_limits().disk_floor = 1 << 20;
        journal_reset_peak();
    }
    void TearDown() override {
        journal_limits() = was;
        Journal::TearDown();
    }
    JournalLimits was;
};

// A command far larger than the limits (a counted insert, a large file
// inserted): the queues never hold more than the memory limit, the journal
// stops with one message and leaves no file, editing goes on, and the next
// save starts it again.
TEST_F(JournalLimited, AHugeCommandStopsItAndKeepsNothingLarge) {
    std::string lines;
    while (lines.size() < (3u << 20)) lines += "a line of a large file to insert\n";
    put("big", lines);
    struct Case {
        const char* keys;
        std::string inserted;
    } cases[] = {{"^U3000000x", std::string(3000000, 'x')}, {"^X^Ibig\r", lines}};
    int round = 0;
    for (const Case& c : cases) {
        std::string name = "f" + std::to_string(++round);
        put(name, "one\n");
        t.type("^X^F" + name + "\r");
        journal_reset_peak();
        t.type(c.keys);
        EXPECT_NE(t.message().find("[Journal of " + name + " stopped: it grew past 1 MiB; editing goes on"),
                  std::string::npos)
            << c.keys << ": " << t.message();
        EXPECT_LE(journal_queued_peak(), size_t{64} << 10) << c.keys;
        journal_flush();
        std::string mine = "%" + name + ".";
        EXPECT_TRUE(journal_of(mine).empty()) << c.keys;
        t.type("y");
        journal_flush();
        EXPECT_TRUE(journal_of(mine).empty()) << c.keys << ": stopped until the save";
        std::string saved = c.inserted + "yone\n";
        EXPECT_TRUE(t.text(false) == saved) << c.keys << ": editing goes on";
        t.type("^X^Sz");
        EXPECT_TRUE(get(name) == saved) << c.keys;
        journal_flush();
        std::string j = journal_of(mine);
        EXPECT_LT(j.size(), 1000u);
        EXPECT_TRUE(replayed(j, j.size(), saved) == c.inserted + "yzone\n") << c.keys << ": started again";
    }
}

// Keys typed one by one up to the disk limit: the journal stops at the key
// whose group would take it past the limit, not one key sooner or later.
TEST_F(JournalLimited, KeysStopItAtTheKeyThatPassesTheDiskLimit) {
    journal_limits().disk_floor = 16 << 10;
    put("f", "one\n");
    t.type("^X^Ff\rx");
    const long long key_group = 21 + 13 + 1;   // a group's head, a record and its byte
    long long had = 0;
    int keys = 0;
    for (; keys < 1000; ++keys) {
        journal_flush();
        long long now = (long long)journal_of("%f.jnl").size();
        if (now == 0) break;   // the last key stopped it
        if (keys > 0) {
            EXPECT_EQ(now, had + key_group) << keys;
        }
        had = now;
        t.type("x");
    }
    ASSERT_LT(keys, 1000);
    EXPECT_GT(had + key_group, 16 << 10) << "the key that stopped it passed the limit";
    EXPECT_LE(had, 16 << 10);
    t.type("y");
    EXPECT_NE(t.message().find("[Journal of f stopped: it grew past 16384 bytes"), std::string::npos) << t.message();
}

// A command larger than the memory limit but within the disk's goes in
// pieces: the queues stay within the limit, the whole journal replays to the
// whole text, and a journal cut before the command's last piece gives the
// text before it, never a part of the command.
TEST_F(JournalLimited, ALargeCommandIsWrittenInPiecesAndTakenWhole) {
    put("long", std::string(100000, 'y') + "\n");
    // a long run of bytes into a line, one that fills its last piece to the
    // byte (two pieces of 16 KiB and nothing after), and a long line
    // inserted whole
    int round = 0;
    for (const char* keys : {"^U200000x", "^U32768x", "^A^X^Ilong\r"}) {
        std::string name = "f" + std::to_string(++round);
        put(name, "one\n");
        t.type("^X^F" + name + "\ra");
        journal_flush();
        std::string mine = "%" + name + ".";
        size_t before = journal_of(mine).size();
        journal_reset_peak();
        t.type(keys);
        journal_flush();
        EXPECT_LE(journal_queued_peak(), size_t{64} << 10) << keys;
        std::string j = journal_of(mine);
        std::string whole = t.text(false);
        ASSERT_GT(whole.size(), 32768u);
        std::string got = replayed(j, j.size(), "one\n");
        ASSERT_TRUE(got == whole) << keys << ": " << got.substr(0, 20);
        EXPECT_GT(j.size(), before + 32768) << keys;
        for (size_t cut = before; cut < j.size(); cut += 7919)
            EXPECT_TRUE(replayed(j, cut, "one\n") == "aone\n") << keys << ": cut at " << cut;
    }
}

}  // namespace

// A test program's journals go to a scratch state folder of its own, never
// under the home of whoever runs the tests.
TEST(JournalFolder, TestsKeepStateInAScratchFolder) {
    const char* x = std::getenv("XDG_STATE_HOME");
    ASSERT_NE(x, nullptr);
    std::string folder = journal_folder();
    EXPECT_EQ(folder.rfind(std::string(x) + "/", 0), 0u) << folder;
    if (const char* home = std::getenv("HOME"); home && *home) {
        EXPECT_NE(folder.rfind(std::string(home) + "/", 0), 0u) << folder;
    }
}

// The read's hash is the same however the stream is cut, and tells apart a
// text with one byte changed, two words swapped or a byte more.
TEST(JournalHash, SameForEveryCutDifferentForEveryChange) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the text\n";
    auto whole = [](const std::string& s) {
        StreamHash h;
        h.add(s.data(), s.size());
        return h.value();
    };
    uint64_t want = whole(text);
    for (size_t step : {1u, 7u, 31u, 32u, 33u, 4096u, 131072u}) {
        StreamHash h;
        for (size_t at = 0; at < text.size(); at += step) h.add(text.data() + at, std::min(step, text.size() - at));
        EXPECT_EQ(h.value(), want) << "cut every " << step;
    }
    std::string one = text, swapped = text, longer = text + "x";
    one[text.size() / 2] ^= 1;
    std::swap_ranges(swapped.begin() + 800, swapped.begin() + 808, swapped.begin() + 1600);
    ASSERT_NE(swapped, text);
    for (const std::string* other : {&one, &swapped, &longer}) EXPECT_NE(whole(*other), want);
    EXPECT_NE(whole(""), whole(std::string(32, 0)));
}
