// An in-memory terminal for tests: a grid of cells with reverse video and
// colour per cell, a cursor, and a queue of scripted keys. When the script
// runs out every read answers NO_KEY and reports the input as ended, so the
// editor quits and nothing waits for a key that will never come.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "terminal/terminal.h"

class ScriptTerminal : public Terminal {
public:
    struct Cell {
        unsigned char ch = ' ';
        bool rev = false;
        int fg = 7;
        int bg = 0;
    };

    // total_rows counts the message line.
    ScriptTerminal(int total_rows = 24, int width = 80);

    // scripted input; more of it starts the count of reads past its end
    // again
    void add_key(KeyCode k) {
        keys_.push_back(k);
        ended_reads_ = 0;
    }
    void add_text(const std::string& s);  // plain bytes, control chars as CTRL
    // A mouse key k (is_mouse_key) at a 0-based column and row.
    void add_mouse(KeyCode k, int col, int row) {
        keys_.push_back(MOUSE_MARK);
        keys_.push_back(k);
        keys_.push_back(col);
        keys_.push_back(row);
        ended_reads_ = 0;
    }
    // What the editor asked to report (mouse reporting) and the texts it
    // handed to the clipboard, oldest first.
    bool mouse_reported() const { return mouse_on_; }
    const std::vector<std::string>& clipboard() const { return clipboard_; }
    size_t keys_left() const { return keys_.size(); }
    bool script_ended() const { return ended_reads_ > 0; }

    // inspection
    std::string row_text(int row) const;        // trailing blanks removed
    const Cell& cell(int row, int col) const { return grid_[row][col]; }
    int cursor_row() const { return crow_; }
    int cursor_col() const { return ccol_; }
    int beeps() const { return beeps_; }
    long bytes_out() const { return bytes_out_; }
    void reset_bytes_out() { bytes_out_ = 0; }
    void resize(int total_rows, int width);  // reported to the loop as a size change
    // A size change arriving, in the script, while the editor waits for the
    // next key: as the real driver does, it calls the resize hook then.
    void add_resize(int total_rows, int width);
    // The screen's rows as they are when the editor asks for the key after
    // this point of the script, kept in snapshots().
    void add_snapshot() { keys_.push_back(SNAPSHOT_MARK); }
    const std::vector<std::vector<std::string>>& snapshots() const { return snapshots_; }

    // Terminal
    int open() override;
    void close() override {}
    void kbd_open() override {}
    void kbd_close() override {}
    int get_char() override;
    void put_char(int c) override;
    bool flush() override { return true; }
    void move(int row, int col) override;
    void erase_eol() override;
    void erase_page() override;
    void clear_desktop() override { erase_page(); }
    void beep() override { ++beeps_; }
    void reverse(bool on) override { rev_ = on; }
    int set_resolution(int) override { return TRUE; }
    void set_fg(int c) override { fg_ = c; }
    void set_bg(int c) override { bg_ = c; }
    bool has_colours() const override { return colours_; }
    // Whether the terminal says it has colours (no, until a test says so).
    void set_colours(bool on) { colours_ = on; }
    KeyCode read_key() override;
    bool input_waiting() override {
        return !pushed_.empty() || (!keys_.empty() && !hide_typeahead_);
    }
    // Queued keys no longer count as type-ahead, so every key is followed
    // by a full redisplay, as when a person types slowly.
    void hide_typeahead(bool on) { hide_typeahead_ = on; }
    void push_back_key(KeyCode k) override { pushed_.push_back(k); }
    KeyRead last_read() const override { return last_read_; }
    bool take_resize() override;
    void apply_new_size() override;
    void set_resize_hook(void (*hook)()) override { resize_hook_ = hook; }
    void mouse_reporting(bool on) override { mouse_on_ = on; }
    void set_clipboard(const unsigned char* text, size_t len) override {
        clipboard_.emplace_back((const char*)text, len);
    }

private:
    std::vector<std::vector<Cell>> grid_;
    std::deque<KeyCode> keys_;
    std::deque<KeyCode> pushed_;
    int crow_ = 0, ccol_ = 0;
    bool rev_ = false;
    int fg_ = 7, bg_ = 0;
    int beeps_ = 0;
    long bytes_out_ = 0;
    long ended_reads_ = 0;
    KeyRead last_read_ = KeyRead::key;
    bool resize_pending_ = false;
    bool hide_typeahead_ = false;
    bool colours_ = false;
    int new_rows_ = 0, new_cols_ = 0;
    void (*resize_hook_)() = nullptr;
    static constexpr KeyCode RESIZE_MARK = -1;  // in keys_: the next size in sizes_
    static constexpr KeyCode SNAPSHOT_MARK = -2;
    static constexpr KeyCode MOUSE_MARK = -3;   // in keys_: a key, its column and row
    bool mouse_on_ = false;
    std::vector<std::string> clipboard_;
    std::deque<std::pair<int, int>> sizes_;
    std::vector<std::vector<std::string>> snapshots_;
};
