// Writing the current buffer to a file, safely through a temporary file
// when the target exists.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/editor.h"
#include "core/loop.h"
#include "display/message.h"
#include "files/fileio.h"
#include "terminal/terminal.h"

// The macro language's generator (minimal standard, modulus 2^31 - 1) on
// its state $seed.
static int32_t next_random() {
    int32_t s = ed->set.seed;
    if (s <= 0) s = 1;
    int32_t hi = s / 127773, lo = s % 127773;
    s = 16807 * lo - 2836 * hi;
    if (s < 1) s += 2147483647;
    ed->set.seed = s;
    return s;
}

// The terminator written after each line: $lterm, else the line ending of
// the file the buffer was read from.
static void choose_terminator(const Buffer* bp) {
    char* out = ed->files.write_term;
    if (ed->set.lterm[0]) {
        std::snprintf(out, sizeof ed->files.write_term, "%s", ed->set.lterm);
        return;
    }
    switch (buffer_line_end(bp)) {
    case LINE_END_CRLF: std::strcpy(out, "\r\n"); break;
    case LINE_END_CR: std::strcpy(out, "\r"); break;
    default: std::strcpy(out, "\n"); break;
    }
}

// Creates the temporary file beside target, exclusively, with the target's
// owner, group and permissions. Returns the descriptor or -1.
static int open_temporary(const std::string& target, const struct stat& st, std::string& tmp) {
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    char first = slash == std::string::npos ? target[0] : target[slash + 1];
    for (int tries = 0; tries < 100; ++tries) {
        tmp = dir;
        tmp += first;
        tmp += std::to_string(next_random() % 65536);
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // owner first: changing it clears set-id bits, which fchmod restores
            if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, (uid_t)-1, st.st_gid) != 0) {
                // another owner is out of reach for a plain user; the file stays ours
            }
            if (fchmod(fd, st.st_mode & 07777) != 0) {
                // keeps 0600: never wider than the target
            }
            return fd;
        }
        if (errno != EEXIST) break;
    }
    tmp.clear();
    return -1;
}

int file_write(const char* fname, const char* mode) {
    run_hook(HOOK_WRITE, FALSE, 1);
    Buffer* bp = ed->cur_buffer;
    std::string name = fname;

    // Safe save replaces an existing regular file; a device, a pipe or a
    // new file is written in place.
    struct stat st;
    bool safe = ed->set.ssave && mode[0] == 'w' && stat(name.c_str(), &st) == 0 &&
                S_ISREG(st.st_mode);

    int s = reset_file_cipher();
    if (s != TRUE) return s;
    choose_terminator(bp);

    if (ed->term) ed->term->kbd_close();
    auto fail = [&]() {
        if (ed->term) ed->term->kbd_open();
        return FALSE;
    };

    std::string target = name, tmp;
    if (safe) {
        // A symbolic link is saved through: the file it names is replaced
        // and the link stays a link.
        struct stat lst;
        if (lstat(name.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
            char* real = realpath(name.c_str(), nullptr);
            if (real) {
                target = real;
                std::free(real);
            }
        }
        int fd = open_temporary(target, st, tmp);
        std::FILE* f = fd >= 0 ? fdopen(fd, ed->set.lterm[0] ? "wb" : "w") : nullptr;
        if (!f) {
            if (fd >= 0) {
                close(fd);
                unlink(tmp.c_str());
            }
            msg_write("%s", "Cannot open file for writing");
            return fail();
        }
        if (ed->files.stream) fio_close();
        ed->files.stream = f;
    } else if (fio_open_write(name.c_str(), mode) != FIO_OK) {
        return fail();
    }

    msg_write("%s", "[Writing...]");
    long count = 0;
    bool ok = true;
    fio_buffer_writes();
    for (TextLine* lp = bp->header->succ; lp != bp->header; lp = lp->succ) {
        if (fio_put_line(lp->text(), lp->used_len) != FIO_OK) {
            ok = false;
            break;
        }
        ++count;
    }
    if (ok && fio_flush() != FIO_OK) ok = false;
    if (ok && safe) {
        // on the disk before it replaces the target
        if (std::fflush(ed->files.stream) != 0 || fsync(fileno(ed->files.stream)) != 0) {
            msg_write("%s", "Write I/O error");
            ok = false;
        }
    }
    if (fio_close() != FIO_OK) ok = false;
    if (!ok) {
        // the target is untouched; the partial temporary file is of no use
        if (safe) unlink(tmp.c_str());
        return fail();
    }

    std::string m = "[Wrote " + std::to_string(count) + " line" + (count > 1 ? "s" : "");
    int result = TRUE;
    if (safe && rename(tmp.c_str(), target.c_str()) != 0) {
        m += ", saved as " + tmp;
        result = FALSE;
    }
    m += "]";
    msg_write("%s", m.c_str());
    if (ed->term) ed->term->kbd_open();
    return result;
}
