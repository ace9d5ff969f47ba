// Random key sequences through the whole editor: whatever is typed, the
// editor neither crashes nor hangs, and its records stay consistent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/loop.h"
#include "core/commands.h"
#include "core/lookup.h"
#include "macro/cmdline.h"
#include "display/keyread.h"
#include "display/message.h"
#include "files/fileio.h"
#include "text/linenum.h"
#include "text/charindex.h"
#include "support/harness.h"
#include "support/tempdir.h"
#include "support/invariants.h"

namespace {

// Keys that would write files outside the scratch directory's purpose or
// stop the process are left out; everything else is fair game.
bool excluded(int k) {
    static const int bad[] = {
        CTLX | CTRL | 'S', CTLX | CTRL | 'W', CTLX | CTRL | 'A', CTLX | CTRL | '\\',
        META | 'Z', META | 'S', CTLX | 'D', CTLX | 'C', CTLX | '!', CTLX | '@', CTLX | '#',
        CTLX | '$',
    };
    // a prefixed lower-case letter runs the upper-case binding
    int low = k & 0xFF;
    if ((k & (META | CTLX)) && low >= 'a' && low <= 'z') k = (k & ~0xFF) | (low - 'a' + 'A');
    for (int b : bad)
        if (k == b) return true;
    return false;
}

int random_key(std::mt19937& rng) {
    static const char plain[] = "abc xyz\t{}()#;-0123456789";
    switch (rng() % 10) {
    case 0: case 1: case 2: case 3:
        return (unsigned char)plain[rng() % (sizeof plain - 1)];
    case 4: case 5:
        return CTRL | ('@' + (int)(rng() % 32));
    case 6:
        return CTLX | CTRL | ('@' + (int)(rng() % 32));
    case 7:
        return CTLX | ('!' + (int)(rng() % 90));
    case 8:
        return META | ('!' + (int)(rng() % 90));
    default: {
        static const char fn[] = "<PZBLF>NVCD";
        return SPEC | fn[rng() % (sizeof fn - 1)];
    }
    }
}

// Prefixed keys are typed as the terminal sends them.
void add_typed(ScriptTerminal& term, int k) {
    if (k & CTLX) {
        term.add_key(CTRL | 'X');
        k &= ~CTLX;
    } else if (k & META) {
        term.add_key(CTRL | '[');
        k &= ~META;
    }
    term.add_key(k);
}

void check_consistent(Editor& e) {
    for (Screen* sp = e.screen_list; sp; sp = sp->scr_next)
        for (Window* wp = sp->first_window; wp; wp = wp->win_next) {
            Buffer* bp = wp->buffer;
            ASSERT_NE(bp, nullptr);
            bool found = wp->dot_line == bp->header;
            for (TextLine* lp = bp->header->succ(); !found && lp != bp->header; lp = lp->succ())
                found = lp == wp->dot_line;
            ASSERT_TRUE(found) << "dot outside its buffer";
            int len = wp->dot_line == bp->header ? 0 : wp->dot_line->used_len;
            ASSERT_GE(wp->dot_off, 0);
            ASSERT_LE(wp->dot_off, len);
        }
    ASSERT_EQ(e.cur_buffer, e.cur_window->buffer);
    // what each buffer remembers about its lines agrees with a walk
    for (Buffer* bp = e.buffer_list; bp; bp = bp->buf_next) {
        std::vector<const TextLine*> lines;
        for (TextLine* lp = bp->header->succ(); lp != bp->header; lp = lp->succ()) {
            TextLine* back = lp->succ()->pred();  // (a link is read, never bound to)
            ASSERT_EQ(back, lp) << bp->buf_name << ": broken link";
            lines.push_back(lp);
        }
        auto number = [&](const TextLine* lp) {
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i] == lp) return static_cast<int32_t>(i + 1);
            return lp == bp->header ? static_cast<int32_t>(lines.size() + 1) : -1;
        };
        if (bp->line_count >= 0) {
            ASSERT_EQ(static_cast<size_t>(bp->line_count), lines.size()) << bp->buf_name << ": line count";
        }
        for (int i = 0; i < NLNUM; ++i)
            if (bp->lnum_line[i]) {
                ASSERT_EQ(bp->lnum[i], number(bp->lnum_line[i])) << bp->buf_name << ": cached number";
            }
        for (int32_t i = 0; i < lnum_checkpoint_count(bp); ++i) {
            TextLine* lp;
            int32_t n;
            if (lnum_checkpoint(bp, i, &lp, &n)) {
                ASSERT_EQ(n, number(lp)) << bp->buf_name << ": checkpoint";
            }
        }
    }
    // the character index, at the dot of the current window
    Buffer* bp = e.cur_buffer;
    const TextLine* dot = e.cur_window->dot_line;
    LinePlace got = line_place(bp, dot), want{0, 0, 0, 0};
    bool seen = false;
    for (TextLine* lp = bp->header->succ(); lp != bp->header; lp = lp->succ()) {
        if (lp == dot) seen = true;
        if (!seen) {
            ++want.line;
            want.chars_before += lp->used_len + 1;
        }
        ++want.lines;
        want.chars += lp->used_len + 1;
    }
    ASSERT_EQ(got.line, want.line) << "index";
    ASSERT_EQ(got.chars_before, want.chars_before) << "index";
    ASSERT_EQ(got.lines, want.lines) << "index";
    ASSERT_EQ(got.chars, want.chars) << "index";
}

// A scratch folder as the home and working folder for the length of a test
// (whatever the keys write lands there), removed afterwards. PATH names only
// that folder, so random text that reaches a shell finds no program to run.
struct ScratchHome {
    TempDir tmp{"qvkeys"};
    char cwd[4096] = "";
    std::string old_home, old_path;
    bool had_path = false;
    bool ready = false;
    ScratchHome() {
        if (!tmp.ok() || !getcwd(cwd, sizeof cwd)) return;
        old_home = getenv("HOME") ? getenv("HOME") : "";
        had_path = getenv("PATH") != nullptr;
        old_path = had_path ? getenv("PATH") : "";
        setenv("HOME", tmp.path().c_str(), 1);
        setenv("PATH", tmp.path().c_str(), 1);
        ready = chdir(tmp.path().c_str()) == 0;
    }
    ~ScratchHome() {
        if (cwd[0] && chdir(cwd) != 0) std::perror("chdir");
        if (old_home.empty()) unsetenv("HOME");
        else setenv("HOME", old_home.c_str(), 1);
        if (had_path) setenv("PATH", old_path.c_str(), 1);
        else unsetenv("PATH");
    }
};

// big: the buffer starts as a file of some thousand lines, read whole (so
// that its line numbers have checkpoints).
void run_keys(int seed, int rounds, bool big = false) {
    ScratchHome home;
    ASSERT_TRUE(home.ready);
    {
        std::mt19937 rng(static_cast<unsigned>(seed));
        TestEditor t;
        t.set_text("first line\n\tsecond {line}\n" + DOT + "third (line)\n\nlast\n");
        if (big) {
            std::string text;
            for (int i = 0; i < 3000; ++i) text += std::string(i % 37, static_cast<char>('a' + i % 26)) + "\n";
            FILE* f = std::fopen("big.txt", "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
            ASSERT_EQ(file_read_into(t.editor().cur_buffer, "big.txt", false), TRUE);
        }
        t.editor().set.popwait = FALSE;
        t.term().hide_typeahead(true);
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < 100; ++i) {
                int k = random_key(rng);
                if (!excluded(k)) add_typed(t.term(), k);
            }
            // an exit command ends the loop early: run on until every key is read
            for (int tries = 0; t.term().keys_left() > 0 && tries < 1000; ++tries) {
                t.run();
                t.editor().set.gflags &= ~0x04;
            }
            ASSERT_EQ(t.term().keys_left(), 0u);
            check_consistent(t.editor());
            if (::testing::Test::HasFatalFailure()) break;
        }
    }
}

class RandomKeys : public ::testing::TestWithParam<int> {};

TEST_P(RandomKeys, NeitherCrashNorHang) { run_keys(GetParam(), 60); }

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKeys, ::testing::Range(1, 41));

// A longer sweep by hand: QV_KEYS_SEEDS=N seeds from QV_KEYS_FIRST (1000),
// QV_KEYS_ROUNDS rounds of 100 keys each (60); with QV_KEYS_BIG set the
// buffer starts as a long file.
TEST(RandomKeysSweep, NeitherCrashNorHang) {
    const char* n = std::getenv("QV_KEYS_SEEDS");
    if (!n || !*n) GTEST_SKIP() << "set QV_KEYS_SEEDS for the sweep";
    const char* f = std::getenv("QV_KEYS_FIRST");
    const char* r = std::getenv("QV_KEYS_ROUNDS");
    int first = f && *f ? std::atoi(f) : 1000;
    int rounds = r && *r ? std::atoi(r) : 60;
    bool big = std::getenv("QV_KEYS_BIG") != nullptr;
    for (int s = first; s < first + std::atoi(n) && !::testing::Test::HasFatalFailure(); ++s) {
        SCOPED_TRACE("seed " + std::to_string(s));
        std::fprintf(stderr, "seed %d\n", s);  // an abort names no seed
        run_keys(s, rounds, big);
    }
}

long env_number(const char* name, long dflt) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : dflt;
}

// The soak (make soak, not make test): ORMLE_SOAK_KEYS seeded random keys
// (1,000,000 unless set; ORMLE_SOAK_SECONDS stops it sooner, ORMLE_SOAK_SEED
// picks the seed), in restricted mode so that shell commands are refused,
// with the records checked after every key: the window tiling, every
// position inside its line, every known line count equal to a walk.
TEST(RandomKeysSoak, EveryKeyKeepsTheRecordsSound) {
    if (!std::getenv("ORMLE_SOAK")) GTEST_SKIP() << "make soak runs it";
    long keys = env_number("ORMLE_SOAK_KEYS", 1000000);
    long seconds = env_number("ORMLE_SOAK_SECONDS", 0);
    long seed = env_number("ORMLE_SOAK_SEED", 1);
    ScratchHome home;
    ASSERT_TRUE(home.ready);
    const std::string start = "first line\n\tsecond {line}\n" + DOT + "third (line)\n\nlast\n";
    auto began = std::chrono::steady_clock::now();
    long typed = 0;
    {
        std::mt19937 rng((unsigned)seed);
        TestEditor t;
        t.set_text(start);
        Editor& e = t.editor();
        e.set.popwait = FALSE;
        e.loop.restricted_mode = true;
        t.term().hide_typeahead(true);
        for (long i = 0; i < keys; ++i) {
            int k = random_key(rng);
            // shell commands are left to restricted mode to refuse
            bool shell = k == (CTLX | '!') || k == (CTLX | '@') || k == (CTLX | '#') ||
                         k == (CTLX | '$') || k == (CTLX | 'C');
            if (excluded(k) && !shell) continue;
            add_typed(t.term(), k);
            for (int tries = 0; t.term().keys_left() > 0 && tries < 1000; ++tries) {
                t.run();
                e.set.gflags &= ~GF_EXIT;
            }
            ++typed;
            std::string what = "seed " + std::to_string(seed) + ", key " + std::to_string(i);
            ASSERT_EQ(t.term().keys_left(), 0u) << what;
            check_tiling(e, what);
            check_positions(e, what);
            check_line_counts(e, what);
            if (HasFailure()) break;
            // text typed for ever makes every check slower: start again now and then
            if (i % 5000 == 4999) {
                if (e.cur_buffer->line_count < 0 || e.cur_buffer->line_count > 2000) t.set_text(start);
            }
            if (i % 100000 == 99999) {
                std::printf("%ld keys\n", i + 1);
                std::fflush(stdout);
            }
            if (seconds > 0 && std::chrono::steady_clock::now() - began > std::chrono::seconds(seconds)) break;
        }
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("soak: %ld keys typed (seed %ld) in %.0f s\n", typed, seed, secs);
}

// ---- named commands with random arguments ------------------------------------------

// Those that leave the editor or start a shell are never run.
bool leaves_or_runs_a_shell(const char* name) {
    // help visits the build tree's help file, which a random save would
    // then rewrite under the other tests' feet
    static const char* const out[] = {
        "exit-ormle", "quick-exit", "suspend-ormle", "i-shell", "shell-command",
        "pipe-command", "filter-buffer", "execute-program", "help",
    };
    for (const char* o : out)
        if (std::strcmp(o, name) == 0) return true;
    return false;
}

std::string random_token(std::mt19937& rng) {
    static const char* const pool[] = {
        "x", "abc", "line", "\"two words\"", "\"\"", "0", "1", "-1", "7", "100", "2000000000",
        "-2000000000", "f.txt", "big.txt", "sub/", "nofile", "main", "*scratch*", "%v", "%w", "$fillcol",
        "$curcol", "$curline", "$cbufname", "$lterm", "$search", "$debug", "$discmd", "$hardtab",
        "&add 1 2", "&cat %v x", "&sin x", "@\"?\"", "^F", "^X^F", "M-x", "FN<", "wrap", "cmode",
        "view", "over", "magic", "exact", "^", "$", "a*", "[a-", "\\(", "~n", "~r~n", "forward-character",
        "next-line", "nop", "1000",
    };
    return pool[rng() % (sizeof pool / sizeof pool[0])];
}

// A command line: sometimes a count, a command, and up to three arguments.
// A huge count comes with the abort key typed ahead (*huge).
std::string random_command_line(std::mt19937& rng, bool* huge) {
    const char* name;
    do name = command_table[rng() % NCOMMANDS].name;
    while (leaves_or_runs_a_shell(name));
    std::string line;
    *huge = false;
    switch (rng() % 8) {
    case 0: line = std::to_string((int)(rng() % 40) - 10) + " "; break;
    case 1: line = (rng() % 2 ? "2000000000 " : "-2000000000 "); *huge = true; break;
    default: break;
    }
    line += name;
    for (int k = (int)(rng() % 4); k > 0; --k) line += " " + random_token(rng);
    return line;
}

// Runs lines random command lines with random keys between them; the
// records are checked after each.
void run_commands(Editor& e, TestEditor& t, std::mt19937& rng, long lines, long seconds, long* done) {
    auto began = std::chrono::steady_clock::now();
    const std::string start = "first line\n\tsecond {line}\n" + DOT + "third (line)\n\nlast\n";
    for (long i = 0; i < lines; ++i) {
        bool huge;
        std::string line = random_command_line(rng, &huge);
        if (huge) {
            t.term().hide_typeahead(false);
            for (int k = 0; k < 3; ++k) t.term().add_key(CTRL | 'G');
        }
        auto line_began = std::chrono::steady_clock::now();
        run_command_line(line.c_str());
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - line_began).count();
        if (took > 1.0) std::fprintf(stderr, "slow (%.1f s): %s\n", took, line.c_str());
        t.term().hide_typeahead(true);
        for (int k = (int)(rng() % 6); k > 0; --k) {
            int key = random_key(rng);
            // the help key visits the build tree's help file too
            if (!excluded(key) && key != (META | '?')) add_typed(t.term(), key);
        }
        for (int tries = 0; t.term().keys_left() > 0 && tries < 1000; ++tries) {
            t.run();
            e.set.gflags &= ~GF_EXIT;
        }
        e.loop.quit_requested = false;
        std::string what = "line " + std::to_string(i) + ": " + line;
        ASSERT_EQ(t.term().keys_left(), 0u) << what;
        check_tiling(e, what);
        check_positions(e, what);
        check_line_counts(e, what);
        if (::testing::Test::HasFailure()) break;
        ++*done;
        // a huge count leaves much text behind, and every check walks it
        long bytes = 0, count = 0;
        for (TextLine* lp = e.cur_buffer->header->succ(); lp != e.cur_buffer->header; lp = lp->succ())
            bytes += lp->used_len + 1, ++count;
        if (bytes > (1 << 20) || count > 2000) t.set_text(start);
        if (seconds > 0 && std::chrono::steady_clock::now() - began > std::chrono::seconds(seconds)) break;
    }
}

void command_soak(long seed, long lines, long seconds) {
    ScratchHome home;
    ASSERT_TRUE(home.ready);
    FILE* f = std::fopen("f.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("some text\r\nin a file\r\n", f);
    std::fclose(f);
    auto began = std::chrono::steady_clock::now();
    long done = 0;
    {
        std::mt19937 rng((unsigned)seed);
        TestEditor t;
        t.set_text("first line\n\tsecond {line}\n" + DOT + "third (line)\n\nlast\n");
        Editor& e = t.editor();
        e.set.popwait = FALSE;
        // the file commands run too, in the scratch home (whose PATH finds
        // no program, should a shell be reached)
        t.term().hide_typeahead(true);
        run_commands(e, t, rng, lines, seconds, &done);
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("commands: %ld lines run (seed %ld) in %.0f s\n", done, seed, secs);
}

class RandomCommands : public ::testing::TestWithParam<int> {};

TEST_P(RandomCommands, NeitherCrashNorHang) { command_soak(GetParam(), 400, 0); }

INSTANTIATE_TEST_SUITE_P(Seeds, RandomCommands, ::testing::Range(1, 6));

// The long run (make soak-commands, not make test): ORMLE_SOAK_COMMANDS
// set, ORMLE_SOAK_SECONDS long (600 unless set), from ORMLE_SOAK_SEED.
TEST(RandomCommandsSoak, EveryLineKeepsTheRecordsSound) {
    if (!std::getenv("ORMLE_SOAK_COMMANDS")) GTEST_SKIP() << "make soak-commands runs it";
    command_soak(env_number("ORMLE_SOAK_SEED", 1), LONG_MAX, env_number("ORMLE_SOAK_SECONDS", 600));
}

}  // namespace
