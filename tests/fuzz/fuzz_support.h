// What the fuzz targets share: a fresh editor per input on a scripted
// terminal, in restricted mode and under a line budget, and a scratch
// directory that is the process's home, search path and working directory.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/lifecycle.h"
#include "core/editor.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "terminal/script_terminal.h"

struct FuzzEditor {
    ScriptTerminal term{24, 80};
    Editor* e = editor_open(&term);
    FuzzEditor() {
        ed->loop.restricted_mode = true;
        ed->macro.step_budget = 4000;
        ed->macro.arg_limit = 64;
    }
    ~FuzzEditor() {
        EditorScope use(e);
        editor_close();
    }
    FuzzEditor(const FuzzEditor&) = delete;
    FuzzEditor& operator=(const FuzzEditor&) = delete;
};

inline int fuzz_remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

// The scratch folder goes when the process ends.
inline void fuzz_remove_scratch() {
    char here[4096];
    if (getcwd(here, sizeof here) && std::strncmp(here, "/tmp/ormle-fuzz-", 16) == 0 && chdir("/") == 0)
        nftw(here, fuzz_remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

inline void fuzz_prepare_process() {
    static bool done = false;   // the harness's own, not the editor's
    if (done) return;
    done = true;
    signal(SIGTSTP, SIG_IGN);
    char dir[] = "/tmp/ormle-fuzz-XXXXXX";
    if (mkdtemp(dir) && chdir(dir) == 0) {
        setenv("HOME", dir, 1);
        setenv("PATH", dir, 1);
        std::atexit(fuzz_remove_scratch);
    }
}

inline bool fuzz_write_file(const char* name, const std::string& bytes, int mode = 0600) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + off, bytes.size() - off);
        if (w <= 0) break;
        off += (size_t)w;
    }
    fchmod(fd, (mode_t)mode);
    return close(fd) == 0 && off == bytes.size();
}

inline bool fuzz_read_file(const char* name, std::string& out) {
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buf[65536];
    ssize_t r;
    while ((r = read(fd, buf, sizeof buf)) > 0) out.append(buf, (size_t)r);
    close(fd);
    return r == 0;
}
