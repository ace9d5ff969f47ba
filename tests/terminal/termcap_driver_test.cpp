// The termcap driver on a pseudo-terminal: the line settings, the
// capabilities it sends, and key decoding from the bytes a terminal types.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "core/editor.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "macro/envvars.h"
#include "support/harness.h"
#include "support/pty.h"
#include "terminal/keydecode.h"
#include "terminal/termcap_terminal.h"

namespace {

// A driver on the slave of a fresh pseudo-terminal; the test types into
// and reads from the master. The editor around it is a test editor whose
// terminal is swapped for the driver while the test runs.
class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        struct winsize ws = {24, 80, 0, 0};
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        tcgetattr(slave_, &before_);
        setenv("TERM", "xterm", 1);
        unsetenv("LINES");
        unsetenv("COLUMNS");
        unsetenv("TERMINFO");
        te_ = std::make_unique<TestEditor>();
        script_ = ed->term;
        t_ = std::make_unique<TermcapTerminal>(slave_, slave_);
        ed->term = t_.get();
    }

    void TearDown() override {
        if (t_) t_->close();
        t_.reset();
        ed->term = script_;
        te_.reset();
        if (master_ >= 0) ::close(master_);
        ::close(slave_);
    }

    void open_driver() {
        ASSERT_EQ(t_->open(), TRUE);
        output();
    }

    void type(const std::string& bytes) {
        size_t off = 0;
        while (off < bytes.size()) {
            ssize_t w = write(master_, bytes.data() + off, bytes.size() - off);
            if (w > 0) off += (size_t)w;
            else if (errno == EAGAIN) poll_out();
            else FAIL() << "write to the master failed";
        }
    }

    void poll_out() {
        struct pollfd p = {master_, POLLOUT, 0};
        poll(&p, 1, 100);
    }

    // Everything the driver has written so far.
    std::string output() {
        std::string s;
        char buf[4096];
        for (;;) {
            ssize_t r = read(master_, buf, sizeof buf);
            if (r <= 0) break;
            s.append(buf, (size_t)r);
        }
        return s;
    }

    // $palette as a macro sets it, on the editor around the driver
    void set_palette(const char* value) { env_write(env_index("palette"), value); }

    std::vector<KeyCode> keys(int n) {
        std::vector<KeyCode> v;
        for (int i = 0; i < n; ++i) v.push_back(t_->read_key());
        return v;
    }

    int master_ = -1, slave_ = -1;
    struct termios before_ {};
    std::unique_ptr<TestEditor> te_;
    Terminal* script_ = nullptr;
    std::unique_ptr<TermcapTerminal> t_;
};

constexpr KeyCode ESC = CTRL | '[';

}  // namespace

TEST_F(Driver, OpenInstallsRawModeAndCloseRestoresTheLine) {
    ASSERT_EQ(t_->open(), TRUE);
    std::string out = output();
    EXPECT_NE(out.find("\033[?1h\033="), std::string::npos) << "keypad transmit";

    EXPECT_EQ(t_->rows, 23);
    EXPECT_EQ(t_->max_rows, 23);
    EXPECT_EQ(t_->cols, 80);
    EXPECT_EQ(t_->margin, 8);
    EXPECT_EQ(t_->scroll_size, 64);
    EXPECT_TRUE(t_->can_reverse);
    EXPECT_TRUE(t_->can_erase_eol);

    struct termios raw;
    tcgetattr(slave_, &raw);
    for (tcflag_t f : {ISIG, ICANON, ECHO, IEXTEN}) EXPECT_EQ(raw.c_lflag & f, 0u) << f;
    for (tcflag_t f : {INLCR, IGNCR, ICRNL, IXON, IXOFF}) EXPECT_EQ(raw.c_iflag & f, 0u) << f;
    EXPECT_EQ(raw.c_oflag, before_.c_oflag);
    EXPECT_EQ(raw.c_cflag, before_.c_cflag);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);

    t_->close();
    out = output();
    EXPECT_NE(out.find("\033[?1l\033>"), std::string::npos) << "keypad off";
    EXPECT_NE(out.find("\033[!p"), std::string::npos) << "the initialisation string";
    struct termios after;
    tcgetattr(slave_, &after);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before_.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before_.c_cc[VTIME]);
    EXPECT_FALSE(t_->raw_mode());
}

TEST_F(Driver, EmergencyRestorePutsTheLineBack) {
    open_driver();
    termcap_emergency_restore();
    struct termios after;
    tcgetattr(slave_, &after);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
}

TEST_F(Driver, OpenFailuresSayWhy) {
    struct Case {
        const char* term;   // null: unset
        const char* lines;
        const char* columns;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "Environment variable TERM not defined!\n"},
        {"no-such-terminal-type", nullptr, nullptr, "Unknown terminal type no-such-terminal-type!\n"},
        {"xterm", "3", nullptr, "Screen size 3x80 too small\n"},
        {"xterm", "30", "2", "Screen size 30x2 too small\n"},
    };
    for (const Case& c : cases) {
        if (c.term) setenv("TERM", c.term, 1); else unsetenv("TERM");
        if (c.lines) setenv("LINES", c.lines, 1); else unsetenv("LINES");
        if (c.columns) setenv("COLUMNS", c.columns, 1); else unsetenv("COLUMNS");
        testing::internal::CaptureStderr();
        int r = t_->open();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, FALSE) << c.message;
        EXPECT_EQ(err, c.message);
        EXPECT_FALSE(t_->raw_mode());
    }
}

TEST_F(Driver, LinesAndColumnsComeFromTheEnvironmentOrTheTerminal) {
    struct Case {
        const char* lines;     // null: unset
        const char* columns;
        unsigned short pty_rows, pty_cols;
        int rows, cols, margin, scroll;
    };
    const Case cases[] = {
        {"4", "3", 24, 80, 3, 3, 0, 3},          // the smallest accepted
        {"abc", "132", 24, 80, 23, 132, 13, 106}, // not a number: the terminal's size
        {"0", "-5", 24, 80, 23, 80, 8, 64},
        {"50", "99999999999999999999", 24, 80, 49, 80, 8, 64},
        {nullptr, nullptr, 40, 100, 39, 100, 10, 80},
    };
    for (const Case& c : cases) {
        if (c.lines) setenv("LINES", c.lines, 1); else unsetenv("LINES");
        if (c.columns) setenv("COLUMNS", c.columns, 1); else unsetenv("COLUMNS");
        struct winsize ws = {c.pty_rows, c.pty_cols, 0, 0};
        ioctl(master_, TIOCSWINSZ, &ws);
        ASSERT_EQ(t_->open(), TRUE) << c.lines;
        EXPECT_EQ(t_->rows, c.rows) << c.lines << " " << c.pty_rows;
        EXPECT_EQ(t_->max_rows, c.rows);
        EXPECT_EQ(t_->cols, c.cols) << c.columns << " " << c.pty_cols;
        EXPECT_EQ(t_->max_cols, c.cols);
        EXPECT_EQ(t_->margin, c.margin);
        EXPECT_EQ(t_->scroll_size, c.scroll);
        t_->close();
    }
}

TEST_F(Driver, KeysAreDecoded) {
    open_driver();
    struct Case {
        std::string bytes;
        std::vector<KeyCode> keys;
    };
    const Case cases[] = {
        {"a", {'a'}},
        {"\x01", {CTRL | 'A'}},
        {"\x7f", {CTRL | '?'}},
        {std::string(1, '\0'), {CTRL | ' '}},
        {"\xe9", {0xE9}},
        {"\033OA", {SPEC | 'P'}},
        {"\033OD", {SPEC | 'B'}},
        {"\033[3~", {SPEC | 'D'}},
        {"\033[6~", {SPEC | 'V'}},
        {"\033OP", {SPEC | '1'}},
        {"\033[15~", {SPEC | '5'}},
        {"\033[Z", {CTRL | SHFT | 'i'}},
        {"\033OH", {SPEC | '<'}},
        // not in the map: the common forms of the same keys, xterm's forms
        // with modifiers, and any other complete sequence as one key
        {"\033[1~", {SPEC | '<'}},
        {"\033[4~", {SPEC | '>'}},
        {"\033[1;5C", {SPEC | CTRL | 'F'}},
        {"\033[5;3~", {SPEC | META | 'Z'}},
        {"\033[Y", {UNKNOWN_SEQUENCE}},
        {"\033Oi", {UNKNOWN_SEQUENCE}},
        {"\033[?1;2c", {UNKNOWN_SEQUENCE}},
        // an escape before anything else is the escape and that key
        {"\033x", {ESC, 'x'}},
        {"\033\033[A", {ESC, SPEC | 'P'}},
        {"\033\033\033OB", {ESC, ESC, SPEC | 'N'}},
        {"\033[", {ESC, '['}},
        // a NUL inside a sequence is a key of its own and takes nothing with it
        {std::string("\033O\0xy", 5), {ESC, 'O', CTRL | ' ', 'x', 'y'}},
        {std::string("\0\0ab", 4), {CTRL | ' ', CTRL | ' ', 'a', 'b'}},
        // a real byte 0xFF after an escape is a byte, not "timed out"
        {"\033\xff" "a", {ESC, 0xFF, 'a'}},
        {"\033[\xff" "b", {ESC, '[', 0xFF, 'b'}},
    };
    for (const Case& c : cases) {
        type(c.bytes);
        EXPECT_EQ(keys((int)c.keys.size()), c.keys) << testing::PrintToString(c.bytes);
        EXPECT_FALSE(t_->input_waiting()) << testing::PrintToString(c.bytes);
    }
}

TEST_F(Driver, EscapeAloneArrivesAfterTheTimer) {
    open_driver();
    type("\033");
    EXPECT_EQ(t_->read_key(), ESC);
    type("q");
    EXPECT_EQ(t_->read_key(), 'q');
    // the wait for a first byte is indefinite again
    struct termios now;
    tcgetattr(slave_, &now);
    EXPECT_EQ(now.c_cc[VMIN], 1);
    EXPECT_EQ(now.c_cc[VTIME], 0);
}

TEST_F(Driver, EscdelayShortensTheWaitAfterAnEscape) {
    // a benchmark of one wait, not a timing test: the bound is generous
    struct Case {
        const char* value;
        bool short_wait;
    } cases[] = {{"30", true}, {"0", true}, {"", false}, {"abc", false}, {"99999", false}};
    for (const Case& c : cases) {
        setenv("ESCDELAY", c.value, 1);
        t_ = std::make_unique<TermcapTerminal>(slave_, slave_);
        ed->term = t_.get();
        open_driver();
        auto t0 = std::chrono::steady_clock::now();
        type("\033");
        EXPECT_EQ(t_->read_key(), ESC) << c.value;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        if (c.short_wait) EXPECT_LT(ms, 400) << c.value;
        else EXPECT_GE(ms, 400) << c.value;
        // a whole sequence typed at once is still one key
        type("\033[1;3A");
        EXPECT_EQ(t_->read_key(), SPEC | META | 'P') << c.value;
        t_->close();
    }
    unsetenv("ESCDELAY");
}

// All of a paste after PASTE_BEGIN, as read_paste hands it out.
static std::string whole_paste(Terminal* t) {
    std::string s;
    unsigned char buf[3];   // small, so the text comes in several parts
    for (int n; (n = t->read_paste(buf, (int)sizeof buf)) > 0;) s.append((const char*)buf, (size_t)n);
    return s;
}

TEST_F(Driver, APasteIsReadRawToItsEndMarker) {
    open_driver();
    t_->bracketed_paste(true);
    EXPECT_NE(output().find("\033[?2004h"), std::string::npos);
    // escapes, a near miss of the end marker, the marker split across writes,
    // and a key after it
    type("\033[200~x\033[A\033[201y\r\n\033[20");
    EXPECT_EQ(t_->read_key(), PASTE_BEGIN);
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        type("1~z");
    });
    EXPECT_EQ(whole_paste(t_.get()), "x\033[A\033[201y\r\n");
    later.join();
    EXPECT_EQ(t_->read_key(), 'z');
    // an end that never comes: the paste ends after a wait, nothing lost
    type("\033[200~abc\033[2");
    EXPECT_EQ(t_->read_key(), PASTE_BEGIN);
    EXPECT_EQ(whole_paste(t_.get()), "abc\033[2");
    // lifting the line settings turns the mode off, taking them back on
    output();
    t_->restore_line_settings();
    EXPECT_NE(output().find("\033[?2004l"), std::string::npos);
    t_->install_raw_settings();
    EXPECT_NE(output().find("\033[?2004h"), std::string::npos);
}

TEST_F(Driver, PushedBackKeysComeFirstInOrderAndOnlyOnce) {
    open_driver();
    type("x");
    // type-ahead read while a procedure runs is handed back whole
    t_->push_back_key(SPEC | 'P');
    t_->push_back_key(SPEC | 'N');
    EXPECT_TRUE(t_->input_waiting());
    EXPECT_EQ(keys(3), (std::vector<KeyCode>{SPEC | 'P', SPEC | 'N', 'x'}));
    EXPECT_FALSE(t_->input_waiting());
}

TEST_F(Driver, AFullQueueBeepsAndDropsTheRest) {
    open_driver();
    // a long sequence, typed as far as its 66th byte and then left
    std::string seq = "\033" + std::string(70, 'q');
    ASSERT_EQ(t_->add_key_sequence(seq.c_str(), SPEC | 'Q'), TRUE);
    type("\033" + std::string(65, 'q') + "z");
    std::vector<KeyCode> want = {ESC};
    want.insert(want.end(), 63, 'q');
    EXPECT_EQ(keys(64), want);
    EXPECT_FALSE(t_->input_waiting());
    t_->flush();
    std::string out = output();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 3) << "two q and the z dropped";

    // the whole sequence still yields its code
    type(seq + "k");
    EXPECT_EQ(keys(2), (std::vector<KeyCode>{SPEC | 'Q', 'k'}));
}

TEST_F(Driver, AnEscapeThatBreaksASequenceBeginsTheNextKey) {
    open_driver();
    ASSERT_EQ(t_->add_key_sequence("\033[A", SPEC | 'P'), TRUE);
    ASSERT_EQ(t_->add_key_sequence("\033xy", SPEC | 'X'), TRUE);
    // half a control sequence, then a cursor key; half a sequence of the
    // map, then a cursor key
    type("\033[\033[A" "\033x\033[A");
    EXPECT_EQ(keys(6), (std::vector<KeyCode>{ESC, '[', SPEC | 'P', ESC, 'x', SPEC | 'P'}));
    EXPECT_FALSE(t_->input_waiting());
}

TEST_F(Driver, ARunOfEscapesLosesNoKey) {
    open_driver();
    // an escape key held down: every escape is a key, and the cursor key
    // after them is still one
    type(std::string(200, '\033') + "\033[A");
    std::vector<KeyCode> want(200, ESC);
    want.push_back(SPEC | 'P');
    EXPECT_EQ(keys(201), want);
    EXPECT_FALSE(t_->input_waiting());
    t_->flush();
    std::string out = output();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 0) << "nothing dropped";
}

TEST_F(Driver, ABurstOfTenThousandBytes) {
    open_driver();
    // plain text, controls and cursor keys, over and over
    const std::string unit = "ab\033OAc\001\033[5~d\033[Y";
    const std::vector<KeyCode> unit_keys = {'a', 'b', SPEC | 'P', 'c', CTRL | 'A',
                                            SPEC | 'Z', 'd', UNKNOWN_SEQUENCE};
    std::string burst;
    std::vector<KeyCode> want;
    while (burst.size() + unit.size() <= 10000) {
        burst += unit;
        want.insert(want.end(), unit_keys.begin(), unit_keys.end());
    }
    size_t rest = 10000 - burst.size();
    burst += std::string(rest, 'z');
    want.insert(want.end(), rest, 'z');
    std::thread writer([&] { type(burst); });
    std::vector<KeyCode> got;
    for (size_t i = 0; i < want.size(); ++i) got.push_back(t_->read_key());
    writer.join();
    EXPECT_EQ(got, want);
    EXPECT_FALSE(t_->input_waiting());
}

TEST_F(Driver, AHangupEndsTheEditorInsteadOfSpinning) {
    open_driver();
    ::close(master_);
    master_ = -1;
    // the driver reports the hangup as a state
    EXPECT_EQ(t_->read_key(), Terminal::NO_KEY);
    EXPECT_EQ(t_->last_read(), KeyRead::hung_up);
    EXPECT_TRUE(t_->hung_up());
    EXPECT_EQ(t_->read_key(), Terminal::NO_KEY);
    EXPECT_FALSE(t_->input_waiting());
    t_->put_char('x');
    EXPECT_FALSE(t_->flush());
    // the editor's key reader saves what is unsaved and ends with status 1
    EXPECT_EXIT(get_key(), ::testing::ExitedWithCode(1), "");
    t_->close();   // must not block or write
}

TEST_F(Driver, ResizeFollowsTheTerminalWithAUsableMinimum) {
    open_driver();
    EXPECT_FALSE(t_->take_resize());
    struct Case {
        unsigned short r, c;
        int rows, cols, margin, scroll;
    };
    const Case cases[] = {
        {30, 100, 29, 100, 10, 80},
        {2, 2, 3, 3, 0, 3},          // too small: the least that works
        {40, 1, 39, 3, 0, 3},
        {0, 0, 39, 3, 0, 3},         // no size reported: kept
        {24, 80, 23, 80, 8, 64},
    };
    for (const Case& c : cases) {
        struct winsize ws = {c.r, c.c, 0, 0};
        ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
        raise(SIGWINCH);
        EXPECT_TRUE(t_->take_resize());
        EXPECT_FALSE(t_->take_resize()) << "once per change";
        t_->apply_new_size();
        EXPECT_EQ(t_->rows, c.rows) << c.r << "x" << c.c;
        EXPECT_EQ(t_->max_rows, c.rows);
        EXPECT_EQ(t_->cols, c.cols);
        EXPECT_EQ(t_->max_cols, c.cols);
        EXPECT_EQ(t_->margin, c.margin);
        EXPECT_EQ(t_->scroll_size, c.scroll);
    }
}

namespace {
std::atomic<int> hook_calls{0};
void count_hook() { ++hook_calls; }
}  // namespace

TEST_F(Driver, AResizeWhileWaitingDeliversNoKey) {
    open_driver();
    hook_calls = 0;
    t_->set_resize_hook(count_hook);
    std::atomic<KeyCode> got{-1};
    std::atomic<bool> started{false};
    pthread_t reader_id{};
    std::thread reader([&] {
        reader_id = pthread_self();
        started = true;
        got = t_->read_key();
    });
    while (!started) std::this_thread::yield();
    // the signal may land before the read starts: send it until it is seen
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (hook_calls == 0 && std::chrono::steady_clock::now() < give_up) {
        pthread_kill(reader_id, SIGWINCH);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(hook_calls, 1);
    EXPECT_EQ(got, -1) << "no key for a size change";
    type("x");
    reader.join();
    EXPECT_EQ(got, 'x');
    EXPECT_TRUE(t_->take_resize()) << "the loop still learns of it";
    t_->set_resize_hook(nullptr);
}

TEST_F(Driver, CapabilitiesAreSentThroughTheOutputBuffer) {
    open_driver();
    t_->move(4, 9);
    t_->erase_eol();
    t_->reverse(true);
    t_->put_char('x');
    t_->reverse(false);
    t_->beep();
    EXPECT_EQ(output(), "") << "nothing before flush";
    EXPECT_TRUE(t_->flush());
    EXPECT_EQ(output(), "\033[5;10H\033[K\033[7mx\033[27m\a");
    // the first erase also settles the colours: the terminal's own pair
    t_->erase_page();
    t_->flush();
    EXPECT_EQ(output(), "\033[39;49m\033[H\033[2J");
    t_->erase_page();
    t_->flush();
    EXPECT_EQ(output(), "\033[H\033[2J");

    // more than the buffer holds goes out whole
    std::string big;
    for (int i = 0; i < 1000; ++i) big += (char)('a' + i % 26);
    for (char c : big) t_->put_char((unsigned char)c);
    t_->flush();
    EXPECT_EQ(output(), big);
}

TEST_F(Driver, BracketedPasteIsAskedForAndEnded) {
    t_->bracketed_paste(true);   // not open: nothing to ask yet
    EXPECT_EQ(output(), "");
    open_driver();               // asked for: the opening turns it on
    Terminal* t = t_.get();      // reached through the interface alone
    t->bracketed_paste(false);
    EXPECT_EQ(output(), "\033[?2004l");
    t->bracketed_paste(true);
    EXPECT_EQ(output(), "\033[?2004h");
}

// The terminal's own screen: entered at opening where the entry has one,
// left whenever the line is handed back (after the paste mode, entered
// after it), and given up on request, with the signal path's copy.
TEST_F(Driver, TheAlternateScreenIsOneOfTheModes) {
    open_driver();
    t_->bracketed_paste(true);
    output();
    t_->restore_line_settings();
    std::string out = output();
    size_t paste_off = out.find("\033[?2004l"), screen_off = out.find("\033[?1049l");
    ASSERT_NE(paste_off, std::string::npos) << out;
    ASSERT_NE(screen_off, std::string::npos) << out;
    EXPECT_LT(paste_off, screen_off) << "left in the reverse order";
    t_->install_raw_settings();
    out = output();
    size_t screen_on = out.find("\033[?1049h"), paste_on = out.find("\033[?2004h");
    ASSERT_NE(screen_on, std::string::npos) << out;
    EXPECT_LT(screen_on, paste_on) << "entered in order";
    // given up for a while (a shell command's output is read there)
    t_->own_screen(false);
    EXPECT_NE(output().find("\033[?1049l"), std::string::npos);
    t_->restore_line_settings();
    EXPECT_EQ(output().find("\033[?1049l"), std::string::npos) << "left once";
    t_->install_raw_settings();
    EXPECT_EQ(output().find("\033[?1049h"), std::string::npos);
    t_->own_screen(true);
    EXPECT_NE(output().find("\033[?1049h"), std::string::npos);
}

// Mouse reporting is the last of the modes: entered after the others, left
// first, and off at once when asked. A report is one key with its cell; a
// report of an event with no key is skipped over.
TEST_F(Driver, MouseReportingIsOneOfTheModesAndReportsAreKeys) {
    const std::string on = "\033[?1000h\033[?1002h\033[?1006h";
    const std::string off = "\033[?1006l\033[?1002l\033[?1000l";
    t_->mouse_reporting(true);
    ASSERT_EQ(t_->open(), TRUE);
    std::string out = output();
    ASSERT_NE(out.find(on), std::string::npos) << out;
    EXPECT_LT(out.find("\033[?1049h"), out.find(on));
    t_->bracketed_paste(true);
    output();
    t_->restore_line_settings();
    out = output();
    ASSERT_NE(out.find(off), std::string::npos) << out;
    EXPECT_LT(out.find(off), out.find("\033[?2004l")) << "left first";
    t_->install_raw_settings();
    EXPECT_NE(output().find(on), std::string::npos);

    type("\033[<0;12;5M\033[<66;1;1Mx\033[<32;13;6M\033[<0;13;6m");
    EXPECT_EQ(t_->read_key(), MOUS | 'a');
    EXPECT_EQ(t_->mouse_col(), 11);
    EXPECT_EQ(t_->mouse_row(), 4);
    EXPECT_EQ(t_->read_key(), 'x') << "the horizontal wheel is no key";
    EXPECT_EQ(t_->read_key(), MOUS | 'b');
    EXPECT_EQ(t_->mouse_col(), 12);
    EXPECT_EQ(t_->read_key(), MOUS | 'c');
    EXPECT_EQ(t_->mouse_row(), 5);

    t_->mouse_reporting(false);
    EXPECT_EQ(output(), off);
    t_->restore_line_settings();
    EXPECT_EQ(output().find(off), std::string::npos) << "left once";
    t_->install_raw_settings();
    EXPECT_EQ(output().find(on), std::string::npos);
}

// The clipboard: OSC 52 with the text in base64, every length of the last
// group padded.
TEST_F(Driver, TheClipboardGetsTheTextInBase64) {
    open_driver();
    struct Case {
        const char* text;
        const char* sent;
    } cases[] = {
        {"", "\033]52;c;\a"}, {"a", "\033]52;c;YQ==\a"}, {"ab", "\033]52;c;YWI=\a"},
        {"abc", "\033]52;c;YWJj\a"}, {"hello\n\xff", "\033]52;c;aGVsbG8K/w==\a"},
    };
    for (const Case& c : cases) {
        t_->set_clipboard((const unsigned char*)c.text, std::strlen(c.text));
        EXPECT_EQ(output(), c.sent) << c.text;
    }
}

TEST_F(Driver, PaletteReplacesColourStrings) {
    open_driver();
    // xterm defines no c0..c7: its ANSI capabilities draw the colours, and
    // grey on black is its own pair (the background is sent again after it)
    t_->set_fg(1);
    t_->set_bg(2);
    t_->flush();
    EXPECT_EQ(output(), "\033[31m\033[42m");
    t_->set_fg(7);
    t_->flush();
    EXPECT_EQ(output(), "\033[39;49m\033[42m");
    t_->set_bg(0);
    t_->set_fg(9);  // light red: xterm has 8 colours
    t_->flush();
    EXPECT_EQ(output(), "\033[39;49m\033[31m");

    // background strings alone are not used: the ANSI ones still draw
    t_->palette("CLRMAP 10 <bg2>");
    t_->set_bg(2);
    t_->flush();
    EXPECT_EQ(output(), "\033[42m");

    t_->palette("CLRMAP 0 <fg0>");
    t_->palette("CLRMAP 1 <fg1>");
    for (const char* bad : {"CLRMAP 16 <no>", "CLRMAP 1", "CLRMAP 1 ", "CLRMAP x <no>",
                            "CLRMAP 1<no>", "CLRMAP 99999999999999999999 <no>"})
        t_->palette(bad);
    t_->set_fg(1);
    t_->set_fg(1);    // unchanged: not sent again
    t_->set_fg(8);    // the low three bits choose the string
    t_->set_bg(2);
    t_->flush();
    EXPECT_EQ(output(), "<fg1><fg0><bg2>");
    // ending standout sends the colours again
    t_->reverse(false);
    t_->flush();
    EXPECT_EQ(output(), "\033[27m<fg0><bg2>");
}

TEST_F(Driver, PaletteAddsKeySequences) {
    open_driver();
    // key names are the editor's: it reads them and fills the driver's map
    set_palette("KEYMAP FN7 \033[99~");
    set_palette("KEYMAP ^A \033[98~");
    set_palette("KEYMAP FN8 \033OA");   // exists: keeps the old code
    type("\033[99~\033[98~\033OA");
    EXPECT_EQ(keys(3), (std::vector<KeyCode>{SPEC | '7', CTRL | 'A', SPEC | 'P'}));
}

TEST_F(Driver, AnEntryWithoutEraseOrStandout) {
    std::string dir = compile_terminfo(
        "plainterm|test terminal without erase or standout,\n"
        "\tcols#40, lines#12,\n"
        "\tclear=\\E[H\\E[J, cup=\\E[%i%p1%d;%p2%dH, cuu1=\\E[A,\n"
        "\tkcuu1=\\E[A, kcud1=\\E[B,\n");
    ASSERT_FALSE(dir.empty());
    setenv("TERMINFO", dir.c_str(), 1);
    setenv("TERM", "plainterm", 1);
    struct winsize ws = {0, 0, 0, 0};   // no size reported: the entry's
    ioctl(master_, TIOCSWINSZ, &ws);
    ASSERT_EQ(t_->open(), TRUE);
    output();
    EXPECT_EQ(t_->rows, 11);
    EXPECT_EQ(t_->cols, 40);
    EXPECT_FALSE(t_->can_erase_eol);
    EXPECT_FALSE(t_->can_reverse);
    t_->erase_eol();
    t_->reverse(true);
    t_->reverse(false);
    t_->move(0, 0);
    t_->flush();
    EXPECT_EQ(output(), "\033[1;1H");
    type("\033[A\033[B");
    EXPECT_EQ(keys(2), (std::vector<KeyCode>{SPEC | 'P', SPEC | 'N'}));
    t_->close();
    unsetenv("TERMINFO");
    remove_tree(dir);
}

TEST(DriverOutput, FlushWaitsUntilEveryByteIsOut) {
    // output into a small non-blocking pipe read slowly: writes fall short
    // and would block, and every byte must still arrive, in order
    struct winsize ws = {24, 80, 0, 0};
    int master, slave, p[2];
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    ASSERT_EQ(pipe(p), 0);
    fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) | O_NONBLOCK);
    fcntl(p[1], F_SETPIPE_SZ, 4096);
    setenv("TERM", "xterm", 1);
    {
        TestEditor te;
        Terminal* script = ed->term;
        TermcapTerminal t(slave, p[1]);
        ed->term = &t;
        ASSERT_EQ(t.open(), TRUE);
        ASSERT_TRUE(t.flush());
        {
            // what open sent
            char buf[256];
            fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) | O_NONBLOCK);
            while (read(p[0], buf, sizeof buf) > 0) {
            }
            fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) & ~O_NONBLOCK);
        }
        std::string got;
        std::thread reader([&] {
            char buf[100];
            while (got.size() < 20000) {
                struct pollfd pf = {p[0], POLLIN, 0};
                if (poll(&pf, 1, 5000) <= 0) break;   // nothing more is coming
                ssize_t r = read(p[0], buf, sizeof buf);
                if (r <= 0) break;
                got.append(buf, (size_t)r);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        std::string text;
        for (int i = 0; i < 20000; ++i) text += (char)('a' + i % 23);
        for (char c : text) t.put_char((unsigned char)c);
        EXPECT_TRUE(t.flush());
        reader.join();
        EXPECT_EQ(got, text);
        t.close();
        ed->term = script;
    }
    ::close(p[0]);
    ::close(p[1]);
    ::close(master);
    ::close(slave);
}

// ---- the read-ahead below the key decoder ------------------------------------------

TEST_F(Driver, ASequenceSplitAcrossReadsIsOneKey) {
    open_driver();
    // the first read takes the escape and the bracket; the rest comes
    // while the decoder waits for the sequence's next byte
    type("\033[");
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        type("3~x");
    });
    EXPECT_EQ(keys(2), (std::vector<KeyCode>{SPEC | 'D', 'x'}));
    late.join();
    EXPECT_FALSE(t_->input_waiting());
}

TEST_F(Driver, ATimeoutInsideASequenceGivesItsBytesAsKeys) {
    open_driver();
    type("\033[");
    EXPECT_EQ(keys(2), (std::vector<KeyCode>{ESC, '['}));
    // what comes after the timer is a key of its own, and the wait for a
    // first byte is indefinite again
    type("3~");
    EXPECT_EQ(keys(2), (std::vector<KeyCode>{'3', '~'}));
    struct termios now;
    tcgetattr(slave_, &now);
    EXPECT_EQ(now.c_cc[VMIN], 1);
}

TEST_F(Driver, TypeAheadReadIntoTheBufferIsSeenByTheGiveWayCheck) {
    open_driver();
    type("ab\033OAc");
    EXPECT_EQ(t_->read_key(), 'a');
    // the terminal holds nothing more: the rest was read with the a
    int held = -1;
    ASSERT_EQ(ioctl(slave_, FIONREAD, &held), 0);
    EXPECT_EQ(held, 0);
    EXPECT_TRUE(t_->input_waiting());
    EXPECT_EQ(t_->pending_input(), 5);  // bytes, not keys
    EXPECT_EQ(keys(3), (std::vector<KeyCode>{'b', SPEC | 'P', 'c'}));
    EXPECT_FALSE(t_->input_waiting());
    EXPECT_EQ(t_->pending_input(), 0);
}
