// A fresh editor on a scripted terminal, for unit and scenario tests.
//
// Buffer text is written as the file would hold it: every line followed by
// "\n". The sign DOT marks the dot and MARK mark 0; neither can occur in
// test text.
#pragma once

#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "core/editor.h"
#include "terminal/script_terminal.h"

inline const std::string DOT = "\u2038";   // ‸
inline const std::string MARK = "\u2020";  // †

// Opened with editor_open and closed with editor_close, as the program
// does; the newest TestEditor is the running one, and set_text and run
// make theirs the running one for as long as they take.
class TestEditor {
public:
    explicit TestEditor(int rows = 24, int cols = 80);
    ~TestEditor();
    TestEditor(const TestEditor&) = delete;
    TestEditor& operator=(const TestEditor&) = delete;

    ScriptTerminal& term() { return *term_; }
    Editor& editor() { return *ed_; }

    // Replaces the current buffer's text (no undo, not marked changed) and
    // places the dot (and mark 0) where the signs are.
    void set_text(const std::string& text);
    void set_text(Buffer* bp, const std::string& text);
    // The current buffer's text with the current window's dot (and mark 0
    // when with_mark) marked.
    std::string text(bool with_dot = true, bool with_mark = false) const;
    std::string text_of(Buffer* bp) const;

    // Queues keys written in key text: plain characters, "^c" a control
    // key, "M-" the escape key before the next key, "FNc" a function key,
    // "A-c" and "S-c" alt and shifted keys, "\\" escapes the next character.
    void keys(const std::string& keytext);
    // Runs the edit loop until the queued keys are used up.
    int run();
    // Queues and runs.
    int type(const std::string& keytext) { keys(keytext); return run(); }

    std::string message() const;        // last message written
    std::string row(int r) const { return term_->row_text(r); }

private:
    ScriptTerminal* term_;
    Editor* ed_;
};

// The bytes of a file (empty when it cannot be read).
std::string file_text(const std::string& path);

// Test text written with '@' for the dot and '*' for mark 0.
std::string S(const std::string& s);

// Runs one command as the loop does: fresh history bits, kept afterwards as
// the previous command's.
int cmd(CommandFn fn, int f, int n);

// Parses key text into raw key codes as typed (see TestEditor::keys).
std::vector<int> parse_key_text(const std::string& keytext);
