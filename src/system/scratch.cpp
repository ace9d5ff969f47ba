// Scratch files and redirected command lines.
#include "system/scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/records.h"
#include "core/editor.h"
#include "core/report.h"

// Room left in a file-name field (NFILEN) for "/ormle-fltout-XXXXXX".
constexpr size_t MAX_DIR = NFILEN - 32;

std::string scratch_directory() {
    const char* t = std::getenv("TMPDIR");
    if (t && *t && std::strlen(t) < MAX_DIR) {
        struct stat st;
        // Creating a file in a directory takes both write and search permission.
        if (stat(t, &st) == 0 && S_ISDIR(st.st_mode) && access(t, W_OK | X_OK) == 0) return t;
    }
    return "/tmp";
}

// Returns mkstemp's descriptor, or -1 with errno set; path then still holds the unfilled template,
// which create clears.
static int make_in(const std::string& dir, const char* tag, std::string* path) {
    *path = dir;
    if (path->empty() || path->back() != '/') *path += '/';
    *path += "ormle-";
    *path += tag;
    *path += "-XXXXXX";
    // mkstemp creates the file exclusively (never through a planted link)
    // with mode 0600; a copy keeps the template writable
    std::string tmpl = *path;
    int fd = mkstemp(tmpl.data());
    if (fd >= 0) {
        *path = tmpl;
        // Commands started later do not inherit the descriptor.
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return fd;
}

int ScratchFile::create(const char* tag) {
    remove();
    std::string dir = scratch_directory();
    int fd = make_in(dir, tag, &path_);
    if (fd < 0 && dir != "/tmp") fd = make_in("/tmp", tag, &path_);
    if (fd < 0) {
        // Saved first, since the calls below may change errno.
        int e = errno;
        path_.clear();
        msg_write("%%Cannot create a scratch file in %s: %s", dir.c_str(), std::strerror(e));
        return FALSE;
    }
    fd_ = fd;
    // Listed so that remove_scratch_files can find the file when std::exit skips the destructors
    // of local objects.
    if (ed) ed->sys.scratch_live.push_back(path_);
    return TRUE;
}

void remove_scratch_files() {
    if (!ed) return;
    for (const std::string& p : ed->sys.scratch_live) unlink(p.c_str());
    ed->sys.scratch_live.clear();
}

void ScratchFile::close_fd() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// A close can report a write error that came late, so its result counts. fd_ is reset even on
// failure, so remove does not close the same number again.
bool ScratchFile::finish_writing() {
    if (fd_ < 0) return true;
    int r = ::close(fd_);
    fd_ = -1;
    return r == 0;
}

void ScratchFile::remove() {
    close_fd();
    if (!path_.empty()) {
        unlink(path_.c_str());
        if (ed)
            for (size_t i = 0; i < ed->sys.scratch_live.size(); ++i)
                if (ed->sys.scratch_live[i] == path_) {
                    // A name left in the list would be unlinked again later, when it might belong
                    // to another file.
                    ed->sys.scratch_live.erase(ed->sys.scratch_live.begin() + (long)i);
                    break;
                }
    }
    path_.clear();
}

// Within single quotes only the quote itself is special, so each one closes the word, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. Empty text gives '', still one word.
std::string shell_quote(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    q += '\'';
    return q;
}

std::string grouped_command(const std::string& line, const std::string& in, const std::string& out) {
    // the blank keeps a line that starts with "(" from reading as "(("
    std::string cmd = "( ";
    cmd += line;
    cmd += "\n)";
    // Placed after the parenthesis, a redirection covers the whole group: with "date; ls" both
    // commands write to out, not just ls.
    if (!in.empty()) cmd += " <" + shell_quote(in);
    if (!out.empty()) cmd += " >" + shell_quote(out);
    return cmd;
}
