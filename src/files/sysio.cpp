/*
 * Each wrapper consults one shared counter in the editor's state before its system call; a planned
 * failure skips that call, except in fsys_close.
 */
#include "files/sysio.h"

#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "core/editor.h"

namespace {

// Whether this call is the one planned to fail (errno is then set).
bool planned_failure() {
    if (!ed) return false;
    FaultPlan& p = ed->files.faults;
    ++p.calls;
    // With fail_at 3, calls 1 and 2 go through, the third fails and later ones go through again.
    if (p.fail_at == 0 || p.calls != p.fail_at) return false;
    errno = p.error;
    return true;
}

}  // namespace

ssize_t fsys_write(int fd, const void* buf, size_t n) {
    const char* p = static_cast<const char*>(buf);
    size_t off = 0;
    while (off < n) {
        // Asked on every pass, so a write resumed after a short count or EINTR counts again.
        if (planned_failure()) return -1;
        ssize_t w = write(fd, p + off, n - off);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return -1;
        // A zero count sets no errno, and retrying might never end.
        if (w == 0) {
            errno = EIO;
            return -1;
        }
        off += (size_t)w;
    }
    return (ssize_t)n;
}

int fsys_fsync(int fd) { return planned_failure() ? -1 : fsync(fd); }

int fsys_ftruncate(int fd, long long size) {
    return planned_failure() ? -1 : ftruncate(fd, (off_t)size);
}

int fsys_close(int fd) {
    if (planned_failure()) {
        // The real close may overwrite the planned errno.
        int e = errno;
        close(fd);   // a failed close still frees the descriptor
        errno = e;
        return -1;
    }
    return close(fd);
}

int fsys_rename(const char* from, const char* to) { return planned_failure() ? -1 : rename(from, to); }
