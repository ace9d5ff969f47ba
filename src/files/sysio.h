// The system calls that write files, in one place so that a test can make
// any one of them fail: the k-th call (counting writes, syncs, size
// changes, closes and renames together) fails with a chosen error.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "core/state/files_state.h"

ssize_t fsys_write(int fd, const void* buf, size_t n);   // the whole of buf, or -1
int fsys_fsync(int fd);
int fsys_ftruncate(int fd, long long size);
int fsys_close(int fd);
int fsys_rename(const char* from, const char* to);
