// The switches that only print (-h, --help, --version) run without a
// terminal, and `install` puts the binary, help file and manual page under
// DESTDIR and the prefix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The status of -1 survives only when run() could not make its pipes. An exit status is never
// negative, so no test takes it for a result.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Reads until end of file, which a pipe reports only once every copy of its write end is closed. A
// read error ends the loop in the same way.
std::string slurp(int fd) {
    std::string s;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        s.append(buf, (size_t)n);
    }
    return s;
}

// The binary with no terminal anywhere: standard input from /dev/null,
// standard output to a pipe (or to out_path), no TERM, no controlling tty.
Outcome run(const std::vector<std::string>& args, const char* out_path = nullptr) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        // A new session has no controlling terminal, so the program cannot reach the tester's
        // terminal through /dev/tty either.
        setsid();
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        if (out_path) {
            int o = open(out_path, O_WRONLY);
            dup2(o, 1);
        } else {
            dup2(out[1], 1);
        }
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        unsetenv("TERM");
        std::vector<std::string> a = {ORMLE_BINARY};
        a.insert(a.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv() fails. _exit() skips the exit handlers and stdio buffers that
        // the child copied from the test process.
        _exit(127);
    }
    // The parent has to drop its own write ends, or slurp() would wait for ever for the end of
    // file.
    close(out[1]);
    close(err[1]);
    Outcome r;
    // With out_path given nothing is written to this pipe, so r.out stays empty.
    r.out = slurp(out[0]);
    r.err = slurp(err[0]);
    close(out[0]);
    close(err[0]);
    int st = 0;
    // Waiting comes after reading: a child with more output than a pipe holds blocks in write()
    // and would never exit.
    waitpid(pid, &st, 0);
    // A death by signal is reported as a shell does, for example 128 + 11 = 139 for a segmentation
    // fault.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

}  // namespace

TEST(Usage, HelpAndVersionNeedNoTerminal) {
    for (const char* sw : {"-h", "--help", "-H"}) {
        Outcome r = run({sw});
        EXPECT_EQ(r.status, 0) << sw << ": " << r.err;
        EXPECT_EQ(r.err, "") << sw;
        // rfind() with position 0 can match only at the start, so this asks whether the output
        // begins with the text.
        EXPECT_EQ(r.out.rfind("Usage: ormle [switches] [files]\n", 0), 0u) << sw << ": " << r.out;
        for (const char* s : {"@FILE", "+N", "-gN", "-pN", "-sPATTERN", "-v ", "-c ", "-kKEY", "-e ",
                              "-iNAME VALUE", "-r ", "--help", "--version", "M-?", "^X^C"})
            EXPECT_NE(r.out.find(s), std::string::npos) << sw << " lacks " << s;
    }
    Outcome v = run({"--version"});
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(v.err, "");
    EXPECT_EQ(v.out.rfind("Quorvane 4.04 (build ", 0), 0u) << v.out;
    EXPECT_EQ(v.out.substr(v.out.size() - 2), ")\n") << v.out;
    // Longer than the same line with nothing after "build", so the build field is not empty.
    EXPECT_GT(v.out.size(), std::string("Quorvane 4.04 (build )\n").size()) << v.out;

    // among other arguments, and before files, nothing is opened
    Outcome f = run({"-v", "no-such-file", "--version"});
    EXPECT_EQ(f.status, 0);
    // The same bytes as for --version alone, so neither -v nor the file name left a trace in the
    // output.
    EXPECT_EQ(f.out, v.out);
}

TEST(Usage, AValueOfDashIIsNoSwitchAndOtherSwitchesStillNeedATerminal) {
    // "--help" is the value given to %x: the editor starts, and without a
    // terminal it says so and fails
    Outcome r = run({"-i%x", "--help"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
    Outcome u = run({"--unknown-switch"});
    EXPECT_EQ(u.status, 1) << "an unknown switch is ignored as before";
    EXPECT_EQ(u.out, "");
}

TEST(Usage, AnOutputThatCannotBeWrittenFails) {
    // On Linux each write to /dev/full fails as if the disk were full. Systems without the device
    // skip the test.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    Outcome r = run({"--help"}, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write to standard output"), std::string::npos) << r.err;
}

TEST(Usage, InstallHonoursDestdirAndPrefix) {
    namespace fs = std::filesystem;
    // cmake --install wants the build directory, and this takes the one holding the binary to be
    // it.
    std::string build = fs::path(ORMLE_BINARY).parent_path().string();
    char templ[] = "/tmp/ormle-install-XXXXXX";
    // mkdtemp() writes the final name over the X characters, so the template must be a writable
    // array.
    ASSERT_NE(mkdtemp(templ), nullptr);
    std::string dest = templ;
    // DESTDIR is put in front of the prefix: /usr/bin/ormle lands in dest + "/usr/bin/ormle", and
    // the real /usr is left alone.
    std::string cmd = "DESTDIR='" + dest + "' cmake --install '" + build +
                      "' --prefix /usr >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    EXPECT_TRUE(fs::exists(dest + "/usr/bin/ormle"));
    EXPECT_TRUE(fs::exists(dest + "/usr/share/ormle/ormle.hlp"));
    EXPECT_TRUE(fs::exists(dest + "/usr/share/man/man1/ormle.1"));
    std::ifstream man(dest + "/usr/share/man/man1/ormle.1");
    std::stringstream text;
    text << man.rdbuf();
    for (const char* s : {".SH SYNOPSIS", ".SH OPTIONS", ".SH FILES", ".SH ENVIRONMENT",
                          ".SH EXIT STATUS", "M\\-?", "^X^C", "ESCDELAY"})
        EXPECT_NE(text.str().find(s), std::string::npos) << "the manual page lacks " << s;
    fs::remove_all(dest);
}
