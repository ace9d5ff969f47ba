// Lock files of the files being edited.
#include "files/lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/editor.h"
#include "core/keytext.h"
#include "core/report.h"
#include "display/redisplay.h"
#include "text/mem.h"

namespace {

constexpr int LOCK_LINE_MAX = 127;   // characters kept of each line read
constexpr size_t LOCK_READ_MAX = 4096;   // bytes of a lock file looked at
constexpr int LOCK_ATTEMPTS = 5;     // rounds of replacing stale locks

// A line as lock files are read: the first line of text, at most 127
// characters, without trailing blanks and line ends; a NUL ends it.
std::string lock_line(const char* p, size_t n) {
    size_t len = 0;
    while (len < n && len < (size_t)LOCK_LINE_MAX && p[len] != '\n' && p[len] != 0) ++len;
    while (len > 0 && std::strchr(" \t\r\n", p[len - 1])) --len;
    return std::string(p, len);
}

std::string lock_line(const std::string& s) { return lock_line(s.data(), s.size()); }

std::string host_name() {
    char buf[256];
    if (gethostname(buf, sizeof buf) != 0) return "";
    buf[sizeof buf - 1] = 0;
    return buf;
}

// The host written into a lock: HOST, else the machine's name.
std::string lock_host() {
    const char* h = std::getenv("HOST");
    return h ? std::string(h) : host_name();
}

// Whether a lock's host is this one: the written HOST or the machine's name.
bool is_this_host(const std::string& host) {
    if (host == lock_line(host_name())) return true;
    const char* h = std::getenv("HOST");
    return h && host == lock_line(h, std::strlen(h));
}

// What a lock file held when it was read, to see later whether it is still
// the same file with the same contents.
struct LockSeen {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    std::string head;   // the first LOCK_READ_MAX bytes

    bool same(const LockSeen& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && head == o.head;
    }
};

// The lock directory, opened only when it is a directory itself and not a
// link planted in its place: its descriptor, or -1 with errno set.
int open_lock_dir(const std::string& lock_dir) {
    return open(lock_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Closes the lock directory's descriptor when it goes out of scope.
struct DirFd {
    int fd;
    explicit DirFd(int d) : fd(d) {}
    ~DirFd() {
        if (fd >= 0) close(fd);
    }
    DirFd(const DirFd&) = delete;
    DirFd& operator=(const DirFd&) = delete;
};

// Reads the lock file name of the lock directory dir without following a
// link or waiting on a device: 0, or the error number.
int read_lock(int dir, const std::string& name, LockSeen* seen) {
    int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    int err = fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EINVAL : 0;
    if (err) {
        close(fd);
        return err;
    }
    seen->dev = st.st_dev;
    seen->ino = st.st_ino;
    seen->size = st.st_size;
    seen->mtime = st.st_mtim;
    seen->head.assign(LOCK_READ_MAX, 0);
    size_t got = 0;
    while (got < LOCK_READ_MAX) {
        ssize_t r = read(fd, &seen->head[got], LOCK_READ_MAX - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += (size_t)r;
    }
    seen->head.resize(got);
    close(fd);
    return 0;
}

// The lines of a lock: process number, user, host, time.
struct LockOwner {
    long long pid = -1;   // -1 when the first line is no process number
    std::string user, host, time;
};

LockOwner parse_lock(const std::string& head) {
    LockOwner o;
    std::string lines[4];
    size_t pos = 0;
    for (auto& line : lines) {
        if (pos >= head.size()) break;
        size_t nl = head.find('\n', pos);
        size_t end = nl == std::string::npos ? head.size() : nl;
        line = lock_line(head.data() + pos, end - pos);
        pos = nl == std::string::npos ? head.size() : nl + 1;
    }
    // a process number is 1 .. INT_MAX in decimal; anything else is no
    // process this host can have
    const std::string& p = lines[0];
    if (!p.empty() && p.size() <= 10 && p.find_first_not_of("0123456789") == std::string::npos) {
        long long v = std::atoll(p.c_str());
        if (v >= 1 && v <= INT_MAX) o.pid = v;
    }
    o.user = lines[1];
    o.host = lines[2];
    o.time = lines[3];
    return o;
}

// One line of a value written into a lock.
std::string first_line(std::string s) {
    size_t nl = s.find_first_of("\r\n");
    if (nl != std::string::npos) s.resize(nl);
    return s;
}

// The user a lock names: USER, else the password database's name of this
// process's user.
std::string lock_user() {
    const char* user = std::getenv("USER");
    if (user && *user) return user;
    if (const struct passwd* pw = getpwuid(geteuid()))
        if (pw->pw_name && *pw->pw_name) return pw->pw_name;
    return "<unknown>";
}

std::string lock_contents() {
    std::time_t now = std::time(nullptr);
    char tbuf[32] = "";
    if (!ctime_r(&now, tbuf)) tbuf[0] = 0;
    tbuf[24] = 0;
    return std::to_string((unsigned)getpid()) + "\n" + first_line(lock_user()) +
           "\n" + first_line(lock_host()) + "\n" + tbuf + "\n";
}

bool write_all(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t w = write(fd, s.data() + done, s.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += (size_t)w;
    }
    return true;
}

LockResult lock_error(const char* reason, int error) {
    LockResult r;
    r.kind = LOCK_ERROR;
    r.text = std::string("LOCK ERROR -- ") + reason;
    r.error = error;
    return r;
}

// The path in the form the table keeps: the real directory and the name.
std::string table_form(const char* path) {
    LockPlace pl = lock_place(path);
    char* real = realpath(pl.dir.c_str(), nullptr);
    if (!real) return path;
    std::string s = real;
    std::free(real);
    if (s.empty() || s.back() != '/') s += '/';
    return s + pl.name;
}

// Whether the lock file now there is this editor's own.
bool lock_is_ours(const LockSeen& seen) {
    LockOwner o = parse_lock(seen.head);
    return o.pid == (long long)getpid() && is_this_host(o.host);
}

}  // namespace

LockPlace lock_place(const std::string& path) {
    LockPlace pl;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        pl.dir.assign(1, '.');
        pl.name = path;
    } else {
        pl.dir = slash == 0 ? std::string(1, '/') : path.substr(0, slash);
        pl.name = path.substr(slash + 1);
    }
    pl.lock_dir = pl.dir + (pl.dir == "/" ? "" : "/") + "_xlk";
    pl.lock_file = pl.lock_dir + "/" + pl.name;
    return pl;
}

LockResult check_or_create_lock(const char* path) {
    LockPlace pl = lock_place(path);
    bool dir_remade = false;
    LockResult held;
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        struct stat st;
        if (stat(pl.dir.c_str(), &st) != 0) return lock_error("Path not found", errno);
        if (!S_ISDIR(st.st_mode) || pl.name.empty()) return lock_error("Illegal Path", ENOTDIR);

        // another editor making it at the same time is no failure
        if (mkdir(pl.lock_dir.c_str(), 0777) != 0 && errno != EEXIST) {
            int err = errno;
            if (err == ENOENT) return lock_error("No such file or directory", err);
            if (err == EACCES) return lock_error("Permission Denied", err);
            return lock_error("", err);
        }

        // the lock directory is used only as the directory it is: a link
        // planted in its place would put the lock file anywhere
        DirFd dir(open_lock_dir(pl.lock_dir));
        if (dir.fd < 0) {
            int err = errno;
            if (err == ENOENT && !dir_remade) {
                // the directory went away under us (its last lock was removed)
                dir_remade = true;
                continue;
            }
            return lock_error("Can not open lock file", err);
        }

        // one step: made here and now, or already there; a link planted in
        // its place is never followed
        int fd = openat(dir.fd, pl.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
        if (fd >= 0) {
            bool ok = write_all(fd, lock_contents());
            int err = errno;
            if (close(fd) != 0) ok = false;
            if (ok) {
                LockResult r;
                r.kind = LOCK_TAKEN;
                return r;
            }
            unlinkat(dir.fd, pl.name.c_str(), 0);
            return lock_error("Can not open lock file", err);
        }
        int err = errno;
        if (err == ENOENT && !dir_remade) {
            // the directory was removed between opening and creating
            dir_remade = true;
            continue;
        }
        if (err != EEXIST) return lock_error("Can not open lock file", err);

        LockSeen seen;
        if (int rerr = read_lock(dir.fd, pl.name, &seen)) {
            if (rerr == ENOENT) continue;   // removed meanwhile: try again
            return lock_error("Can not read lock file", rerr);
        }
        LockOwner o = parse_lock(seen.head);
        held.kind = LOCK_HELD;
        // another user wrote these: shown, never sent to the terminal
        held.text = shown_text(o.user) + "@" + shown_text(o.host) + " at " + shown_text(o.time);
        if (!is_this_host(o.host) || o.pid < 0) return held;
        if (o.pid == (long long)getpid()) {
            // ours already (the same file under another name)
            LockResult r;
            r.kind = LOCK_TAKEN;
            return r;
        }
        if (kill((pid_t)o.pid, 0) == 0 || errno != ESRCH) return held;
        // Stale: removed only if it is still the same lock, since another
        // editor may have replaced it in the meantime.
        LockSeen again;
        if (read_lock(dir.fd, pl.name, &again) != 0 || !again.same(seen)) continue;
        if (unlinkat(dir.fd, pl.name.c_str(), 0) != 0) return held;
    }
    if (held.kind == LOCK_HELD) return held;
    return lock_error("Can not open lock file", EAGAIN);
}

void report_lock_error(const std::string& text, int error) {
    msg_write("%s - Error # %d", text.c_str(), error);
    update_display(false);
}

std::string remove_lock_file(const char* path, int* error) {
    LockPlace pl = lock_place(path);
    *error = 0;
    // a directory that is gone or is a link now holds nothing of ours
    DirFd dir(open_lock_dir(pl.lock_dir));
    if (dir.fd < 0) return "";
    LockSeen seen;
    // gone, or another editor's since: nothing of ours to remove
    if (read_lock(dir.fd, pl.name, &seen) == 0 && lock_is_ours(seen) &&
        unlinkat(dir.fd, pl.name.c_str(), 0) != 0) {
        *error = errno;
        return "could not remove lock file";
    }
    rmdir(pl.lock_dir.c_str());   // fails while other locks remain: fine
    return "";
}

// Keeps why a lock could not be made, for the note the file reader shows
// with its VIEW fallback; the result is ABORTED.
static int refused(const std::string& why) {
    std::snprintf(ed->files.locks.refused, sizeof ed->files.locks.refused, "%s", why.c_str());
    return ABORTED;
}

int lock_file_for(const char* path) {
    LockState& L = ed->files.locks;
    L.refused[0] = 0;
    std::string key = table_form(path);
    for (int i = 0; i < L.lock_count; ++i)
        if (key == L.lock_table[i]) return TRUE;
    if (L.lock_count >= LOCK_TABLE_SIZE) {
        msg_write("%s", "LOCK ERROR: Lock table full");
        return refused("Lock table full");
    }
    LockResult r = check_or_create_lock(path);
    if (r.kind == LOCK_TAKEN) {
        char* copy = static_cast<char*>(mem_get(key.size() + 1));
        if (!copy) {
            int err;
            remove_lock_file(key.c_str(), &err);
            msg_write("%s", "Cannot lock, out of memory");
            return refused("Cannot lock, out of memory");
        }
        std::memcpy(copy, key.c_str(), key.size() + 1);
        L.lock_table[L.lock_count++] = copy;
        return TRUE;
    }
    if (r.kind == LOCK_ERROR) {
        report_lock_error(r.text, r.error);
        // the text without its "LOCK ERROR -- ", and the system's reason
        std::string why = r.text.compare(0, 14, "LOCK ERROR -- ") == 0 ? r.text.substr(14) : r.text;
        if (why.empty()) why = "Cannot lock";
        return refused(why + ": " + std::strerror(r.error));
    }
    std::string question = "File in use by " + r.text + ", overide?";
    return yes_no(question.c_str()) == TRUE ? TRUE : ABORTED;
}

static int release_locks(bool report) {
    LockState& L = ed->files.locks;
    int result = TRUE;
    while (L.lock_count > 0) {
        char* p = L.lock_table[--L.lock_count];
        L.lock_table[L.lock_count] = nullptr;
        int err;
        std::string failure = remove_lock_file(p, &err);
        if (!failure.empty()) {
            if (report) report_lock_error(failure, err);
            result = FALSE;
        }
        mem_free(p);
    }
    return result;
}

int unlock_all() { return release_locks(true); }

int unlock_all_quietly() { return release_locks(false); }
