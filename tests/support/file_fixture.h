// A test fixture with a fresh editor and a scratch folder of real files.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.ok());
        dir = tmp.path();
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string get(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> v;
        for (auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    Buffer* cur() { return t.editor().cur_buffer; }

    TestEditor t;
    TempDir tmp{"ormle_files"};
    std::string dir;
};

// Runs f in a child process as the user nobody; its exit status (0 for
// TRUE), or -1 when the child did not end normally.
template <class F>
inline int as_nobody(F f) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(f() == TRUE ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}


// Makes the folder at and mounts a 64 KiB tmpfs on it, a real file system
// that fills up; false when it cannot be had (not root, no mount here).
// The caller unmounts it (umount_small_fs) before its folder goes.
inline bool mount_small_fs(const std::string& at) {
    if (geteuid() != 0 || mkdir(at.c_str(), 0700) != 0) return false;
    std::string cmd = "mount -t tmpfs -o size=64k tmpfs '" + at + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}
inline bool umount_small_fs(const std::string& at) { return std::system(("umount '" + at + "'").c_str()) == 0; }
