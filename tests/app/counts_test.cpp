// Every command run with a huge count, forwards and backwards, with the
// abort key typed ahead: each ends soon, whether it repeats or not. A
// command that repeats by its count and never looks for the abort key
// runs past the time bound here (and the alarm ends a real hang).
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/commands.h"
#include "core/lookup.h"
#include "macro/cmdline.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace {

// Those that leave the editor or start a shell.
const char* const left_out[] = {
    "exit-ormle", "quick-exit", "suspend-ormle", "i-shell", "shell-command",
    "pipe-command", "filter-buffer", "execute-program",
};

// Arguments for the commands whose count repeats what the argument says.
struct Args {
    const char* name;
    const char* args;
};
const Args args_of[] = {
    {"insert-string", "xy"},   {"overwrite-string", "xy"},  {"search-forward", "line"},
    {"search-reverse", "line"}, {"replace-string", "line LINE"}, {"write-message", "hi"},
    {"insert-file", "some.txt"}, {"add-mode", "wrap"},        {"describe-key", "^F"},
};

bool skipped(const char* name) {
    for (const char* s : left_out)
        if (std::strcmp(s, name) == 0) return true;
    return false;
}

const char* args_for(const char* name) {
    for (const Args& a : args_of)
        if (std::strcmp(a.name, name) == 0) return a.args;
    return "";
}

// Runs one command line in a child, which the alarm ends when the run
// outlasts its bound: false then.
bool ends_in_time(const std::string& text, const std::string& line) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        alarm(4);
        {
            TestEditor t;
            t.set_text(text);
            t.editor().set.popwait = 0;
            run_command_line("copy-region");
            t.type("^X(ab^X)");
            for (int k = 0; k < 4; ++k) t.term().add_key(CTRL | 'G');
            run_command_line(line.c_str());
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Typed: a huge count before a plain key, a quoted one and a return.
TEST(HugeCounts, TypedKeysStopAtTheAbortKey) {
    for (const char* keys : {"^U2000000000x", "^U2000000000^QFN<", "^U2000000000^M",
                             "^U2000000000^O", "^U-2000000000x"}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            alarm(4);
            {
                TestEditor t;
                t.keys(std::string(keys) + "^G^G^G");
                t.run();
            }
            _exit(0);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << keys;
    }
}

TEST(HugeCounts, EveryCommandStopsAtTheAbortKey) {
    TempDir tmp("qvcount");
    ASSERT_TRUE(tmp.ok());
    tmp.put("some.txt", "abc\n");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    std::string text;
    for (int i = 0; i < 40; ++i) text += "a line\tof {text} (" + std::to_string(i) + ")\n";
    text = text.substr(0, 200) + MARK + text.substr(200, 200) + DOT + text.substr(400);
    for (int i = 0; i < NCOMMANDS; ++i) {
        const char* name = command_table[i].name;
        if (skipped(name)) continue;
        for (const char* count : {"2000000000", "-2000000000"}) {
            std::string line = std::string(count) + " " + name + " " + args_for(name);
            EXPECT_TRUE(ends_in_time(text, line)) << line;
        }
    }
    ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
