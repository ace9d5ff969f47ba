// Writing the current buffer to a file.
//
// A file that exists is replaced safely: the text goes to a temporary file
// beside it, which is synced and renamed over it. When a rename would lose
// what the file is (more hard links, an owner or group the new file cannot
// be given, a folder the user may not write), the file is rewritten in
// place instead, after a complete copy of the text has been written and
// synced; the copy goes once the file holds the text. Only regular files
// are written: a FIFO, a device or a socket is refused without opening it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/editor.h"
#include "display/keyread.h"
#include "core/report.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "files/diskstate.h"
#include "files/sysio.h"
#include "terminal/terminal.h"

void choose_line_terminator(const Buffer* bp) {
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

namespace {

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string base_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// How a save goes.
enum class Way {
    create,    // a new file, made exclusively; removed again if the write fails
    truncate,  // $ssave off: the file is rewritten as it stands
    append,
    rename,    // through a temporary file renamed over the target
    in_place,  // a complete copy first, then the target is rewritten
};

struct Save {
    std::string shown;    // the name as the user gave it, for messages
    std::string target;   // the file written (a symbolic link resolved)
    std::string temp;     // the temporary file or copy, "" none
    struct stat st{};     // the target as it was, when it exists
    Way way = Way::create;
    long lines = 0;
};

// "<what> NAME<after>: <reason>" on the message line; false.
bool fail(const Save& sv, const char* what, const char* after, int err) {
    msg_write("%%%s %s%s: %s", what, sv.shown.c_str(), after, std::strerror(err));
    return false;
}

// Creates an exclusive temporary file ".NAME.ormle-XXXXXX" in folder; the
// descriptor, or -1 with errno set.
int make_temporary(const std::string& folder, const std::string& base, std::string& name) {
    name = folder + "." + base + ".ormle-XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) name.clear();
    return fd;
}

// Whether a new file renamed over the target would still be what the target
// is: one link, the same owner and group. fd is the new file, already given
// the owner, group and mode it can get.
bool rename_keeps_identity(const Save& sv, int fd) {
    if (sv.st.st_nlink > 1) return false;
    struct stat now;
    if (fstat(fd, &now) != 0) return false;
    return now.st_uid == sv.st.st_uid && now.st_gid == sv.st.st_gid;
}

// Gives the temporary file the target's owner, group and permissions, as far
// as this user can.
void copy_attributes(int fd, const struct stat& st) {
    // owner first: changing it clears set-id bits, which fchmod restores
    if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, (uid_t)-1, st.st_gid) != 0) {
        // another owner is out of reach for a plain user: the save goes in place
    }
    if (fchmod(fd, st.st_mode & 07777) != 0) {
        // keeps 0600: never wider than the target
    }
}

// The kernel's rule for symbolic links in a shared folder (sticky and
// writable by all, as /tmp): such a link is followed only for its owner or
// the folder's owner, so that nobody can point another user's save at a
// file of their choosing. Resolving the link by hand and renaming in the
// folder it names would go around that check: each link on the way from
// path is looked at here. False, with the link in *bad, when one may not
// be followed.
bool links_may_be_followed(const std::string& path, std::string* bad) {
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat lst, dst;
        if (lstat(at.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return true;
        std::string folder = folder_of(at);
        if (stat(folder.empty() ? "." : folder.c_str(), &dst) != 0) return true;
        if ((dst.st_mode & S_ISVTX) && (dst.st_mode & S_IWOTH) && lst.st_uid != geteuid() &&
            lst.st_uid != dst.st_uid) {
            *bad = at;
            return false;
        }
        char to[PATH_MAX];
        ssize_t n = readlink(at.c_str(), to, sizeof to - 1);
        if (n < 0) return true;
        to[n] = 0;
        at = to[0] == '/' ? std::string(to) : folder + to;
    }
    return true;
}

// Picks the way of saving and opens what is written first: the descriptor,
// or -1 after the message.
int open_save(Save& sv, const char* mode) {
    struct stat lst;
    bool exists = false;
    if (lstat(sv.target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        std::string bad;
        if (!links_may_be_followed(sv.target, &bad)) {
            msg_write("%%Cannot write %s: %s is another user's link in a shared folder",
                      sv.shown.c_str(), base_of(bad).c_str());
            return -1;
        }
        // a symbolic link is saved through: the file it names is replaced
        // and the link stays a link
        if (char* real = realpath(sv.target.c_str(), nullptr)) {
            sv.target = real;
            std::free(real);
        }
    }
    if (stat(sv.target.c_str(), &sv.st) == 0) {
        exists = true;
        if (S_ISDIR(sv.st.st_mode)) {
            msg_write("%%Cannot write %s: it is a directory", sv.shown.c_str());
            return -1;
        }
        if (!S_ISREG(sv.st.st_mode)) {
            msg_write("%%Cannot write %s: it is not a regular file", sv.shown.c_str());
            return -1;
        }
    }
    int fd;
    if (mode[0] == 'a') {
        sv.way = Way::append;
        fd = open(sv.target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    } else if (!exists) {
        sv.way = Way::create;
        fd = open(sv.target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } else if (!ed->set.ssave) {
        sv.way = Way::truncate;
        fd = open(sv.target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    } else {
        fd = make_temporary(folder_of(sv.target), base_of(sv.target), sv.temp);
        if (fd >= 0) {
            copy_attributes(fd, sv.st);
            sv.way = rename_keeps_identity(sv, fd) ? Way::rename : Way::in_place;
        } else if (access(sv.target.c_str(), W_OK) == 0) {
            // the folder is closed to us while the file is not: the copy
            // goes to the temporary folder and the file is rewritten
            const char* tmpdir = std::getenv("TMPDIR");
            std::string dir = tmpdir && *tmpdir ? tmpdir : "/tmp";
            if (dir.back() != '/') dir += '/';
            fd = make_temporary(dir, base_of(sv.target), sv.temp);
            if (fd >= 0) {
                if (fchmod(fd, 0600) != 0) {
                    // mkostemp made it 0600 already
                }
                sv.way = Way::in_place;
            }
        }
        // else errno says why the file cannot be written (EACCES, EROFS)
    }
    if (fd < 0) {
        fail(sv, "Cannot open", " for writing", errno);
        return -1;
    }
    // opened without blocking (the checks above can race a FIFO put in
    // place); writes block as usual
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0 && (fl & O_NONBLOCK)) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        fsys_close(fd);
        msg_write("%%Cannot write %s: it is not a regular file", sv.shown.c_str());
        return -1;
    }
    return fd;
}

// The buffer's lines into the open stream of the file layer.
bool write_lines(Buffer* bp, Save& sv) {
    sv.lines = 0;
    fio_buffer_writes();
    // the bytes are hashed as they go to the system, a block at a time
    StreamHash hash;
    ed->files.write_hash = &hash;
    bool ok = true;
    for (TextLine* lp = bp->header->succ(); lp != bp->header; lp = lp->succ()) {
        if (fio_put_line(lp->text(), lp->used_len) != FIO_OK) {
            ok = false;
            break;
        }
        ++sv.lines;
    }
    if (ok) ok = fio_flush() == FIO_OK;
    ed->files.write_hash = nullptr;
    ed->files.written_hash = hash.value();
    return ok;
}

// Writes the whole buffer to fd (which is then closed). With sync the file
// is also cut to what was written (a file rewritten in place may have been
// longer) and synced: true when every byte is on the disk. *written gets
// the bytes the system took.
bool write_whole(Buffer* bp, Save& sv, int fd, bool sync, long long* written) {
    *written = 0;
    // each file written starts the cipher afresh (the key is known by now)
    if (reset_file_cipher() != TRUE) {
        fsys_close(fd);
        return false;
    }
    if (fio_open_stream(fd) != FIO_OK) {
        int e = errno;
        fsys_close(fd);
        return fail(sv, "Cannot open", " for writing", e);
    }
    bool ok = write_lines(bp, sv);
    int e = ok ? 0 : fio_error();
    *written = fio_stream_bytes();
    if (ok && sync && fsys_ftruncate(fio_stream_fd(), *written) != 0) {
        ok = false;
        e = errno;
    }
    if (ok && sync && fsys_fsync(fio_stream_fd()) != 0) {
        ok = false;
        e = errno;
    }
    int c = fio_close_stream();
    if (ok && c != 0) {
        ok = false;
        e = c;
    }
    if (!ok) return fail(sv, "Write I/O error on", "", e ? e : EIO);
    return true;
}

bool save_by_rename(Buffer* bp, Save& sv, int fd) {
    long long n = 0;
    if (!write_whole(bp, sv, fd, true, &n)) {
        // the target is untouched; the partial temporary file is of no use
        unlink(sv.temp.c_str());
        return false;
    }
    if (fsys_rename(sv.temp.c_str(), sv.target.c_str()) != 0) {
        int e = errno;
        unlink(sv.temp.c_str());
        return fail(sv, "Cannot replace", "", e);
    }
    // the new name is durable only once the folder is on the disk too; the
    // file is in place by now whatever this says, so it is not a failure
    // of the save
    std::string folder = folder_of(sv.target);
    int dfd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        if (fsync(dfd) != 0) {
            // a file system that cannot sync a folder has nothing to sync
        }
        close(dfd);
    }
    return true;
}

bool save_in_place(Buffer* bp, Save& sv, int fd) {
    long long n = 0;
    if (!write_whole(bp, sv, fd, true, &n)) {
        unlink(sv.temp.c_str());
        return false;
    }
    int tfd = open(sv.target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (tfd < 0) {
        int e = errno;
        unlink(sv.temp.c_str());
        return fail(sv, "Cannot open", " for writing", e);
    }
    int fl = fcntl(tfd, F_GETFL);
    if (fl >= 0) fcntl(tfd, F_SETFL, fl & ~O_NONBLOCK);
    if (!write_whole(bp, sv, tfd, true, &n)) {
        if (n == 0) {
            // nothing reached the file: it keeps its old bytes
            unlink(sv.temp.c_str());
            return false;
        }
        // the file may be part old, part new: the copy holds the whole text
        std::string m = ed->disp.last_message;
        msg_write("%s; the text is in %s", m.c_str(), sv.temp.c_str());
        return false;
    }
    unlink(sv.temp.c_str());
    return true;
}

bool save_direct(Buffer* bp, Save& sv, int fd) {
    long long n = 0;
    bool ok = write_whole(bp, sv, fd, sv.way == Way::create, &n);
    // a new file that could not be written whole is not left behind
    if (!ok && sv.way == Way::create) unlink(sv.target.c_str());
    return ok;
}

}  // namespace

int file_write(const char* fname, const char* mode) {
    run_hook(HOOK_WRITE, FALSE, 1);
    Buffer* bp = ed->cur_buffer;
    Save sv;
    sv.shown = fname;
    sv.target = fname;

    int s = reset_file_cipher();
    if (s != TRUE) return s;
    // a file changed by someone else since it was read is not overwritten
    // without a question
    if (mode[0] == 'w' && std::strcmp(fname, bp->file_name) == 0) {
        s = confirm_unchanged_on_disk(bp);
        if (s != TRUE) return s;
    }
    choose_line_terminator(bp);

    if (ed->term) ed->term->kbd_close();
    int fd = open_save(sv, mode);
    bool ok = false;
    if (fd >= 0) {
        msg_write("%s", "[Writing...]");
        switch (sv.way) {
        case Way::rename: ok = save_by_rename(bp, sv, fd); break;
        case Way::in_place: ok = save_in_place(bp, sv, fd); break;
        default: ok = save_direct(bp, sv, fd); break;
        }
    }
    if (ed->term) ed->term->kbd_open();
    if (!ok) return FALSE;

    // what the buffer's own file now is (write-file notes it once the
    // buffer is bound to the new name)
    if (mode[0] == 'w' && std::strcmp(fname, bp->file_name) == 0) {
        remember_disk_state(bp, sv.target.c_str());
        journal_saved(bp, sv.target.c_str(), ed->files.written_hash);
    }
    msg_write("[Wrote %D line%s]", sv.lines, sv.lines > 1 ? "s" : "");
    return TRUE;
}
