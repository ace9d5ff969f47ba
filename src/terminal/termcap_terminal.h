// The real terminal: termcap through ncurses, raw mode through termios.
#pragma once

#include <memory>
#include <string>

#include "terminal/input_buffer.h"
#include "terminal/keyseq.h"
#include "terminal/terminal.h"

struct termios;  // kept out of the header: <termios.h> defines many macros

class TermcapTerminal : public Terminal {
public:
    // The largest screen taken, whatever the environment or the terminal
    // says: each cell of a larger one costs memory in two screen images.
    static constexpr int MAX_LINES = 1000, MAX_COLUMNS = 1000;
    const char* open_notice() const override { return notice_.c_str(); }

    // The terminal read from in_fd and written to out_fd (tests pass the
    // slave of a pseudo-terminal).
    explicit TermcapTerminal(int in_fd = 0, int out_fd = 1);
    ~TermcapTerminal() override;
    TermcapTerminal(const TermcapTerminal&) = delete;
    TermcapTerminal& operator=(const TermcapTerminal&) = delete;

    // Terminal
    int open() override;   // FALSE after printing why on the standard error
    void close() override;
    void kbd_open() override;
    void kbd_close() override;
    int get_char() override;
    void put_char(int c) override;
    bool flush() override;
    void move(int row, int col) override;
    void erase_eol() override;
    void erase_page() override;
    void clear_desktop() override { erase_page(); }
    void beep() override { put_char(7); }
    void reverse(bool on) override;
    int set_resolution(int) override { return TRUE; }
    void set_fg(int c) override;
    void set_bg(int c) override;
    bool has_colours() const override { return !colour_[0].empty() || !af_.empty(); }
    KeyCode read_key() override;
    bool input_waiting() override;
    void push_back_key(KeyCode k) override;
    KeyRead last_read() const override { return last_read_; }
    // Input ended (hangup): read_key only answers NO_KEY now.
    bool hung_up() const override { return in_gone_; }
    int end_request() const override;
    void saving_before_end(bool on) override;
    KeySeqResult map_key_sequence(const char* seq, KeyCode code) override;
    // Restore writes "is" and installs the settings found when the editor
    // started. Install, after a shell command, reports a size that changed
    // meanwhile as a pending size change.
    int restore_line_settings() override;
    int install_raw_settings() override;
    bool job_control() const override { return true; }
    void bracketed_paste(bool on) override;
    void own_screen(bool on) override;
    void mouse_reporting(bool on) override;
    void set_clipboard(const unsigned char* text, size_t len) override;
    int read_paste(unsigned char* buf, int size) override;
    bool take_resize() override;
    void apply_new_size() override;
    void palette(const char* value) override;   // CLRMAP entries

    // map_key_sequence as TRUE when the sequence is in the map.
    int add_key_sequence(const char* seq, KeyCode code);
    void set_resize_hook(void (*hook)()) override { resize_hook_ = hook; }
    // Bytes the terminal holds unread, or 1 for queued keys ($pending).
    int pending_input();
    const KeySeqMap& key_map() const { return map_; }
    bool raw_mode() const { return raw_in_force_; }

protected:
    static constexpr int NO_BYTE = -1;   // no byte: timed out, interrupted or gone
    // In the input queue: a mouse key and its column and row follow.
    static constexpr int MOUSE_REPORT = -2;
    // The byte sources of the decoder: the first byte of a key (waits as
    // long as it takes) and a following byte (waits half a second).
    // Overridden by the decoder's fuzz target.
    virtual int read_first_byte();
    virtual int read_following_byte();

private:
    enum ReadMode { READ_NONE, READ_FIRST, READ_FOLLOWING };
    static constexpr int NOUTPUT = 4096;
    static constexpr int NINPUT = 64;

    void send(const std::string& cap);
    void write_direct(const unsigned char* s, size_t len);
    void set_read_mode(ReadMode m);
    void fill_input_queue();
    void queue_mouse_report(const unsigned char* seq, int len);
    bool carry_if_key_starts(int b);
    void follow_map(int node, int start);
    int map_code(const unsigned char* seq, int len) const;
    void read_after_escape(int start);
    bool wait_for_byte(int ms);
    int read_raw_chunk(unsigned char* buf, int size, int timeout_ms);
    void queue_append(int v);
    void put_cap(const char* s);
    void set_geometry(int lines, int columns);
    void note_size_change();

    // The terminal modes the editor sets while it holds the line in raw
    // settings, one entry each: the bytes that enter and leave it, and
    // whether it is asked for. They are entered in this order when the
    // line goes raw (or the mode is asked for), left in the reverse order
    // when the line is handed back (exit, suspension, shell commands), and
    // left by the signal path too.
    enum { MODE_ALT_SCREEN, MODE_PASTE, MODE_MOUSE, NMODES };
    struct Mode {
        std::string on, off;
        bool wanted = false;
    };
    Mode modes_[NMODES];
    void set_mode(int m, bool on);
    void enter_modes();
    void leave_modes();
    void note_modes_for_signals();

    int in_fd_, out_fd_;
    // capability strings: an empty string is an absent capability
    std::string cl_, cm_, ce_, se_, so_, is_, ks_, ke_, vb_, ho_, up_;
    std::string colour_[16];   // c0..c7 then d0..d7
    std::string af_, ab_, op_; // ANSI foreground, background, original pair
    int ncolours_ = 0;         // colours of the ANSI capabilities
    int cur_fg_ = -1, cur_bg_ = -1;
    void send_ansi_colour(const std::string& cap, int c);
    void set_colour(bool fg, int c);

    std::unique_ptr<struct termios> saved_;   // settings found at open
    std::unique_ptr<struct termios> raw_;
    bool raw_in_force_ = false;
    bool have_saved_ = false;   // saved_ holds the settings found at start-up
    bool opening_ = false;
    bool opened_ = false;
    ReadMode mode_ = READ_NONE;

    unsigned char output_buffer_[NOUTPUT];
    int out_len_ = 0;
    bool out_gone_ = false;

    InputBuffer in_buf_;   // bytes read and not yet decoded
    int input_queue_[NINPUT];
    // a byte that broke a sequence and begins the next key, NO_BYTE none
    int carried_ = NO_BYTE;
    int q_read_ = 0, q_write_ = 0;
    bool in_gone_ = false;
    bool dropped_ = false;   // the last sequence read was taken as no key
    KeyRead last_read_ = KeyRead::key;
    // keys handed back for re-reading, oldest first
    static constexpr int NPUSHED = 64;
    KeyCode pushed_[NPUSHED] = {};
    int pushed_head_ = 0, pushed_count_ = 0;

    // bracketed paste: bytes read raw and not handed out yet (the
    // byte readers take those after a paste first); how
    // much of the end marker the last bytes matched; bytes held back while
    // they might have begun it
    unsigned char paste_chunk_[4096];
    int chunk_pos_ = 0, chunk_len_ = 0;
    int marker_matched_ = 0;
    unsigned char held_[8];
    int held_pos_ = 0, held_len_ = 0;

    KeySeqMap map_;
    // milliseconds an escape waits for the rest of a sequence ($ESCDELAY)
    static constexpr int DEFAULT_ESC_DELAY = 500;
    int esc_delay_ms_ = DEFAULT_ESC_DELAY;
    void (*resize_hook_)() = nullptr;
    int hooked_generation_ = 0;
    std::string notice_;   // see open_notice
};

// A new driver for the terminal on standard input and output.
Terminal* make_termcap_terminal();
// Restores the line settings if raw mode is in force (for fatal exits);
// async-signal-safe.
void termcap_emergency_restore();
