/*
 * Output is drawn into grid_ at the cursor, and input is replayed from keys_, where negative marks
 * stand among the keys for events such as a size change or a snapshot. read_key acts on those
 * marks as it reaches them, so an event happens at its exact place in the script. A size change
 * takes two steps: resize records the new size and raises a flag for take_resize, and the grid
 * keeps its old shape until apply_new_size runs.
 */
#include "terminal/script_terminal.h"

#include <cstdio>
#include <cstdlib>

// The grid has a row for the message line but rows leaves it out: 24 total rows give rows = 23 and
// grid rows 0 to 23.
ScriptTerminal::ScriptTerminal(int total_rows, int width) {
    max_rows = total_rows - 1;
    rows = total_rows - 1;
    max_cols = width;
    cols = width;
    grid_.assign(total_rows, std::vector<Cell>(width));
}

void ScriptTerminal::add_text(const std::string& s) {
    for (unsigned char c : s) {
        // Flipping bit 0x40 turns a control byte into its letter: 0x01 becomes 0x41, so it is
        // queued as CTRL | 'A'.
        if (c < 0x20)
            keys_.push_back(CTRL | (c ^ 0x40));
        else if (c == 0x7F)
            keys_.push_back(CTRL | '?');
        else
            keys_.push_back(c);
    }
}

std::string ScriptTerminal::row_text(int row) const {
    std::string s;
    if (row < 0 || row >= (int)grid_.size()) return s;
    for (const Cell& c : grid_[row]) s += (char)c.ch;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void ScriptTerminal::resize(int total_rows, int width) {
    new_rows_ = total_rows;
    new_cols_ = width;
    resize_pending_ = true;
}

void ScriptTerminal::apply_new_size() {
    if (new_rows_ < 4) new_rows_ = 4;
    if (new_cols_ < 3) new_cols_ = 3;
    // The old contents are discarded, so the screen stays blank until it is drawn again.
    grid_.assign(new_rows_, std::vector<Cell>(new_cols_));
    rows = new_rows_ - 1;
    cols = new_cols_;
    // The maxima only grow; a smaller screen leaves them as they were.
    if (rows > max_rows) max_rows = rows;
    if (cols > max_cols) max_cols = cols;
    crow_ = ccol_ = 0;
}

void ScriptTerminal::add_resize(int total_rows, int width) {
    // Marks and sizes are queued in step, so the front of sizes_ belongs to the next mark read.
    keys_.push_back(RESIZE_MARK);
    sizes_.emplace_back(total_rows, width);
}

bool ScriptTerminal::take_resize() {
    bool r = resize_pending_;
    resize_pending_ = false;
    return r;
}

int ScriptTerminal::open() {
    // keep rows/cols as constructed; a reopen after suspension changes nothing
    return TRUE;
}

int ScriptTerminal::get_char() { return read_key(); }

KeyCode ScriptTerminal::read_key() {
    last_read_ = KeyRead::key;
    if (!pushed_.empty()) {
        KeyCode k = pushed_.front();
        pushed_.pop_front();
        return k;
    }
    // Marks are no keys, and several may stand in a row, so the loop runs until something else is
    // in front. Pushed-back keys were served above, so a mark waits until they are used up.
    while (!keys_.empty() && (keys_.front() == RESIZE_MARK || keys_.front() == SNAPSHOT_MARK)) {
        KeyCode mark = keys_.front();
        keys_.pop_front();
        if (mark == SNAPSHOT_MARK) {
            std::vector<std::string> rows_now;
            for (int r = 0; r < (int)grid_.size(); ++r) rows_now.push_back(row_text(r));
            snapshots_.push_back(std::move(rows_now));
            continue;
        }
        resize(sizes_.front().first, sizes_.front().second);
        sizes_.pop_front();
        if (resize_hook_) resize_hook_();
    }
    if (!keys_.empty() && keys_.front() == MOUSE_MARK && keys_.size() >= 4) {
        keys_.pop_front();
        KeyCode k = keys_.front();
        keys_.pop_front();
        mouse_col_ = keys_.front();
        keys_.pop_front();
        mouse_row_ = keys_.front();
        keys_.pop_front();
        return k;
    }
    if (!keys_.empty()) {
        KeyCode k = keys_.front();
        keys_.pop_front();
        return k;
    }
    // The script is over: end the session. A routine that keeps reading
    // after many aborts would hang a real user too; stop the test loudly.
    if (++ended_reads_ > 10000) {
        std::fprintf(stderr, "ScriptTerminal: keys read long after the script ended\n");
        std::abort();
    }
    last_read_ = KeyRead::input_ended;
    return NO_KEY;
}

void ScriptTerminal::put_char(int c) {
    ++bytes_out_;
    int total = (int)grid_.size();
    int width = grid_.empty() ? 0 : (int)grid_[0].size();
    unsigned char ch = (unsigned char)c;
    if (ch == '\r') {
        ccol_ = 0;
        return;
    }
    if (ch == '\n') {
        if (crow_ < total - 1) ++crow_;
        return;
    }
    if (ch == '\b') {
        if (ccol_ > 0) --ccol_;
        return;
    }
    if (ch == 7) {
        ++beeps_;
        return;
    }
    // move stores any position unchecked, so a character outside the grid is dropped here.
    if (crow_ >= 0 && crow_ < total && ccol_ >= 0 && ccol_ < width) {
        Cell& cell = grid_[crow_][ccol_];
        cell.ch = ch;
        cell.rev = rev_;
        cell.fg = fg_;
        cell.bg = bg_;
    }
    // The cursor stops at the last column instead of wrapping: at width 80, further characters
    // overwrite column 79.
    if (ccol_ < width - 1) ++ccol_;
}

void ScriptTerminal::move(int row, int col) {
    crow_ = row;
    ccol_ = col;
}

void ScriptTerminal::erase_eol() {
    if (crow_ < 0 || crow_ >= (int)grid_.size()) return;
    auto& r = grid_[crow_];
    for (int c = ccol_; c < (int)r.size(); ++c) r[c] = Cell{' ', false, fg_, bg_};
}

void ScriptTerminal::erase_page() {
    for (auto& r : grid_)
        for (auto& c : r) c = Cell{' ', false, fg_, bg_};
    crow_ = ccol_ = 0;
}
