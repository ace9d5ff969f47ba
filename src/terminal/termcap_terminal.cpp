// The termcap driver: finds the terminal's description, puts the line into
// raw mode, buffers output, and reads keys, turning the byte sequences of
// function and cursor keys into single key codes.
#include "terminal/termcap_terminal.h"

#include "terminal/keydecode.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// Last, and only here: ncurses' termcap interface.
#include <termcap.h>

namespace {


const char paste_on_seq[] = "\033[?2004h";
const char paste_off_seq[] = "\033[?2004l";
// button presses and releases, motion while a button is held, SGR reports
const char mouse_on_seq[] = "\033[?1000h\033[?1002h\033[?1006h";
const char mouse_off_seq[] = "\033[?1006l\033[?1002l\033[?1000l";
constexpr int PASTE_WAIT_MS = 2000;   // a paste whose end never comes ends here

// The function keys of the termcap entry and the codes they deliver.
struct FunctionKey {
    const char* cap;
    int code;
};
constexpr FunctionKey function_keys[] = {
    {"bt", CTRL | SHFT | 'i'},
    {"k1", SPEC | '1'}, {"k2", SPEC | '2'}, {"k3", SPEC | '3'}, {"k4", SPEC | '4'},
    {"k5", SPEC | '5'}, {"k6", SPEC | '6'}, {"k7", SPEC | '7'}, {"k8", SPEC | '8'},
    {"k9", SPEC | '9'}, {"k0", SPEC | '0'}, {"k;", SPEC | '0'},
    {"F1", SPEC | SHFT | '1'}, {"F2", SPEC | SHFT | '2'}, {"F3", SPEC | SHFT | '3'},
    {"F4", SPEC | SHFT | '4'}, {"F5", SPEC | SHFT | '5'}, {"F6", SPEC | SHFT | '6'},
    {"F7", SPEC | SHFT | '7'}, {"F8", SPEC | SHFT | '8'}, {"F9", SPEC | SHFT | '9'},
    {"FA", SPEC | SHFT | '0'},
    {"kA", CTRL | 'O'}, {"kb", CTRL | 'H'}, {"kC", CTRL | 'L'}, {"kD", SPEC | 'D'},
    {"kd", SPEC | 'N'}, {"kr", SPEC | 'F'}, {"K1", SPEC | '<'}, {"K3", ' '},
    {"K5", CTRL | 'V'}, {"kE", CTRL | 'K'}, {"kF", CTRL | 'V'}, {"kH", SPEC | '>'},
    {"@7", SPEC | '>'}, {"kh", SPEC | '<'}, {"kI", SPEC | 'C'}, {"kL", CTRL | 'K'},
    {"kl", SPEC | 'B'}, {"kN", SPEC | 'V'}, {"kP", SPEC | 'Z'}, {"kR", CTRL | 'Z'},
    {"ku", SPEC | 'P'}, {"K2", SPEC | 'V'}, {"K4", SPEC | '>'}, {"kw", CTRL | 'E'},
};
static_assert(sizeof function_keys / sizeof function_keys[0] == 46);

constexpr const char* colour_caps[16] = {
    "c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7",
    "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7",
};

// ESCDELAY in milliseconds, as curses reads it; anything but a plain
// number up to ten seconds leaves the default.
int escape_delay(const char* text, int dflt) {
    constexpr int MAX_DELAY = 10000;
    if (!text || !*text) return dflt;
    int v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return dflt;
        v = v * 10 + (*p - '0');
        if (v > MAX_DELAY) return dflt;
    }
    return v;
}

volatile sig_atomic_t resize_pending = 0;
volatile sig_atomic_t resize_generation = 0;

// A signal that ends the program must put the line back, and a handler
// cannot reach the editor's objects safely: this is the one copy of the
// saved settings kept outside them.
struct RestorePoint {
    int fd;
    int out_fd;
    struct termios saved;
    // the bytes that leave the terminal modes in force (see modes_)
    char modes_off[256];
    volatile sig_atomic_t modes_off_len;
};
RestorePoint restore_point;
volatile sig_atomic_t restore_armed = 0;

// The handler also writes a byte to this pipe, so a wait for a key wakes
// up even when the signal came just before the wait began.
int wake_pipe[2] = {-1, -1};

void wake_reader() {
    if (wake_pipe[1] >= 0) {
        char b = 1;
        ssize_t r = write(wake_pipe[1], &b, 1);  // a full pipe is awake already
        (void)r;
    }
}

void on_window_change(int) {
    int saved_errno = errno;
    resize_pending = 1;
    resize_generation = (resize_generation + 1) & 0x3fffffff;
    wake_reader();
    errno = saved_errno;
}

void open_wake_pipe() {
    if (wake_pipe[0] >= 0) return;
    if (pipe(wake_pipe) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
        return;
    }
    for (int fd : wake_pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

void drain_wake_pipe() {
    char buf[64];
    while (wake_pipe[0] >= 0 && read(wake_pipe[0], buf, sizeof buf) > 0) {
    }
}

// The signals that ask the editor to end: the first is noted for the
// editor, which saves what is unsaved and ends; a second one while it saves
// ends the program at once.
volatile sig_atomic_t end_signal = 0;
volatile sig_atomic_t end_saving = 0;
// While the line is handed back (a shell command, a suspension) the
// interrupt and quit keys belong to the program that has the terminal.
volatile sig_atomic_t line_handed_back = 0;

void on_end_signal(int sig) {
    if (line_handed_back && (sig == SIGINT || sig == SIGQUIT)) return;
    // the hangup that follows a lost terminal's save is its first signal,
    // and a hangup repeated (a shell passing on its own) never cuts the
    // save short; another signal does, and the file it cut says so
    if (end_saving && sig == SIGHUP) return;
    if (end_saving && end_signal) {
        termcap_emergency_restore();
        _exit(128 + sig);
    }
    int saved_errno = errno;
    if (!end_signal) end_signal = sig;
    wake_reader();
    errno = saved_errno;
}

void install_handlers() {
    open_wake_pipe();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    // no SA_RESTART: a blocked read must return so the reader sees the flag
    sa.sa_handler = on_window_change;
    sigaction(SIGWINCH, &sa, nullptr);

    // a signal ignored from the start (nohup, a background job) stays so
    sa.sa_handler = on_end_signal;
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

// The driver a capability is being sent for: tputs calls back without a
// context argument, so send and move set this for the length of the call.
TermcapTerminal* tputs_driver = nullptr;

int tputs_out(int c) {
    if (tputs_driver) tputs_driver->put_char(c);
    return c;
}

// A capability as the bytes tputs sends for it (no padding left in it).
std::string* cap_capture = nullptr;
int capture_out(int c) {
    if (cap_capture) cap_capture->push_back((char)c);
    return c;
}
std::string cap_bytes(const std::string& cap) {
    std::string out;
    if (cap.empty()) return out;
    cap_capture = &out;
    tputs(cap.c_str(), 1, capture_out);
    cap_capture = nullptr;
    return out;
}

std::string get_cap(const char* id) {
    const char* s = tgetstr(id, nullptr);
    return s ? std::string(s) : std::string();
}

// A positive decimal count from the environment, 0 when absent or unusable.
int env_count(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return 0;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(v, &end, 10);
    if (end == v || errno != 0 || n <= 0) return 0;
    return n > INT_MAX ? INT_MAX : (int)n;
}

bool starts_with(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

TermcapTerminal::TermcapTerminal(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd),
      saved_(new struct termios()), raw_(new struct termios()) {}

TermcapTerminal::~TermcapTerminal() {
    if (raw_in_force_) restore_line_settings();
    if (UP == up_.data()) UP = nullptr;
}

Terminal* make_termcap_terminal() { return new TermcapTerminal(0, 1); }

void termcap_emergency_restore() {
    if (restore_armed) {
        restore_armed = 0;
        if (restore_point.modes_off_len > 0) {
            ssize_t r = write(restore_point.out_fd, restore_point.modes_off, (size_t)restore_point.modes_off_len);
            (void)r;
        }
        tcsetattr(restore_point.fd, TCSANOW, &restore_point.saved);
    }
}


// ---- geometry ----------------------------------------------------------------------

void TermcapTerminal::set_geometry(int lines, int columns) {
    rows = max_rows = lines - 1;
    cols = max_cols = columns;
    // the shifted current line follows the width, as a width change sets it
    margin = cols / 10;
    scroll_size = cols - 2 * (cols / 10);
}

// ---- open and close ----------------------------------------------------------------

int TermcapTerminal::open() {
    const char* tn = std::getenv("TERM");
    if (!tn || !*tn) {
        std::fprintf(stderr, "%s\n", "Environment variable TERM not defined!");
        return FALSE;
    }
    int found = tgetent(nullptr, tn);
    if (found < 0) {
        std::fprintf(stderr, "%s\n", "Cannot open termcap file");
        return FALSE;
    }
    if (found == 0) {
        // the name is shown, never obeyed: its control bytes as ^X
        std::string shown;
        for (const unsigned char* p = (const unsigned char*)tn; *p; ++p) {
            if (*p < 0x20 || *p == 0x7f) {
                shown += '^';
                shown += (char)(*p ^ 0x40);
            } else if (*p >= 0x80 && *p < 0xa0) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "<%02x>", *p);
                shown += hex;
            } else {
                shown += (char)*p;
            }
        }
        std::fprintf(stderr, "Unknown terminal type %s!\n", shown.c_str());
        return FALSE;
    }

    // The size the terminal reports comes before the entry's: the library
    // keeps the numbers of an entry loaded before, stale after a resize.
    struct winsize ws;
    if (ioctl(in_fd_, TIOCGWINSZ, &ws) != 0) ws.ws_row = ws.ws_col = 0;
    int lines = env_count("LINES");
    if (lines == 0) lines = ws.ws_row;
    if (lines == 0) lines = tgetnum("li") > 0 ? tgetnum("li") : 0;
    if (lines == 0) {
        std::fprintf(stderr, "%s\n",
                     "Unknown number of screen lines (no LINES in environment, no \"li\" in termcap");
        return FALSE;
    }
    int columns = env_count("COLUMNS");
    if (columns == 0) columns = ws.ws_col;
    if (columns == 0) columns = tgetnum("co") > 0 ? tgetnum("co") : 0;
    if (columns == 0) {
        std::fprintf(stderr, "%s\n",
                     "Unknown number of screen columns (no COLUMNS in environment, no \"co\" in termcap");
        return FALSE;
    }
    if (lines > MAX_LINES || columns > MAX_COLUMNS) {
        char text[160];
        std::snprintf(text, sizeof text, "[Screen of %dx%d is larger than %dx%d: using %dx%d]", lines, columns,
                      MAX_LINES, MAX_COLUMNS, std::min(lines, MAX_LINES), std::min(columns, MAX_COLUMNS));
        notice_ = text;
        lines = std::min(lines, MAX_LINES);
        columns = std::min(columns, MAX_COLUMNS);
    }
    if (lines - 1 <= 2 || columns <= 2) {
        std::fprintf(stderr, "Screen size %dx%d too small\n", lines, columns);
        return FALSE;
    }
    set_geometry(lines, columns);

    is_ = get_cap("is");
    modes_[MODE_ALT_SCREEN] = Mode{cap_bytes(get_cap("ti")), cap_bytes(get_cap("te")), false};
    modes_[MODE_ALT_SCREEN].wanted = !modes_[MODE_ALT_SCREEN].on.empty();
    modes_[MODE_PASTE].on = paste_on_seq;
    modes_[MODE_PASTE].off = paste_off_seq;
    modes_[MODE_MOUSE].on = mouse_on_seq;
    modes_[MODE_MOUSE].off = mouse_off_seq;
    note_modes_for_signals();
    std::string pc = get_cap("pc");
    PC = pc.empty() ? 0 : pc[0];
    up_ = get_cap("up");
    UP = up_.empty() ? nullptr : up_.data();
    cl_ = get_cap("cl");
    cm_ = get_cap("cm");
    ce_ = get_cap("ce");
    se_ = get_cap("se");
    so_ = get_cap("so");
    ks_ = get_cap("ks");
    ke_ = get_cap("ke");
    vb_ = get_cap("vb");
    ho_ = get_cap("ho");
    for (int i = 0; i < 16; ++i) colour_[i] = get_cap(colour_caps[i]);
    af_ = get_cap("AF");
    if (af_.empty()) af_ = get_cap("Sf");
    ab_ = get_cap("AB");
    if (ab_.empty()) ab_ = get_cap("Sb");
    op_ = get_cap("op");
    ncolours_ = tgetnum("Co");
    if (af_.empty() || ab_.empty() || ncolours_ < 8) af_.clear(), ab_.clear();

    if (cl_.empty() && (cm_.empty() || up_.empty())) {
        std::fprintf(stderr, "%s\n", "This terminal doesn't have enough power to run Quorvane!");
        return FALSE;
    }
    can_reverse = !so_.empty() && !se_.empty();
    can_erase_eol = !ce_.empty();

    for (const FunctionKey& k : function_keys) {
        std::string seq = get_cap(k.cap);
        if (!seq.empty()) add_key_sequence(seq.c_str(), k.code);
    }

    esc_delay_ms_ = escape_delay(std::getenv("ESCDELAY"), DEFAULT_ESC_DELAY);

    // handlers first: a signal must never find raw mode without its restorer
    install_handlers();
    opening_ = true;
    int raw = install_raw_settings();
    opening_ = false;
    if (raw != TRUE) {
        std::fprintf(stderr, "%s\n", "Cannot open terminal");
        return FALSE;
    }
    ospeed = (short)cfgetospeed(saved_.get());
    cur_fg_ = cur_bg_ = -1;
    out_gone_ = in_gone_ = false;
    opened_ = true;
    enter_modes();
    send(is_);
    send(ks_);
    kbd_open();
    return TRUE;
}

void TermcapTerminal::close() {
    if (!opened_) return;
    // the shell gets the terminal's own colours back
    if (!op_.empty() && ((cur_fg_ >= 0 && cur_fg_ != 7) || cur_bg_ > 0)) send(op_);
    cur_fg_ = cur_bg_ = -1;
    send(ke_);
    kbd_close();
    flush();
    restore_line_settings();
}

void TermcapTerminal::kbd_open() {
    send(ks_);
    flush();
}

void TermcapTerminal::kbd_close() {
    send(ke_);
    flush();
}

int TermcapTerminal::install_raw_settings() {
    struct termios t;
    if (tcgetattr(in_fd_, &t) != 0) {
        std::perror("Cannot TCGETA");
        return FALSE;
    }
    // Taken once: after a shell command or a suspension the line may be in
    // whatever state a crashed child left, which must not become the
    // settings restored at exit.
    if (!have_saved_) {
        *saved_ = t;
        have_saved_ = true;
    }
    *raw_ = *saved_;
    raw_->c_iflag &= ~(tcflag_t)(INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw_->c_lflag &= ~(tcflag_t)(ISIG | ICANON | ECHO | IEXTEN);
    raw_->c_cc[VMIN] = 1;
    raw_->c_cc[VTIME] = 0;
    if (tcsetattr(in_fd_, TCSANOW, raw_.get()) != 0) {
        std::perror("Cannot TCSETA");
        return FALSE;
    }
    raw_in_force_ = true;
    line_handed_back = 0;
    mode_ = READ_FIRST;
    restore_armed = 0;
    restore_point.fd = in_fd_;
    restore_point.out_fd = out_fd_;
    restore_point.saved = *saved_;
    restore_armed = 1;
    if (opened_ && !opening_) note_size_change();
    // the terminal modes come back with the line settings
    if (opened_ && !out_gone_) enter_modes();
    return TRUE;
}

// The size-change signal goes to the terminal's foreground process group,
// which the editor may not have been in while a command ran.
void TermcapTerminal::note_size_change() {
    struct winsize ws;
    if (ioctl(in_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
    int lines = ws.ws_row < 4 ? 4 : ws.ws_row;
    int columns = ws.ws_col < 3 ? 3 : ws.ws_col;
    if (lines != rows + 1 || columns != cols) resize_pending = 1;
}

int TermcapTerminal::restore_line_settings() {
    if (!raw_in_force_) return TRUE;
    flush();
    // a shell or the program after this one gets the terminal as it was:
    // its own screen, its pastes unmarked
    if (!out_gone_) leave_modes();
    if (!out_gone_) write_direct((const unsigned char*)is_.data(), is_.size());
    // from here the keyboard can send signals
    line_handed_back = 1;
    bool ok = tcsetattr(in_fd_, TCSANOW, saved_.get()) == 0;
    raw_in_force_ = false;
    mode_ = READ_NONE;
    if (restore_point.fd == in_fd_) restore_armed = 0;
    return ok ? TRUE : FALSE;
}

// ---- output --------------------------------------------------------------------------

void TermcapTerminal::put_cap(const char* s) {
    TermcapTerminal* outer = tputs_driver;
    tputs_driver = this;
    tputs(s, 1, tputs_out);
    tputs_driver = outer;
}

void TermcapTerminal::send(const std::string& cap) {
    if (!cap.empty()) put_cap(cap.c_str());
}

void TermcapTerminal::write_direct(const unsigned char* s, size_t len) {
    size_t off = 0;
    while (off < len) {
        ssize_t w = write(out_fd_, s + off, len - off);
        if (w > 0) {
            off += (size_t)w;
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            struct pollfd p = {out_fd_, POLLOUT, 0};
            poll(&p, 1, -1);
        } else {
            out_gone_ = true;
            return;
        }
    }
}

void TermcapTerminal::put_char(int c) {
    if (out_len_ == NOUTPUT) flush();
    output_buffer_[out_len_++] = (unsigned char)c;
}

bool TermcapTerminal::flush() {
    int n = out_len_;
    out_len_ = 0;
    if (n == 0) return true;
    if (out_gone_) return false;
    write_direct(output_buffer_, (size_t)n);
    return !out_gone_;
}

void TermcapTerminal::move(int row, int col) {
    if (!cm_.empty()) {
        const char* s = tgoto(cm_.c_str(), col, row);
        if (s) put_cap(s);
    } else if (row == 0 && col == 0) {
        // no cursor addressing: home is all this terminal can reach
        send(ho_);
    }
}

void TermcapTerminal::erase_eol() { send(ce_); }

void TermcapTerminal::erase_page() {
    set_fg(page_fg);
    set_bg(page_bg);
    if (!cl_.empty()) {
        send(cl_);
        return;
    }
    // Addressing but no clear: blank each row (short of the last cell,
    // which would scroll a terminal with automatic margins).
    for (int r = 0; r <= rows; ++r) {
        move(r, 0);
        if (can_erase_eol) {
            erase_eol();
        } else {
            int n = r == rows ? cols - 1 : cols;
            for (int c = 0; c < n; ++c) put_char(' ');
        }
    }
    move(0, 0);
}

void TermcapTerminal::reverse(bool on) {
    if (on) {
        send(so_);
        return;
    }
    send(se_);
    // ending standout may reset the colours: send them again
    int fg = cur_fg_, bg = cur_bg_;
    cur_fg_ = cur_bg_ = -1;
    set_fg(fg);
    set_bg(bg);
}

// Colours come from the c0..c7/d0..d7 entries when the terminal has them,
// else from its ANSI colour capabilities. There, grey on black (7 and 0,
// the colours the editor starts with) is the terminal's own pair, so an
// editor whose colours nobody set looks like any other program; a terminal
// of 8 colours shows the light colours 8..15 as their dark sisters.
void TermcapTerminal::send_ansi_colour(const std::string& cap, int c) {
    int n = ncolours_ >= 16 ? (c & 15) : (c & 7);
    send(tgoto(cap.c_str(), 0, n));
}

// One of the two colours to c (fg: the foreground). The terminal's own
// colour of that kind is 7 for the foreground and 0 for the background.
void TermcapTerminal::set_colour(bool fg, int c) {
    int& cur = fg ? cur_fg_ : cur_bg_;
    if (c < 0 || c == cur) return;
    if (!colour_[0].empty()) {
        send(colour_[(fg ? 0 : 8) + (c & 7)]);
        cur = c;
        return;
    }
    if (af_.empty()) return;
    if (c == (fg ? 7 : 0) && !op_.empty()) {
        // the original pair resets the other colour too: send it again
        send(op_);
        int other = fg ? cur_bg_ : cur_fg_;
        cur_fg_ = 7;
        cur_bg_ = 0;
        if (other >= 0) set_colour(!fg, other);
        return;
    }
    send_ansi_colour(fg ? af_ : ab_, c);
    cur = c;
}

void TermcapTerminal::set_fg(int c) { set_colour(true, c); }
void TermcapTerminal::set_bg(int c) { set_colour(false, c); }

// ---- $palette ------------------------------------------------------------------------

void TermcapTerminal::palette(const char* value) {
    if (!value) return;
    if (starts_with(value, "CLRMAP ")) {
        const char* p = value + 7;
        int slot = 0, digits = 0;
        while (*p >= '0' && *p <= '9') {
            if (slot < 1000) slot = slot * 10 + (*p - '0');
            ++p;
            ++digits;
        }
        if (digits == 0 || slot > 15 || *p != ' ' || p[1] == 0) return;
        colour_[slot] = p + 1;
        cur_fg_ = cur_bg_ = -1;  // what the terminal shows is not known now
        return;
    }
}

KeySeqResult TermcapTerminal::map_key_sequence(const char* seq, KeyCode code) {
    if (!seq) return KeySeqResult::ignored;
    return map_.add((const unsigned char*)seq, (int)std::strlen(seq), code);
}

int TermcapTerminal::add_key_sequence(const char* seq, KeyCode code) {
    KeySeqResult r = map_key_sequence(seq, code);
    return r == KeySeqResult::added || r == KeySeqResult::exists ? TRUE : FALSE;
}

// ---- input -----------------------------------------------------------------------------

void TermcapTerminal::set_read_mode(ReadMode m) {
    if (mode_ == m || !raw_in_force_) return;
    raw_->c_cc[VMIN] = m == READ_FIRST ? 1 : 0;
    raw_->c_cc[VTIME] = m == READ_FIRST ? 0 : 5;
    tcsetattr(in_fd_, TCSANOW, raw_.get());
    mode_ = m;
}

// The first byte of a key: waits as long as it takes. A size change that
// interrupts the wait is no key; the hook may redraw meanwhile.
int TermcapTerminal::read_first_byte() {
    // bytes a paste read past its end come first, then those read ahead
    if (chunk_pos_ < chunk_len_) return paste_chunk_[chunk_pos_++];
    if (!in_buf_.empty()) return in_buf_.take();
    set_read_mode(READ_FIRST);
    for (;;) {
        if (in_gone_ || end_signal) return NO_BYTE;
        if (resize_hook_ && resize_pending && hooked_generation_ != resize_generation) {
            hooked_generation_ = resize_generation;
            resize_hook_();
        }
        // wait for a byte or a size change, whichever comes first
        if (wake_pipe[0] >= 0) {
            struct pollfd p[2] = {{in_fd_, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
            int n = poll(p, 2, -1);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0 && (p[1].revents & POLLIN)) {
                drain_wake_pipe();
                if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            }
        }
        ssize_t r = in_buf_.fill(in_fd_);
        if (r > 0) return in_buf_.take();
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno == EAGAIN) {
            struct pollfd p = {in_fd_, POLLIN, 0};
            poll(&p, 1, -1);
            continue;
        }
        // end of file or an error: the terminal has gone away
        in_gone_ = out_gone_ = true;
        return NO_BYTE;
    }
}

// A following byte of a sequence, waiting at most half a second.
int TermcapTerminal::read_following_byte() {
    if (chunk_pos_ < chunk_len_) return paste_chunk_[chunk_pos_++];
    // bytes that came with the first need no timer
    if (!in_buf_.empty()) return in_buf_.take();
    set_read_mode(READ_FOLLOWING);
    for (;;) {
        ssize_t r = in_buf_.fill(in_fd_);
        if (r > 0) return in_buf_.take();
        if (r == 0) return NO_BYTE;   // the time ran out
        if (errno == EINTR) {
            if (resize_pending || end_signal) return NO_BYTE;
            continue;
        }
        if (errno == EAGAIN) {
            struct pollfd p = {in_fd_, POLLIN, 0};
            if (poll(&p, 1, 500) == 0) return NO_BYTE;
            continue;
        }
        in_gone_ = out_gone_ = true;
        return NO_BYTE;
    }
}

// Whether a byte arrives within ms milliseconds (the escape delay). The
// default delay is the half second a following byte is waited for anyway.
bool TermcapTerminal::wait_for_byte(int ms) {
    if (ms == DEFAULT_ESC_DELAY || chunk_pos_ < chunk_len_ || !in_buf_.empty()) return true;
    struct pollfd p = {in_fd_, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

void TermcapTerminal::queue_append(int v) {
    if (q_write_ >= NINPUT) {
        beep();
        return;
    }
    input_queue_[q_write_++] = v;
}

// A typed NUL is queued as its key code, so no value in the queue ever
// stands for something else.
static int byte_value(int b) { return b == 0 ? (CTRL | ' ') : b; }

// Follows the key map from node n (the bytes so far matched it) until a
// sequence completes, which replaces the bytes queued from `start` by its
// code, or a byte leaves the map, when the bytes read go out as keys.
void TermcapTerminal::follow_map(int n, int start) {
    while (n >= 0) {
        const KeySeqNode& node = map_.node(n);
        if (node.child < 0) {
            q_write_ = start;
            queue_append(node.code);
            return;
        }
        int b = read_following_byte();
        if (b == NO_BYTE) return;
        n = map_.match(node.child, (unsigned char)b);
        if (n < 0 && carry_if_key_starts(b)) return;
        queue_append(byte_value(b));
    }
}

// A byte that breaks a sequence but begins a key of its own (an escape: a
// cursor key typed after a stray escape or half a sequence) is kept as the
// first byte of the next key instead of going out as text.
bool TermcapTerminal::carry_if_key_starts(int b) {
    if (b != 0x1B && !map_.starts_sequence((unsigned char)b)) return false;
    carried_ = b;
    return true;
}

// The code of seq (len bytes) when it is a whole sequence of the key map.
int TermcapTerminal::map_code(const unsigned char* seq, int len) const {
    int n = map_.root();
    for (int i = 0; i < len && n >= 0; ++i) {
        n = map_.match(n, seq[i]);
        if (n < 0) return 0;
        const KeySeqNode& node = map_.node(n);
        if (i == len - 1) return node.child < 0 ? node.code : 0;
        n = node.child;
    }
    return 0;
}

// After an escape: a lone escape when nothing follows within the escape
// delay; a control sequence (ESC [ or ESC O) read whole, as the key map
// or the table of common sequences names it, or as a key bound to nothing;
// else the key map as for any other first byte.
void TermcapTerminal::read_after_escape(int start) {
    if (!wait_for_byte(esc_delay_ms_)) return;
    int b = read_following_byte();
    if (b == NO_BYTE) return;
    // an escape before an escape is a key of its own (alt with a function
    // key): the next key starts at the second one, so a run of escapes
    // never fills the queue
    if (b == 0x1B) {
        carried_ = b;
        return;
    }
    queue_append(byte_value(b));
    if (b != '[' && b != 'O') {
        int n = map_.match(map_.root(), 0x1B);
        if (n >= 0) follow_map(map_.match(map_.node(n).child, (unsigned char)b), start);
        return;
    }
    unsigned char seq[MAX_CONTROL_SEQUENCE + 1] = {0x1B, (unsigned char)b};
    int len = 2;
    for (;;) {
        SeqState st = control_sequence_state(seq, len);
        if (st == SeqState::broken) {
            // the bytes read go out as keys, but for one that begins a key
            if (carry_if_key_starts(seq[len - 1])) --q_write_;
            return;
        }
        if (st == SeqState::complete) {
            int code = map_code(seq, len);
            q_write_ = start;
            if (!code && seq[1] == '[' && seq[2] == '<') {
                queue_mouse_report(seq, len);
                return;
            }
            queue_append(code ? code : decode_control_sequence(seq, len));
            return;
        }
        int c = read_following_byte();
        if (c == NO_BYTE) return;
        queue_append(byte_value(c));
        seq[len++] = (unsigned char)c;
    }
}

// A mouse report goes in as its marker, key and cell; one the editor takes
// no key for (or one that finds no room) is dropped whole.
void TermcapTerminal::queue_mouse_report(const unsigned char* seq, int len) {
    int col = 0, row = 0;
    KeyCode k = decode_mouse_report(seq, len, &col, &row);
    if (!k || q_write_ + 4 > NINPUT) {
        dropped_ = true;
        return;
    }
    queue_append(MOUSE_REPORT);
    queue_append(k);
    queue_append(col);
    queue_append(row);
}

void TermcapTerminal::fill_input_queue() {
    int c = carried_;
    carried_ = NO_BYTE;
    if (c == NO_BYTE) c = read_first_byte();
    if (c == NO_BYTE) return;
    int start = q_write_;
    queue_append(byte_value(c));
    if (c == 0x1B) {
        read_after_escape(start);
        return;
    }
    if (!map_.starts_sequence((unsigned char)c)) return;
    follow_map(map_.match(map_.root(), (unsigned char)c), start);
}

int TermcapTerminal::end_request() const { return end_signal; }

void TermcapTerminal::saving_before_end(bool on) { end_saving = on ? 1 : 0; }

int TermcapTerminal::get_char() {
    last_read_ = KeyRead::key;
    if (pushed_count_ > 0) {
        KeyCode k = pushed_[pushed_head_];
        pushed_head_ = (pushed_head_ + 1) % NPUSHED;
        --pushed_count_;
        return k;
    }
    if (q_read_ == q_write_) {
        flush();
        // a dropped mouse report is no key: the next one is read
        do {
            dropped_ = false;
            if (!in_gone_ || carried_ != NO_BYTE) fill_input_queue();
        } while (dropped_ && q_read_ == q_write_);
        if (q_read_ == q_write_) {
            last_read_ = end_signal && !in_gone_ ? KeyRead::signalled : KeyRead::hung_up;
            return NO_KEY;
        }
    }
    int v = input_queue_[q_read_++];
    if (v == MOUSE_REPORT) {
        v = input_queue_[q_read_];
        mouse_col_ = input_queue_[q_read_ + 1];
        mouse_row_ = input_queue_[q_read_ + 2];
        q_read_ += 3;
    }
    if (q_read_ == q_write_) q_read_ = q_write_ = 0;
    return v;
}

KeyCode TermcapTerminal::read_key() {
    int v = get_char();
    int low = v & 0xFF;
    if (low < 0x20 || low == 0x7F) v = (v ^ 0x40) | CTRL;
    return v;
}

void TermcapTerminal::bracketed_paste(bool on) { set_mode(MODE_PASTE, on); }

void TermcapTerminal::own_screen(bool on) {
    // only a terminal that has a screen of its own to give
    if (on && modes_[MODE_ALT_SCREEN].on.empty()) return;
    set_mode(MODE_ALT_SCREEN, on);
}

void TermcapTerminal::mouse_reporting(bool on) { set_mode(MODE_MOUSE, on); }

// OSC 52: the text in base64 for the clipboard selection.
void TermcapTerminal::set_clipboard(const unsigned char* text, size_t len) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (!opened_ || out_gone_) return;
    for (const char* p = "\033]52;c;"; *p; ++p) put_char((unsigned char)*p);
    for (size_t i = 0; i < len; i += 3) {
        unsigned v = (unsigned)text[i] << 16;
        if (i + 1 < len) v |= (unsigned)text[i + 1] << 8;
        if (i + 2 < len) v |= text[i + 2];
        put_char(digits[(v >> 18) & 63]);
        put_char(digits[(v >> 12) & 63]);
        put_char(i + 1 < len ? digits[(v >> 6) & 63] : '=');
        put_char(i + 2 < len ? digits[v & 63] : '=');
    }
    put_char(7);
    flush();
}

// ---- terminal modes -----------------------------------------------------------------

void TermcapTerminal::set_mode(int m, bool on) {
    Mode& mode = modes_[m];
    if (mode.wanted == on) return;
    mode.wanted = on;
    note_modes_for_signals();
    if (!opened_ || out_gone_ || !raw_in_force_) return;
    const std::string& seq = on ? mode.on : mode.off;
    for (char c : seq) put_char((unsigned char)c);
    flush();
}

void TermcapTerminal::enter_modes() {
    for (const Mode& m : modes_)
        if (m.wanted && !m.on.empty()) write_direct((const unsigned char*)m.on.data(), m.on.size());
}

void TermcapTerminal::leave_modes() {
    for (int i = NMODES - 1; i >= 0; --i)
        if (modes_[i].wanted && !modes_[i].off.empty())
            write_direct((const unsigned char*)modes_[i].off.data(), modes_[i].off.size());
}

// The signal path's copy of the leaving bytes, in leaving order; a mode
// whose bytes would not fit is left out whole.
void TermcapTerminal::note_modes_for_signals() {
    restore_point.modes_off_len = 0;
    size_t len = 0;
    for (int i = NMODES - 1; i >= 0; --i) {
        const Mode& m = modes_[i];
        if (!m.wanted || m.off.size() > sizeof restore_point.modes_off - len) continue;
        std::memcpy(restore_point.modes_off + len, m.off.data(), m.off.size());
        len += m.off.size();
    }
    restore_point.modes_off_len = (sig_atomic_t)len;
}

// Bytes straight from the terminal, waiting at most timeout_ms for the
// first; 0 when none came (or the terminal went away).
int TermcapTerminal::read_raw_chunk(unsigned char* buf, int size, int timeout_ms) {
    // what was read ahead of the decoder comes first
    if (!in_buf_.empty()) return in_buf_.take_some(buf, size);
    if (in_gone_) return 0;
    set_read_mode(READ_FIRST);
    for (;;) {
        struct pollfd p = {in_fd_, POLLIN, 0};
        int r = poll(&p, 1, timeout_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return 0;
        ssize_t n = read(in_fd_, buf, (size_t)size);
        if (n > 0) return (int)n;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        in_gone_ = out_gone_ = true;
        return 0;
    }
}

int TermcapTerminal::read_paste(unsigned char* buf, int size) {
    static const unsigned char marker[] = "\033[201~";
    constexpr int MARKER_LEN = 6;
    if (paste_done_) {
        paste_done_ = false;
        return 0;
    }
    int n = 0;
    for (;;) {
        while (n < size && held_pos_ < held_len_) buf[n++] = held_[held_pos_++];
        if (held_pos_ == held_len_) held_pos_ = held_len_ = 0;
        if (n == size) return n;
        if (chunk_pos_ == chunk_len_) {
            // what has come so far goes first; the rest is waited for
            if (n > 0 && pending_input() == 0) return n;
            chunk_pos_ = 0;
            chunk_len_ = read_raw_chunk(paste_chunk_, (int)sizeof paste_chunk_, PASTE_WAIT_MS);
            if (chunk_len_ == 0) {
                // the end marker never came: what was held is text
                for (int i = 0; i < marker_matched_; ++i) held_[held_len_++] = marker[i];
                marker_matched_ = 0;
                while (n < size && held_pos_ < held_len_) buf[n++] = held_[held_pos_++];
                paste_done_ = n > 0;
                return n;
            }
        }
        unsigned char b = paste_chunk_[chunk_pos_++];
        if (b == marker[marker_matched_]) {
            if (++marker_matched_ == MARKER_LEN) {
                marker_matched_ = 0;
                paste_done_ = n > 0;
                return n;
            }
            continue;
        }
        // the bytes that looked like the marker were text after all
        for (int i = 0; i < marker_matched_; ++i) held_[held_len_++] = marker[i];
        marker_matched_ = 0;
        if (b == marker[0]) marker_matched_ = 1;
        else held_[held_len_++] = b;
    }
}

void TermcapTerminal::push_back_key(KeyCode k) {
    if (pushed_count_ == NPUSHED) {
        beep();
        return;
    }
    pushed_[(pushed_head_ + pushed_count_) % NPUSHED] = k;
    ++pushed_count_;
}

int TermcapTerminal::pending_input() {
    if (pushed_count_ > 0 || q_read_ != q_write_ || carried_ != NO_BYTE) return 1;
    if (chunk_pos_ < chunk_len_) return chunk_len_ - chunk_pos_ + in_buf_.count();
    if (in_gone_) return in_buf_.count();
    int n = 0;
    if (ioctl(in_fd_, FIONREAD, &n) != 0) n = 0;
    return in_buf_.count() + n;
}

bool TermcapTerminal::input_waiting() {
    // bytes read ahead are waiting keys: no system call needed
    if (!in_buf_.empty() || chunk_pos_ < chunk_len_ || pushed_count_ > 0 || q_read_ != q_write_) return true;
    return pending_input() > 0;
}

// ---- size changes --------------------------------------------------------------------

bool TermcapTerminal::take_resize() {
    if (!resize_pending) return false;
    resize_pending = 0;
    return true;
}

void TermcapTerminal::apply_new_size() {
    int lines = rows + 1, columns = cols;   // a failed query keeps the size
    struct winsize ws;
    if (ioctl(in_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        lines = ws.ws_row;
        columns = ws.ws_col;
    }
    // the smallest screen the windows can live on
    if (lines < 4) lines = 4;
    if (columns < 3) columns = 3;
    // and the largest it takes
    lines = std::min(lines, MAX_LINES);
    columns = std::min(columns, MAX_COLUMNS);
    set_geometry(lines, columns);
}
