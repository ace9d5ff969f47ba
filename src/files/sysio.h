// The system calls that write files, in one place so that a test can make
// any one of them fail: the k-th call (counting writes, syncs, size
// changes, closes and renames together) fails with a chosen error.
#pragma once

#include <sys/types.h>

#include <cstddef>

struct FaultPlan {
    long fail_at = 0;   // the call that fails, counting from 1; 0 for none
    int error = 0;      // the errno it fails with
    long calls = 0;     // calls made so far
};

ssize_t fsys_write(int fd, const void* buf, size_t n);   // the whole of buf, or -1
int fsys_fsync(int fd);
int fsys_ftruncate(int fd, long long size);
int fsys_close(int fd);
int fsys_rename(const char* from, const char* to);
