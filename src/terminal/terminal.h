// The terminal: its geometry and its operations. The editor above this
// interface runs unchanged on the real termcap driver and on the scripted
// in-memory terminal of the tests.
#pragma once

#include "core/records.h"

class Terminal {
public:
    virtual ~Terminal() = default;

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

    // key input: a decoded KeyCode, type-ahead, and one key pushed back
    virtual KeyCode read_key() = 0;
    virtual bool input_waiting() = 0;
    virtual void push_back_key(KeyCode k) = 0;

    // window-size changes: true once per pending change; apply_new_size
    // then reads the new size into the geometry
    virtual bool take_resize() { return false; }
    virtual void apply_new_size() {}
    // Called while read_key waits for a key and a size change arrives, so
    // the screen can be redrawn before the next key (it should call
    // take_resize). The wait goes on afterwards: a size change is no key.
    virtual void set_resize_hook(void (*)()) {}
    // the terminal hung up: no more keys will come
    virtual bool is_gone() const { return false; }
    // $palette
    virtual void palette(const char*) {}
};
