#include "files/emergency_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/editor.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "files/sysio.h"

namespace {

constexpr int MAX_NUMBER = 1000;

// Creates path.save.partial (path.save.partial.N for the first N free)
// exclusively, never through a link: the text is written there first, so
// that a save cut short is never taken for a whole one. The descriptor, or
// -1 with errno.
int create_partial(const std::string& path, std::string* made) {
    for (int n = 0; n <= MAX_NUMBER; ++n) {
        std::string name = path + ".save.partial";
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

// Gives the whole text in partial its name: path.save, or path.save.N for
// the first N free (a name that exists, a planted link included, is never
// replaced). 0, or the errno.
int name_whole(const std::string& partial, const std::string& path, std::string* made) {
    for (int n = 0; n <= MAX_NUMBER; ++n) {
        std::string name = path + ".save";
        if (n > 0) name.append(".").append(std::to_string(n));
        if (renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            *made = name;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// The folder part of path ("." for none), synced so that a new name in it
// lasts.
void sync_folder(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool write_chain(TextLine* lp, TextLine* end) {
    for (; lp && lp != end; lp = lp->succ())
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
    bool ok = write_chain(bp->cut_above, nullptr) && write_chain(bp->header->succ(), bp->header) &&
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

std::vector<std::string> emergency_save_folders() {
    std::vector<std::string> v;
    std::string state = journal_folder();
    if (!state.empty()) v.push_back(state);
    const char* home = std::getenv("HOME");
    if (home && *home) v.push_back(home);
    return v;
}

int emergency_save_buffer(Buffer* bp, std::string* where, std::string* why) {
    if ((bp->modes & CRYPT) && !bp->crypt_key[0]) {
        // its plain text must not reach the disk, and no key can be asked for
        *why = "it is in CRYPT mode and has no key yet";
        return FALSE;
    }
    std::string base = emergency_save_base(bp);
    // beside the file first; where that cannot be (a closed folder, a full
    // disk, every name taken), the state folder, then the home folder
    std::vector<std::string> places = {base};
    for (std::string dir : emergency_save_folders()) {
        if (dir.back() != '/') dir += '/';
        if (dir == journal_folder() + "/") make_state_folder();
        places.push_back(dir + base_name(base));
    }
    int err = 0;
    for (const std::string& place : places) {
        std::string partial;
        int fd = create_partial(place, &partial);
        if (fd < 0) {
            err = errno;
            continue;
        }
        int e = write_text(bp, fd);
        if (!e) e = name_whole(partial, place, where);
        if (e) {
            // nothing half written stays behind: the next place takes it all
            unlink(partial.c_str());
            err = e;
            continue;
        }
        sync_folder(*where);
        return TRUE;
    }
    *why = std::strerror(err ? err : EIO);
    return FALSE;
}
