// The real binary in a pseudo-terminal, its output decoded into a screen by
// libvterm, for tests of what only the real terminal driver shows. Waits
// are for a text or a state, each with a timeout; never a fixed sleep.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <termios.h>

// Compiles a terminfo source with tic into a fresh directory, for use as
// TERMINFO; empty on failure.
std::string compile_terminfo(const std::string& source);
// Removes a directory and everything in it.
void remove_tree(const std::string& dir);

#ifdef HAVE_VTERM

struct VTerm;
struct VTermScreen;

struct PtyOptions {
    std::string program;             // the binary to run
    std::string term = "xterm";      // empty: TERM unset
    int rows = 24, cols = 80;
    std::vector<std::string> args;   // after the program name
    std::vector<std::pair<std::string, std::string>> env;   // set in the child
    std::string dir;                 // HOME and working directory; empty: a fresh one
    bool ignore_hangup = false;      // start with SIGHUP ignored, as under nohup
    bool utf8 = false;               // LC_ALL=C.UTF-8 and a UTF-8 screen; else the C locale
};

// Options to run program on a terminal of that type and size.
inline PtyOptions pty_options(const std::string& program, const std::string& term, int rows = 24,
                              int cols = 80) {
    PtyOptions o;
    o.program = program;
    o.term = term;
    o.rows = rows;
    o.cols = cols;
    return o;
}

class PtySession {
public:
    explicit PtySession(const PtyOptions& opt = PtyOptions());
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const std::string& dir() const { return dir_; }
    // The line settings the terminal had before the program started.
    const struct termios& initial_settings() const { return initial_; }

    void send(const std::string& bytes);
    // Reads what the program wrote within timeout_ms; false at end of output.
    bool pump(int timeout_ms);

    bool wait_for_text(const std::string& text, int timeout_ms = 10000);
    bool wait_for_row(int row, const std::string& text, int timeout_ms = 10000);
    // Waits until the cursor stands at (row, col).
    bool wait_for_cursor(int row, int col, int timeout_ms = 5000);
    // The text is anywhere in the raw output (messages written before the
    // screen is set up, for instance).
    bool wait_for_output(const std::string& text, int timeout_ms = 10000);

    std::string row(int r);            // trailing blanks removed
    std::string screen();              // all rows, each ended by "\n"
    bool reverse_at(int r, int c);
    // The palette index of a cell's foreground or background, -1 for the
    // terminal's default colour.
    int fg_at(int r, int c);
    int bg_at(int r, int c);
    // The first code point of a cell (0 for an empty one) and its width in
    // cells (2 for a wide character, whose right half reads as width 1 and
    // no code point).
    uint32_t char_at(int r, int c, int* width = nullptr);
    void cursor(int* r, int* c);
    const std::string& raw_output() const { return raw_; }

    // Line settings of the terminal now (through the master side).
    bool settings(struct termios* t) const;
    // Waits until pred holds for the line settings.
    template <class Pred>
    bool wait_for_settings(Pred pred, int timeout_ms = 10000);

    void resize(int rows, int cols);
    void hangup();   // closes the master side
    // Waits for the program to end: true with the exit status (128 + the
    // signal number when a signal ended it).
    bool wait_exit(int* status, int timeout_ms = 10000);

private:
    long long now_ms() const;

    pid_t pid_ = -1;
    int master_ = -1;
    int rows_, cols_;
    bool own_dir_ = false;
    std::string dir_;
    std::string raw_;
    struct termios initial_ {};
    VTerm* vt_ = nullptr;
    VTermScreen* vs_ = nullptr;
    bool exited_ = false;
};

template <class Pred>
bool PtySession::wait_for_settings(Pred pred, int timeout_ms) {
    long long end = now_ms() + timeout_ms;
    for (;;) {
        struct termios t;
        if (settings(&t) && pred(t)) return true;
        if (now_ms() >= end) return false;
        pump(10);
    }
}

#endif  // HAVE_VTERM
