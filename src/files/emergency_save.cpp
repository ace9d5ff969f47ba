#include "files/emergency_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/editor.h"
#include "files/fileio.h"
#include "files/sysio.h"

namespace {

constexpr int MAX_NUMBER = 1000;

// Creates path.save, or path.save.N for the first N free; never opens an
// existing name (a link planted there included). The descriptor, or -1
// with errno from the last try.
int create_save_file(const std::string& path, std::string* made) {
    for (int n = 0; n <= MAX_NUMBER; ++n) {
        std::string name = path + ".save";
        if (n > 0) name.append(".").append(std::to_string(n));
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *made = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

bool write_chain(TextLine* lp, TextLine* end) {
    for (; lp && lp != end; lp = lp->succ)
        if (fio_put_line(lp->text(), lp->used_len) != FIO_OK) return false;
    return true;
}

// The whole text of bp into fd (closed afterwards), enciphered for a CRYPT
// buffer, synced: 0 or the errno.
int write_text(Buffer* bp, int fd) {
    if (fio_open_stream(fd) != FIO_OK) {
        int e = errno ? errno : EIO;
        fsys_close(fd);
        return e;
    }
    choose_line_terminator(bp);
    {
        // the cipher works for the current buffer; bp has its key
        Buffer* was = ed->cur_buffer;
        ed->cur_buffer = bp;
        reset_file_cipher();
        ed->cur_buffer = was;
    }
    bool ok = write_chain(bp->cut_above, nullptr) && write_chain(bp->header->succ, bp->header) &&
              write_chain(bp->cut_below, nullptr) && fio_flush() == FIO_OK;
    int e = ok ? 0 : fio_error();
    if (ok && fsys_fsync(fio_stream_fd()) != 0) e = errno ? errno : EIO;
    ed->files.crypt_active = false;
    int c = fio_close_stream();
    return e ? e : c;
}

std::string base_name(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string emergency_save_base(const Buffer* bp) {
    if (bp->file_name[0]) return bp->file_name;
    std::string name = "ormle.";
    for (const char* p = bp->buf_name; *p; ++p) name += *p == '/' ? '_' : *p;
    return name;
}

int emergency_save_buffer(Buffer* bp, std::string* where, std::string* why) {
    if ((bp->modes & CRYPT) && !bp->crypt_key[0]) {
        // its plain text must not reach the disk, and no key can be asked for
        *why = "it is in CRYPT mode and has no key yet";
        return FALSE;
    }
    std::string base = emergency_save_base(bp);
    int fd = create_save_file(base, where);
    if (fd < 0 && errno != EEXIST) {
        // the folder is closed to us: the home folder takes it
        const char* home = std::getenv("HOME");
        if (home && *home) {
            std::string h = home;
            if (h.back() != '/') h += '/';
            fd = create_save_file(h + base_name(base), where);
        }
    }
    if (fd < 0) {
        *why = std::strerror(errno);
        return FALSE;
    }
    int e = write_text(bp, fd);
    if (e) {
        *why = std::string(std::strerror(e)) + " (" + *where + " is incomplete)";
        return FALSE;
    }
    return TRUE;
}
