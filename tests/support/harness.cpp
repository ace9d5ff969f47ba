/*
 * Plays tests against a real editor on a scripted terminal. Signed text is split into lines and a
 * position, the buffer's ring of lines is rebuilt from them, key text becomes key codes queued on
 * the terminal, and the edit loop uses them up; the buffer is then written out with the signs put
 * back for comparing. Two file-level variables span all open editors, so line memory is compared
 * once the last of them closes.
 */
#include "support/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "text/line.h"
#include "text/linemem.h"
#include "text/linenum.h"
#include "text/mem.h"

// Line memory is not the heap's, so the leak checker does not see it: when
// the last editor of a test closes, every line it made must be gone.
static int editors_open = 0;
static size_t line_memory_before = 0;

TestEditor::TestEditor(int rows, int cols) {
    // The baseline is read before editor_open, so lines the editor makes while opening count as
    // its own. Editors opened while another is open share the first one's baseline.
    if (editors_open++ == 0) line_memory_before = linemem_in_use();
    term_ = new ScriptTerminal(rows, cols);
    ed_ = editor_open(term_);
    if (!ed_) {
        // A constructor has no result to fail with, and the other methods use ed_ without a check,
        // so the test program stops here.
        ADD_FAILURE() << "editor_open failed";
        std::abort();
    }
}

TestEditor::~TestEditor() {
    {
        // editor_close takes no argument and works on the running editor. The scope ends before
        // the terminal is deleted.
        EditorScope use(ed_);
        editor_close();
    }
    delete term_;
    if (--editors_open == 0) {
        EXPECT_EQ(linemem_in_use(), line_memory_before) << "line memory left behind by the editor";
    }
}

void TestEditor::set_text(const std::string& text) { set_text(ed_->cur_buffer, text); }

void TestEditor::set_text(Buffer* bp, const std::string& in) {
    EditorScope use(ed_);
    // strip the signs, remembering where they were (line index, offset)
    int dot_l = -1, dot_o = 0, mark_l = -1, mark_o = 0;
    std::vector<std::string> lines;
    std::string cur;
    bool pending = false;  // a line has been started
    for (size_t i = 0; i < in.size();) {
        if (in.compare(i, DOT.size(), DOT) == 0) {
            // The index is that of the line still being gathered, and the offset counts its bytes
            // without signs. If a sign occurs twice, the later one counts.
            dot_l = (int)lines.size();
            dot_o = (int)cur.size();
            pending = pending || false;
            i += DOT.size();
            continue;
        }
        if (in.compare(i, MARK.size(), MARK) == 0) {
            mark_l = (int)lines.size();
            mark_o = (int)cur.size();
            i += MARK.size();
            continue;
        }
        if (in[i] == '\n') {
            lines.push_back(cur);
            cur.clear();
            pending = false;
        } else {
            cur += in[i];
            pending = true;
        }
        ++i;
    }
    // A last line without "\n" is kept, but a sign alone does not start a line: "a\n" followed by
    // DOT makes one line, with the dot at index 1, past the end.
    if (pending) lines.push_back(cur);

    // free the old lines directly, then build the new ring
    TextLine* hp = bp->header;
    while (hp->succ() != hp) {
        TextLine* lp = hp->succ();
        hp->set_succ(lp->succ());
        lp->succ()->set_pred(hp);
        mem_free(lp);  // lines read from files are packed
    }
    hp->set_succ(hp);
    hp->set_pred(hp);
    bp->line_count = 0;  // kept by line_append_bytes from here on
    // The saved dot may have been on a freed line, so it rests on the header while lines are
    // appended.
    bp->saved.dot_line = hp;
    for (auto& l : lines)
        line_append_bytes(bp, reinterpret_cast<const unsigned char*>(l.data()), (int)l.size());
    lnum_forget(bp);

    auto line_at = [&](int idx) {
        TextLine* lp = hp->succ();
        // Stops at the header, so an index past the last line yields the header, which stands for
        // the end of the buffer.
        for (int k = 0; k < idx && lp != hp; ++k) lp = lp->succ();
        return lp;
    };
    // Without a DOT the dot goes to the start of the first line, or to the header at offset 0 when
    // the buffer is empty.
    TextLine* dl = dot_l >= 0 ? line_at(dot_l) : hp->succ();
    int doff = dot_l >= 0 ? dot_o : 0;
    if (dl == hp) doff = 0;
    // Windows on all screens are visited, not just the shown one, since each holds its own
    // pointers into the old lines.
    for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next)
        for (Window* wp = sp->first_window; wp; wp = wp->win_next) {
            if (wp->buffer != bp) continue;
            wp->top_line = hp->succ();
            wp->dot_line = dl;
            wp->dot_off = doff;
            for (int m = 0; m < NMARKS; ++m) {
                wp->mark_line[m] = nullptr;
                wp->mark_off[m] = 0;
            }
            if (mark_l >= 0) {
                wp->mark_line[0] = line_at(mark_l);
                wp->mark_off[0] = wp->mark_line[0] == hp ? 0 : mark_o;
            }
            wp->win_flags |= W_FULL | W_MODELINE | W_REFRAME;
        }
    bp->saved.dot_line = dl;
    bp->saved.dot_off = doff;
    bp->buf_flags &= ~B_CHANGED;
}

// The header is walked last as an empty line, so a dot at the end of the buffer shows after the
// final "\n". Where both signs fall on one spot, MARK is written before DOT.
std::string TestEditor::text(bool with_dot, bool with_mark) const {
    Buffer* bp = ed_->cur_buffer;
    Window* wp = ed_->cur_window;
    std::string s;
    TextLine* hp = bp->header;
    for (TextLine* lp = hp->succ();; lp = lp->succ()) {
        int n = lp == hp ? 0 : lp->used_len;
        // Runs one past the last byte, because a position may stand at the end of a line.
        for (int i = 0; i <= n; ++i) {
            if (with_mark && wp->mark_line[0] == lp && wp->mark_off[0] == i) s += MARK;
            if (with_dot && wp->dot_line == lp && wp->dot_off == i) s += DOT;
            if (i < n) s += (char)lp->text()[i];
        }
        if (lp == hp) break;
        s += '\n';
    }
    return s;
}

std::string TestEditor::text_of(Buffer* bp) const {
    std::string s;
    for (TextLine* lp = bp->header->succ(); lp != bp->header; lp = lp->succ()) {
        s.append(reinterpret_cast<const char*>(lp->text()), lp->used_len);
        s += '\n';
    }
    return s;
}

// Tries the prefixes in order and takes a character as itself when nothing follows to complete
// one, so a "^" at the very end is a plain "^".
std::vector<int> parse_key_text(const std::string& t) {
    std::vector<int> out;
    size_t i = 0;
    auto plain = [&](unsigned char c) -> int {
        // A raw control byte becomes CTRL with its letter: 0x0D ^ 0x40 is 0x4D, so a carriage
        // return is CTRL | 'M'.
        if (c < 0x20) return CTRL | (c ^ 0x40);
        if (c == 0x7F) return CTRL | '?';
        return c;
    };
    while (i < t.size()) {
        unsigned char c = t[i];
        if (c == '\\' && i + 1 < t.size()) {
            out.push_back(plain(t[i + 1]));
            i += 2;
        } else if (c == '^' && i + 1 < t.size()) {
            unsigned char k = t[i + 1];
            if (k == '@') k = ' ';
            out.push_back(CTRL | k);
            i += 2;
        } else if (t.compare(i, 2, "M-") == 0 && i + 2 < t.size()) {
            // Only the prefix is consumed, and the next round parses what follows: "M-^x" gives
            // CTRL | '[' and then CTRL | 'x'.
            out.push_back(CTRL | '[');
            i += 2;
        } else if (t.compare(i, 2, "FN") == 0 && i + 2 < t.size()) {
            unsigned char k = t[i + 2];
            if (k == '^' && i + 3 < t.size()) {
                out.push_back(SPEC | CTRL | (unsigned char)t[i + 3]);
                i += 4;
            } else {
                out.push_back(SPEC | k);
                i += 3;
            }
        } else if (t.compare(i, 2, "A-") == 0 && i + 2 < t.size()) {
            out.push_back(ALTD | (unsigned char)t[i + 2]);
            i += 3;
        } else if (t.compare(i, 2, "S-") == 0 && i + 2 < t.size()) {
            out.push_back(SHFT | (unsigned char)t[i + 2]);
            i += 3;
        } else {
            out.push_back(plain(c));
            ++i;
        }
    }
    return out;
}

void TestEditor::keys(const std::string& keytext) {
    for (int k : parse_key_text(keytext)) term_->add_key(k);
}

int TestEditor::run() {
    EditorScope use(ed_);
    // Clears a quit request left by an earlier run, so that one editor can be run repeatedly.
    ed->loop.quit_requested = false;
    return edit_loop();
}

std::string TestEditor::message() const { return ed_->disp.last_message; }

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// There is no escape: text that needs a real '@' or '*' must be written with DOT and MARK
// directly.
std::string S(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '@') r += DOT;
        else if (c == '*') r += MARK;
        else r += c;
    }
    return r;
}

// Works on the running editor, so one must be open. Flags that fn sets reach the next command
// through prev_cmd_flags.
int cmd(CommandFn fn, int f, int n) {
    ed->cmd_flags = 0;
    int r = fn(f, n);
    ed->prev_cmd_flags = ed->cmd_flags;
    return r;
}
