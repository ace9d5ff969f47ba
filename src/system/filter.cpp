// The buffer text going out to a command and coming back.
#include "system/filter.h"
#include "files/journal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/editor.h"
#include "core/report.h"
#include "display/redisplay.h"
#include "system/lines_in.h"
#include "text/charindex.h"
#include "text/linenum.h"
#include "text/linepool.h"
#include "text/mem.h"
#include "text/undo.h"

namespace {

// The text of a buffer as a stream of bytes, a line feed after each line,
// handed out piece by piece.
class TextSource {
public:
    explicit TextSource(const Buffer* bp) : bp_(bp), lp_(bp->header->succ()) {}
    bool done() const { return lp_ == bp_->header; }
    // Fills up to cap bytes of out; the count.
    size_t fill(char* out, size_t cap) {
        size_t n = 0;
        while (n < cap && !done()) {
            size_t len = (size_t)lp_->used_len;
            if (off_ < len) {
                size_t k = len - off_ < cap - n ? len - off_ : cap - n;
                std::memcpy(out + n, lp_->text() + off_, k);
                n += k;
                off_ += k;
                continue;
            }
            out[n++] = '\n';
            lp_ = lp_->succ();
            off_ = 0;
        }
        return n;
    }

private:
    const Buffer* bp_;
    const TextLine* lp_;
    size_t off_ = 0;
};

constexpr size_t PIECE = 64 * 1024;
// More than a pipe holds: what a finished shell can have left in it.
constexpr size_t AFTER_END = 4 * 1024 * 1024;

bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= (size_t)w;
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else {
            if (w == 0) errno = EIO;
            return false;
        }
    }
    return true;
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// SIGINT and SIGQUIT belong to the child while it runs (the interrupt key
// of the cooked terminal stops it, not the editor), and a filter that
// stops reading early must not end the editor with SIGPIPE.
class ChildSignals {
public:
    ChildSignals() {
        struct sigaction ign;
        std::memset(&ign, 0, sizeof ign);
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        sigaction(SIGINT, &ign, &old_int_);
        sigaction(SIGQUIT, &ign, &old_quit_);
        sigaction(SIGPIPE, &ign, &old_pipe_);
        sigset_t chld;
        sigemptyset(&chld);
        sigaddset(&chld, SIGCHLD);
        sigprocmask(SIG_BLOCK, &chld, &old_mask_);
    }
    ~ChildSignals() {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGQUIT, &old_quit_, nullptr);
        sigaction(SIGPIPE, &old_pipe_, nullptr);
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }
    ChildSignals(const ChildSignals&) = delete;
    ChildSignals& operator=(const ChildSignals&) = delete;
    // In the child: the dispositions the editor had before.
    void restore_in_child() const {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGQUIT, &old_quit_, nullptr);
        struct sigaction dfl;
        std::memset(&dfl, 0, sizeof dfl);
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(SIGPIPE, &dfl, nullptr);
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }

private:
    struct sigaction old_int_, old_quit_, old_pipe_;
    sigset_t old_mask_;
};

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Starts the command on the two pipes, keeping their ends to its standard
// input (*wr) and from its standard output (*rd), both non-blocking; -1,
// with a message, when it cannot start.
pid_t start_filter(const std::string& command, const ChildSignals& signals, const int to_child[2],
                   const int from_child[2], int* wr, int* rd) {
    pid_t pid = fork();
    if (pid == 0) {
        signals.restore_in_child();
        // the descriptors moved onto 0 and 1 lose close-on-exec
        if (dup2(to_child[0], 0) < 0 || dup2(from_child[1], 1) < 0) _exit(127);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    *wr = to_child[1];
    *rd = from_child[0];
    close(to_child[0]);
    close(from_child[1]);
    if (pid < 0) {
        msg_write("%%Cannot start the command: %s", std::strerror(errno));
        close(*wr);
        close(*rd);
        return -1;
    }
    set_nonblocking(*wr);
    set_nonblocking(*rd);
    return pid;
}

// Writes the buffer's text to the command and feeds what it answers to
// out until its output ends (or, once it has ended, what it left is read).
// Writes and reads go on side by side: a filter may answer before it has
// read everything, and either pipe can fill. False when the output could
// not be read or kept.
bool exchange(const Buffer* bp, pid_t pid, int& wr, int& rd, LineCollector& out, int* status,
              bool* reaped) {
    TextSource src(bp);
    std::string piece(PIECE, '\0'), got(PIECE, '\0');
    size_t pos = 0, len = 0;
    if (src.done()) close_fd(wr);
    size_t after_end = 0;   // bytes read since the shell ended
    while (rd >= 0) {
        struct pollfd p[2] = {{rd, POLLIN, 0}, {wr, POLLOUT, 0}};
        int np = wr >= 0 ? 2 : 1;
        // Once the shell has ended, what it left in the pipe is read and
        // no more: a command it left running in the background may hold
        // the pipe open for ever, as it would not keep a file from being
        // read.
        int n = poll(p, (nfds_t)np, *reaped ? 0 : 100);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!*reaped && waitpid(pid, status, WNOHANG) == pid) {
            *reaped = true;
            after_end = 0;
            close_fd(wr);
        }
        if (n == 0) {
            if (*reaped) break;
            continue;
        }
        if (*reaped && after_end > AFTER_END) break;
        if (wr >= 0 && (p[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            if (pos == len) {
                len = src.fill(piece.data(), PIECE);
                pos = 0;
            }
            ssize_t w = write(wr, piece.data() + pos, len - pos);
            if (w > 0) pos += (size_t)w;
            // a filter that stops reading has all it wants
            else if (w < 0 && errno != EINTR && errno != EAGAIN) close_fd(wr);
            if (wr >= 0 && pos == len && src.done()) close_fd(wr);
        }
        if (p[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            ssize_t r = read(rd, got.data(), PIECE);
            if (r > 0) {
                after_end += (size_t)r;
                if (!out.feed(reinterpret_cast<const unsigned char*>(got.data()), (size_t)r)) return false;
            } else if (r == 0) {
                close_fd(rd);
            } else if (errno != EINTR && errno != EAGAIN) {
                msg_write("%%Cannot read the command's output: %s", std::strerror(errno));
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool write_buffer_text(const Buffer* bp, int fd) {
    TextSource src(bp);
    std::string piece(PIECE, '\0');
    while (!src.done()) {
        size_t n = src.fill(piece.data(), PIECE);
        if (!write_all(fd, piece.data(), n)) return false;
    }
    return true;
}

int pipe_text_through(const Buffer* bp, const std::string& command, LineCollector& out,
                      bool* exited_ok) {
    *exited_ok = false;
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0) {
        msg_write("%%Cannot start the command: %s", std::strerror(errno));
        return FALSE;
    }
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        msg_write("%%Cannot start the command: %s", std::strerror(errno));
        close(to_child[0]);
        close(to_child[1]);
        return FALSE;
    }
    ChildSignals signals;
    int wr, rd;
    pid_t pid = start_filter(command, signals, to_child, from_child, &wr, &rd);
    if (pid < 0) return FALSE;

    int status = 0;
    bool reaped = false;
    bool read_ok = exchange(bp, pid, wr, rd, out, &status, &reaped);
    close_fd(wr);
    close_fd(rd);   // after a failure: the command sees a closed pipe and ends
    while (!reaped && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (read_ok) read_ok = out.finish();
    *exited_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return read_ok ? TRUE : FALSE;
}

void replace_buffer_text(Buffer* bp, LineCollector& lines) {
    TextLine* hp = bp->header;
    bool rec = undo_recording() && bp == ed->cur_buffer;
    int32_t before = bp->undo_count;
    int32_t pushes = 0;

    // Undo takes the new text out (its insertion record), makes as many
    // empty lines as there were (one record of line breaks) and puts each
    // old line's bytes back (one record each): pushed in the reverse order.
    long old_count = 0;
    for (TextLine* lp = hp->succ(); lp != hp; lp = lp->succ()) {
        ++old_count;
        if (rec && lp->used_len > 0) {
            undo_push_at(UNDO_DSTR, lp->used_len, lp->text(), (int32_t)(old_count <= INT32_MAX ? old_count : INT32_MAX), 0);
            ++pushes;
        }
    }
    if (rec && old_count > 0) {
        const unsigned char br = '\r';
        undo_push_at(UNDO_DELC, old_count, &br, 1, 0);
        ++pushes;
    }
    if (rec && lines.chars() > 0) {
        undo_push_at(UNDO_ISTR, (long)(lines.chars() <= INT32_MAX ? lines.chars() : -1), nullptr, 1, 0);
        ++pushes;
    }
    // a record that could not be stored has taken the history with it;
    // what was pushed after it would replay on the wrong text
    if (rec && (old_count > INT32_MAX || bp->undo_count != before + pushes)) undo_free_all(bp);

    // Nothing may point into the old lines once they go.
    TextLine* first = lines.first() ? lines.first() : hp;
    for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next)
        for (Window* wp = sp->first_window; wp; wp = wp->win_next) {
            if (wp->buffer != bp) continue;
            wp->top_line = first;
            wp->start_at(first);
            wp->win_flags |= W_FULL | W_MODELINE;
        }
    bp->saved.start_at(first);

    char_index_note_change();  // the lines are replaced by hand
    journal_ring_replacing(bp, lines.first());
    linepool_free_chain(hp->succ(), hp);
    if (lines.first()) {
        hp->set_succ(lines.first());
        lines.first()->set_pred(hp);
        hp->set_pred(lines.last());
        lines.last()->set_succ(hp);
    } else {
        hp->set_succ(hp);
        hp->set_pred(hp);
    }
    long count = lines.count();
    lines.release();
    lnum_forget(bp);
    bp->line_count = count <= INT32_MAX ? (int32_t)count : -1;
    bp->buf_flags |= B_CHANGED;
    mark_all_modelines();
}
