/*
 * Starts a program on a pseudo-terminal and lets a test type to it and look at the screen it
 * draws. Output moves only when pump runs: it reads the master side, keeps the raw bytes and feeds
 * them to libvterm, whose cells the row, colour and cursor queries read. The waits therefore
 * alternate a look at that state with a short pump until a deadline. Setup stops early on failure,
 * so started should be asked first. The destructor ends a program still running and removes a
 * folder the session made.
 */
#include "support/pty.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef HAVE_VTERM
#include <pty.h>
#include <utmp.h>
#include <vterm.h>
#endif

static std::string make_temp_dir(const char* tag) {
    std::string templ = (std::filesystem::temp_directory_path() / tag).string() + "XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    // mkdtemp writes the final name over the X's, so it needs a writable, zero-ended copy.
    if (!mkdtemp(buf.data())) return "";
    return buf.data();
}

std::string compile_terminfo(const std::string& source) {
    std::string dir = make_temp_dir("ormle-terminfo-");
    if (dir.empty()) return "";
    std::string src = dir + "/entry.ti";
    {
        // The block closes the stream, so the source is on disk before tic reads it.
        std::ofstream f(src);
        f << source;
    }
    std::string cmd = "tic -o '" + dir + "' '" + src + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        remove_tree(dir);
        return "";
    }
    return dir;
}

// Errors go to ec and are dropped, so nothing is thrown for them when the destructor calls this.
void remove_tree(const std::string& dir) {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

#ifdef HAVE_VTERM

PtySession::PtySession(const PtyOptions& opt) : rows_(opt.rows), cols_(opt.cols) {
    dir_ = opt.dir;
    if (dir_.empty()) {
        dir_ = make_temp_dir("ormle-pty-");
        own_dir_ = true;
    }
    struct winsize ws = {(unsigned short)rows_, (unsigned short)cols_, 0, 0};
    int slave = -1;
    if (opt.program.empty() || openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) return;
    // Read before the fork, while no program has changed the settings.
    tcgetattr(slave, &initial_);

    // everything the child needs, built before the fork
    std::vector<std::string> argv_s = {opt.program};
    argv_s.insert(argv_s.end(), opt.args.begin(), opt.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        ::close(master_);
        // Makes the slave the child's controlling terminal and its standard input, output and
        // error; without that, typed interrupt keys would raise no signal. The child leaves by
        // _exit so the test program's exit handlers do not run twice. Status 126 means setup
        // failed, 127 that execv did.
        if (login_tty(slave) != 0) _exit(126);
        if (opt.term.empty()) unsetenv("TERM");
        else setenv("TERM", opt.term.c_str(), 1);
        // LINES and COLUMNS would override the terminal's real size in a curses program. The
        // test's own env is applied further down and can set any of these again.
        unsetenv("LINES");
        unsetenv("COLUMNS");
        unsetenv("TERMINFO");
        unsetenv("ESCDELAY");
        // the C locale unless a test asks for another
        for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(v);
        if (opt.utf8) setenv("LC_ALL", "C.UTF-8", 1);
        setenv("HOME", dir_.c_str(), 1);
        unsetenv("XDG_STATE_HOME");   // the state folder is under that home
        for (const auto& [k, v] : opt.env) setenv(k.c_str(), v.c_str(), 1);
        if (chdir(dir_.c_str()) != 0) _exit(126);
        // a program started in a new terminal gets default signal dispositions,
        // whatever the test runner inherited (a background job ignores SIGINT)
        for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
            signal(sig, SIG_DFL);
        // A blocked signal mask survives execv just as ignored signals do, so it is emptied as
        // well.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Must follow the loop above, which would set SIGHUP back to its default.
        if (opt.ignore_hangup) signal(SIGHUP, SIG_IGN);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(slave);
    // The slave is closed in the parent by now; an open copy would keep the master from seeing the
    // end of output.
    if (pid_ < 0) return;
    // Lets pump read until nothing is left, and lets send turn to reading when the terminal's
    // input is full.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, opt.utf8 ? 1 : 0);
    vs_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(vs_, 1);
    vterm_screen_reset(vs_, 1);
}

PtySession::~PtySession() {
    // After wait_exit has collected the program its pid may belong to another process, so it must
    // not be killed again.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        int st;
        waitpid(pid_, &st, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (vt_) vterm_free(vt_);
    if (own_dir_) remove_tree(dir_);
}

long long PtySession::now_ms() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Writes in pieces as the terminal takes them and gives up silently after ten seconds, or on an
// error other than EAGAIN or EINTR.
void PtySession::send(const std::string& bytes) {
    size_t off = 0;
    long long end = now_ms() + 10000;
    while (off < bytes.size() && master_ >= 0 && now_ms() < end) {
        ssize_t w = write(master_, bytes.data() + off, bytes.size() - off);
        if (w > 0) {
            off += (size_t)w;
        } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            pump(10);   // let the program drain its input while we wait
        } else {
            return;
        }
    }
}

// Waits up to timeout_ms for the first output, then takes all that is ready without waiting
// further. A quiet program still gives true.
bool PtySession::pump(int timeout_ms) {
    if (master_ < 0) {
        // With no descriptors poll is just a sleep, which keeps the wait loops from spinning after
        // a hangup.
        poll(nullptr, 0, timeout_ms);
        return false;
    }
    struct pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return true;
    char buf[4096];
    bool any = false;
    for (;;) {
        ssize_t r = read(master_, buf, sizeof buf);
        if (r > 0) {
            raw_.append(buf, (size_t)r);
            vterm_input_write(vt_, buf, (size_t)r);
            any = true;
            continue;
        }
        if (r < 0 && errno == EAGAIN) return true;
        if (r < 0 && errno == EINTR) continue;
        // end of output: the program closed the terminal
        if (!any) poll(nullptr, 0, timeout_ms);
        return false;
    }
}

// Looks before checking the clock, so text already there is found even with a timeout of 0, and
// the last pump still counts. Rows are joined by "\n", so text that wraps matches only with the
// break in it.
bool PtySession::wait_for_text(const std::string& text, int timeout_ms) {
    long long end = now_ms() + timeout_ms;
    for (;;) {
        if (screen().find(text) != std::string::npos) return true;
        if (now_ms() >= end) return false;
        pump(20);
    }
}

bool PtySession::wait_for_row(int r, const std::string& text, int timeout_ms) {
    long long end = now_ms() + timeout_ms;
    for (;;) {
        if (row(r).find(text) != std::string::npos) return true;
        if (now_ms() >= end) return false;
        pump(20);
    }
}

bool PtySession::wait_for_cursor(int r, int c, int timeout_ms) {
    long long end = now_ms() + timeout_ms;
    for (;;) {
        int rr = -1, cc = -1;
        cursor(&rr, &cc);
        if (rr == r && cc == c) return true;
        if (now_ms() >= end) return false;
        pump(10);
    }
}

// Searches everything since the start, escape sequences included, so text from an earlier step
// matches too.
bool PtySession::wait_for_output(const std::string& text, int timeout_ms) {
    long long end = now_ms() + timeout_ms;
    for (;;) {
        if (raw_.find(text) != std::string::npos) return true;
        if (now_ms() >= end) return false;
        pump(20);
    }
}

std::string PtySession::row(int r) {
    if (!vs_ || r < 0 || r >= rows_) return "";
    // Allows four bytes for each cell, the longest UTF-8 form of one code point.
    std::vector<char> buf((size_t)cols_ * 4 + 1);
    VTermRect rect = {r, r + 1, 0, cols_};
    size_t n = vterm_screen_get_text(vs_, buf.data(), buf.size() - 1, rect);
    std::string s(buf.data(), n);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
    return s;
}

std::string PtySession::screen() {
    std::string s;
    for (int r = 0; r < rows_; ++r) s += row(r) + "\n";
    return s;
}

bool PtySession::reverse_at(int r, int c) {
    VTermScreenCell cell;
    VTermPos pos = {r, c};
    if (!vs_ || !vterm_screen_get_cell(vs_, pos, &cell)) return false;
    return cell.attrs.reverse;
}

static int colour_index(const VTermColor& col, bool fg) {
    // The default is tested before the palette, so it is told apart from an indexed colour that
    // looks the same.
    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&col) : VTERM_COLOR_IS_DEFAULT_BG(&col)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&col)) return col.indexed.idx;
    return -2;  // a direct colour: never sent by the editor
}

int PtySession::fg_at(int r, int c) {
    VTermScreenCell cell;
    VTermPos pos = {r, c};
    // -3 means there is no such cell or no screen, distinct from the -1 and -2 of colour_index.
    if (!vs_ || !vterm_screen_get_cell(vs_, pos, &cell)) return -3;
    return colour_index(cell.fg, true);
}

int PtySession::bg_at(int r, int c) {
    VTermScreenCell cell;
    VTermPos pos = {r, c};
    if (!vs_ || !vterm_screen_get_cell(vs_, pos, &cell)) return -3;
    return colour_index(cell.bg, false);
}

uint32_t PtySession::char_at(int r, int c, int* width) {
    VTermScreenCell cell;
    VTermPos pos = {r, c};
    if (!vs_ || !vterm_screen_get_cell(vs_, pos, &cell)) return 0;
    if (width) *width = cell.width;
    // libvterm marks the right half of a wide character with -1 in place of a code point.
    return cell.chars[0] == (uint32_t)-1 ? 0 : cell.chars[0];
}

void PtySession::cursor(int* r, int* c) {
    VTermPos pos = {0, 0};
    if (vt_) vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    *r = pos.row;
    *c = pos.col;
}

bool PtySession::settings(struct termios* t) const {
    return master_ >= 0 && tcgetattr(master_, t) == 0;
}

// rows_ and cols_ bound what row and screen read, so they change along with the libvterm screen.
// The ioctl makes the kernel send SIGWINCH to the program in the foreground.
void PtySession::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    struct winsize ws = {(unsigned short)rows, (unsigned short)cols, 0, 0};
    if (vt_) vterm_set_size(vt_, rows, cols);
    if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);
}

void PtySession::hangup() {
    if (master_ >= 0) ::close(master_);
    // The later calls test for -1, so none of them touches a descriptor number that may have been
    // reused.
    master_ = -1;
}

// Keeps pumping while it polls, because a program blocked on a full terminal could not end. The
// status can be collected once; a further call finds no child and returns false at its timeout.
bool PtySession::wait_exit(int* status, int timeout_ms) {
    if (pid_ <= 0) return false;
    long long end = now_ms() + timeout_ms;
    for (;;) {
        int st;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            // A program ended by SIGTERM, signal 15, gives 128 + 15 = 143.
            if (WIFEXITED(st)) *status = WEXITSTATUS(st);
            else if (WIFSIGNALED(st)) *status = 128 + WTERMSIG(st);
            else *status = -1;
            // Picks up what the program wrote just before it ended.
            pump(0);
            return true;
        }
        if (now_ms() >= end) return false;
        pump(20);
    }
}

#endif  // HAVE_VTERM
