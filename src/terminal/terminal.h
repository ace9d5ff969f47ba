// The terminal: its geometry and its operations. The editor above this
// interface runs unchanged on the real termcap driver and on the scripted
// in-memory terminal of the tests. Everything the editor needs of a
// terminal is here; a driver reads and writes no editor state, and tells
// what happened (a size change, a hangup) as a state the editor asks for.
#pragma once

#include "core/records.h"
#include "terminal/keydecode.h"
#include "terminal/keyseq.h"

// How the last read_key went.
enum class KeyRead {
    key,           // a key came
    input_ended,   // no key will come: the input ran out (a test script)
    hung_up,       // no key will come: the terminal went away
    signalled,     // the wait was cut short by a signal asking the editor to end
};

class Terminal {
public:
    virtual ~Terminal() = default;

    // What read_key answers when no key can come (the abort key's default).
    static constexpr KeyCode NO_KEY = CTRL | 'G';

    // geometry
    int max_rows = 120;   // rows above the message line the images can hold
    int rows = 0;         // rows above the message line; message line is row `rows`
    int max_cols = 132;
    int cols = 0;
    int row_origin = 0;
    int col_origin = 0;
    int margin = 8;       // margin of a shifted current line
    int scroll_size = 64; // jump of a shifted current line
    int pause = 10;       // $tpause

    bool can_erase_eol = true;
    bool can_reverse = false;
    // the colours a driver with colours clears the page to (the editor
    // keeps them at its global colours)
    int page_fg = 7;
    int page_bg = 0;

    // operations
    virtual int open() = 0;       // TRUE on success
    virtual void close() = 0;
    virtual void kbd_open() = 0;
    virtual void kbd_close() = 0;
    virtual int get_char() = 0;
    virtual void put_char(int c) = 0;
    virtual bool flush() = 0;
    virtual void move(int row, int col) = 0;
    virtual void erase_eol() = 0;
    virtual void erase_page() = 0;
    virtual void clear_desktop() = 0;
    virtual void beep() = 0;
    virtual void reverse(bool on) = 0;
    virtual int set_resolution(int n) = 0;
    virtual void set_fg(int c) = 0;
    virtual void set_bg(int c) = 0;
    // Whether the terminal shows colours (set_fg and set_bg do something).
    virtual bool has_colours() const { return false; }

    // Key input: a decoded KeyCode, type-ahead, and keys pushed back. When
    // no key can come any more read_key answers NO_KEY and last_read says
    // why; the editor's key reader asks after every read and decides what
    // ends.
    virtual KeyCode read_key() = 0;
    virtual bool input_waiting() = 0;
    virtual void push_back_key(KeyCode k) = 0;
    virtual KeyRead last_read() const { return KeyRead::key; }
    // The terminal went away: no key will ever come, and output is dropped.
    virtual bool hung_up() const { return false; }
    // A signal asked the editor to end (hangup, terminate, interrupt,
    // quit): its number, 0 while none came. The handler only notes it; a
    // wait for a key returns NO_KEY with last_read signalled.
    virtual int end_request() const { return 0; }
    // While on, the editor is saving before it ends: another such signal
    // ends the program at once (the line settings put back).
    virtual void saving_before_end(bool) {}
    // Enters a byte sequence the terminal sends for a key into the key map.
    // A terminal without a key map takes nothing (ignored).
    virtual KeySeqResult map_key_sequence(const char*, KeyCode) { return KeySeqResult::ignored; }

    // Line settings: lifted for a shell command or a suspension and put
    // back afterwards (restore writes the initialisation string first).
    // TRUE when done, and on a terminal without line settings.
    virtual int restore_line_settings() { return TRUE; }
    virtual int install_raw_settings() { return TRUE; }
    // Whether the editor on this terminal runs under job control, so that
    // suspension stops its process group. A terminal without (a test
    // script) is handed back and taken again at once.
    virtual bool job_control() const { return false; }
    // Asks the terminal to mark pasted text (bracketed paste) or to stop.
    // While it is asked to, pasted text arrives as the key PASTE_BEGIN, its
    // bytes, and PASTE_END; line settings lifted and put back take the mode
    // with them.
    virtual void bracketed_paste(bool) {}
    // Asks the terminal to draw on a screen of its own (the alternate
    // screen), so that the one it had comes back when the line is handed
    // back, or to draw on that one: asked for at opening where the
    // terminal has one. A shell command's output is read there.
    virtual void own_screen(bool) {}
    // Asks the terminal to report the mouse (presses, drags with a button
    // held, releases and the wheel, in the SGR encoding) or to stop. While
    // it is asked to, a mouse event arrives as a key for which is_mouse_key
    // holds, its cell then given by mouse_col and mouse_row; line settings
    // lifted and put back take the mode with them.
    virtual void mouse_reporting(bool) {}
    // The cell of the last mouse key read_key gave: 0-based column and row.
    int mouse_col() const { return mouse_col_; }
    int mouse_row() const { return mouse_row_; }
    // Hands text to the terminal's clipboard (the terminal may refuse it
    // unseen). A terminal without one takes nothing.
    virtual void set_clipboard(const unsigned char*, size_t) {}
    // After PASTE_BEGIN: up to size bytes of the pasted text, as they came;
    // 0 when they are all read (the end marker came, or none will come).
    // This one takes them as keys; a driver reads them raw.
    virtual int read_paste(unsigned char* buf, int size) {
        if (paste_done_) {
            paste_done_ = false;
            return 0;
        }
        int n = 0;
        while (n < size) {
            KeyCode k = read_key();
            if (k == PASTE_END || last_read() != KeyRead::key) {
                paste_done_ = n > 0;
                break;
            }
            if (k & ~(CTRL | 0xFF)) continue;   // a key that is no byte
            buf[n++] = (unsigned char)((k & CTRL) ? ((k & 0xFF) ^ 0x40) : k);
        }
        return n;
    }

protected:
    bool paste_done_ = false;   // the end came with the last bytes handed out
    int mouse_col_ = 0, mouse_row_ = 0;

public:
    // Window-size changes: true once per pending change; apply_new_size
    // then reads the new size into the geometry.
    virtual bool take_resize() { return false; }
    virtual void apply_new_size() {}
    // Called while read_key waits for a key and a size change arrives, so
    // the screen can be redrawn before the next key (it should call
    // take_resize). The wait goes on afterwards: a size change is no key.
    virtual void set_resize_hook(void (*)()) {}

    // $palette: colour maps ("CLRMAP n sequence") and whatever else the
    // driver understands
    virtual void palette(const char*) {}

    // What open had to settle for and the user should be told once the
    // screen is up (a size larger than the editor takes, say), or "".
    virtual const char* open_notice() const { return ""; }
};
