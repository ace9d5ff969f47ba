// Random sequences of the line primitives against a plain list of strings:
// after every step the buffer holds the model's text and the dot sits where
// the model says, and the line count, every remembered line number and
// checkpoint, and the character index agree with a walk over the lines.
// QV_MODEL_SEEDS=N and QV_MODEL_STEPS=M run a longer sweep by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/commands.h"
#include "files/fileio.h"
#include "support/harness.h"
#include "support/tempdir.h"
#include "text/buffer.h"
#include "text/charindex.h"
#include "text/killring.h"
#include "text/line.h"
#include "text/linenum.h"
#include "text/undo.h"

namespace {

using Lines = std::vector<std::string>;

// Serves as the reference the buffer is compared with: plain strings, and a dot held as line index
// and byte offset. An index equal to lines.size() means the buffer's header, where doff has to be
// 0. The edits below change text and dot together, because check() compares both after each step.
struct Model {
    Lines lines;          // the visible lines
    Lines above, below;   // hidden by narrowing
    bool narrowed = false;
    size_t dl = 0;        // dot line; lines.size() is the header
    size_t doff = 0;

    void split() {
        // On the header a split appends an empty line and the dot stays behind it: with one line
        // and dl 1, the result is two lines and dl 2.
        if (dl == lines.size()) {
            lines.emplace_back();
            ++dl;  // the dot stays on the header
            return;
        }
        // The tail is copied out before erase() cuts the line, and the new line is inserted right
        // after it. Splitting "abcd" at offset 1 gives "a" and "bcd", with the dot at the start of
        // "bcd".
        std::string tail = lines[dl].substr(doff);
        lines[dl].erase(doff);
        lines.insert(lines.begin() + static_cast<long>(dl) + 1, tail);
        ++dl;
        doff = 0;
    }
    void insert(const std::string& s) {
        for (char c : s) {
            if (c == '\r') {
                split();
                continue;
            }
            // Text typed on the header needs a line to go into. The appended line takes the index
            // dl already has, so dl stays put: with {"ab"} and dl 1, inserting "c" gives {"ab",
            // "c"} and the dot at 1.1.
            if (dl == lines.size()) {
                lines.emplace_back();
                doff = 0;
            }
            lines[dl].insert(doff, 1, c);
            ++doff;
        }
    }
    void join_next() {  // dl is not the last line
        // The dot is left alone, so the caller sets doff first if it must land where the two lines
        // meet.
        lines[dl] += lines[dl + 1];
        lines.erase(lines.begin() + static_cast<long>(dl) + 1);
    }
    // As line_delete: the status, and the bytes deleted in text order.
    bool erase(long n, std::string* gone) {
        // Each pass removes a run of bytes or one line end, which counts as one. From {"ab", "cd"}
        // with the dot at 0.1, n = 3 takes "b", the line end and "c", leaving "ad" and "b\rc" in
        // gone. A false return does not put back what was already removed.
        while (n > 0) {
            if (dl == lines.size()) return false;
            size_t room = lines[dl].size() - doff;
            if (room == 0) {
                if (dl + 1 == lines.size()) {
                    // At the end of a last line that has text there is nothing to delete. A
                    // remaining count of 1 still succeeds without a change, while a larger one
                    // fails.
                    if (!lines[dl].empty()) return n <= 1;
                    // After the pop dl equals lines.size(), so the dot is on the header and a
                    // count that is still left makes the next pass return false.
                    lines.pop_back();  // a trailing empty line goes
                    doff = 0;
                    *gone += '\r';
                    --n;
                    continue;
                }
                join_next();
                *gone += '\r';
                --n;
                continue;
            }
            size_t k = static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
            *gone += lines[dl].substr(doff, k);
            lines[dl].erase(doff, k);
            n -= static_cast<long>(k);
        }
        // Backward deletion meets the bytes last to first, so every piece goes in front of the
        // earlier ones and the result reads in text order.
        std::string back;
        while (n < 0) {
            // This test has to come before the header case: in an empty model the header is index
            // 0 too, and --dl there would wrap around.
            if (doff == 0 && dl == 0) {
                *gone = back + *gone;
                return false;
            }
            if (dl == lines.size()) {  // the header: back onto the last line's end
                --dl;
                // Stepping back from the header uses up one count even when it deletes nothing.
                // With {"ab"} and the dot on the header, n = -2 first moves to 0.2 and then
                // removes only "b".
                doff = lines[dl].size();
                if (doff == 0) {  // a trailing empty line goes
                    lines.pop_back();
                    back = "\r" + back;
                }
                ++n;
                continue;
            }
            if (doff == 0) {
                --dl;
                // The offset is taken before the join, while the length of the upper line still
                // marks the place where the two lines will meet.
                doff = lines[dl].size();
                join_next();
                back = "\r" + back;
                ++n;
                continue;
            }
            size_t k = static_cast<size_t>(-n) < doff ? static_cast<size_t>(-n) : doff;
            back = lines[dl].substr(doff - k, k) + back;
            lines[dl].erase(doff - k, k);
            doff -= k;
            n += static_cast<long>(k);
        }
        *gone = back + *gone;
        return true;
    }
};

std::string text_of(const TextLine* lp) {
    // The length is passed explicitly because a line may hold a zero byte, which random_text()
    // does produce.
    return std::string(reinterpret_cast<const char*>(lp->text()), static_cast<size_t>(lp->used_len));
}

// Counts from 0 and stops at the header when n is the number of lines or more, which matches the
// model's use of lines.size() for the header.
TextLine* nth(Buffer* bp, size_t n) {
    TextLine* lp = bp->header->succ();
    for (size_t i = 0; i < n && lp != bp->header; ++i) lp = lp->succ();
    return lp;
}

// Numbers start at 1, and the header gets the line count plus one. Callers subtract 1 to get a
// model index, so the header becomes lines.size().
long walk_number(Buffer* bp, const TextLine* lp) {
    long n = 1;
    for (TextLine* p = bp->header->succ(); p != lp && p != bp->header; p = p->succ()) ++n;
    return n;
}

std::string random_text(std::mt19937& rng) {
    static const char bytes[] = "abcxyz \t\xc3\xa9{}\r";
    std::string s;
    switch (rng() % 8) {
    case 0:  // long enough to cross the pool's size classes
        s.assign(rng() % 600, static_cast<char>('a' + rng() % 26));
        break;
    case 1:
        s.assign(1, '\0');
        break;
    default:
        // The terminator of the table is left out by the - 1. Bytes are drawn singly, so the two
        // bytes of a multibyte character can turn up apart, and each '\r' becomes a line break on
        // insertion.
        for (unsigned i = 0, n = rng() % 12; i < n; ++i) s += bytes[rng() % (sizeof bytes - 1)];
    }
    return s;
}

class ModelCheck {
public:
    ModelCheck(unsigned seed, const std::string& dir) : rng_(seed), dir_(dir) {}

    void run(int steps) {
        start();
        // A failed ASSERT only returns from the function it stands in, so the loop has to ask for
        // the failure itself or it would go on with a model and a buffer that no longer match.
        for (step_ = 0; step_ < steps && !::testing::Test::HasFatalFailure(); ++step_) {
            one_step();
            if (std::getenv("QV_MODEL_TRACE")) trace();
            check();
        }
    }

private:
    std::mt19937 rng_;
    std::string dir_;
    TestEditor t_;
    Model m_;
    // Must stay in step with the undo groups: begin_change() adds an entry with each boundary, and
    // the steps that throw away the buffer's history empty this list too.
    std::vector<Lines> history_;  // the text before each change undo can take back
    int step_ = 0;
    // Number of values out of 100 that select failing_edit(). With 1 that is op 90, then 91 clears
    // and 92 to 99 append; with 5 it is 90 to 94, then 95 clears and 96 to 99 append.
    unsigned fail_share_ = std::getenv("QV_MODEL_FAIL") ? 5 : 1;
    std::string last_op_;

    Buffer* bp() { return ed->cur_buffer; }
    Window* wp() { return ed->cur_window; }
    std::string path() { return dir_ + "/model.txt"; }

    // A file of a few thousand lines read whole, so that there are checkpoints.
    void start() {
        std::string text;
        for (int i = 0; i < 2600; ++i) {
            std::string l(rng_() % 30, static_cast<char>('a' + i % 26));
            m_.lines.push_back(l);
            text += l + "\n";
        }
        FILE* f = std::fopen(path().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        ASSERT_EQ(file_read_into(bp(), path().c_str(), false), TRUE);
        ASSERT_GT(bp()->lnum_mark_count, 0) << "the reader sets checkpoints";
        ed->set.undoflag = TRUE;
        // a second window on the buffer, its dot and marks somewhere else:
        // the primitives repair them too
        ASSERT_EQ(cmd(split_current_window, FALSE, 1), TRUE);
        // The windows are switched so that place_dot(), which works on the current window, sets
        // the other one first. After switching back, the second place_dot() overwrites the model's
        // dot, so the model follows the window the edits run in.
        ASSERT_EQ(cmd(next_window, FALSE, 1), TRUE);
        ASSERT_EQ(wp()->buffer, bp());
        place_dot(rng_() % (m_.lines.size() + 1));
        wp()->mark_line[0] = nth(bp(), rng_() % m_.lines.size());
        wp()->mark_off[0] = 0;
        ASSERT_EQ(cmd(next_window, FALSE, 1), TRUE);
        place_dot(rng_() % (m_.lines.size() + 1));
        check();
    }

    void place_dot(size_t line) {
        m_.dl = line;
        // The offset may be anything from 0 to the length of the line, its end included. The
        // header and empty lines allow only 0.
        m_.doff = line < m_.lines.size() && !m_.lines[line].empty() ? rng_() % (m_.lines[line].size() + 1) : 0;
        wp()->dot_line = nth(bp(), line);
        wp()->dot_off = static_cast<int32_t>(m_.doff);
    }
    size_t random_line() { return m_.lines.empty() ? 0 : rng_() % m_.lines.size(); }
    // Mostly near the dot, so that edits pile up in one stretch.
    size_t some_line() {
        if (rng_() % 4 == 0 || m_.lines.empty()) return rng_() % (m_.lines.size() + 1);
        long l = static_cast<long>(m_.dl) + static_cast<long>(rng_() % 21) - 10;
        if (l < 0) l = 0;
        if (l > static_cast<long>(m_.lines.size())) l = static_cast<long>(m_.lines.size());
        return static_cast<size_t>(l);
    }

    void begin_change() {
        undo_push(UNDO_CMND, 1, nullptr);
        // The copy has to be taken before the model is edited, since it is the text a later undo
        // is expected to bring back.
        history_.push_back(m_.lines);
    }
    // A command that changed nothing leaves no group for undo to take back.
    void end_change() {
        // Equal texts mean that the edit did nothing. Keeping the entry would make the next undo
        // step compare the buffer with a text one group too recent.
        if (!history_.empty() && history_.back() == m_.lines) history_.pop_back();
    }

    void one_step() {
        bp()->buf_flags &= ~B_CHANGED;
        unsigned op = rng_() % 100;
        last_op_ = "nothing";
        // This is not an alternative to the insertion below: values under 8 move the dot and then
        // insert as well, while 8 to 29 insert where the dot already is.
        if (op < 8) place_dot(some_line());
        if (op < 30) {
            std::string s = random_text(rng_);
            last_op_ = "insert " + std::to_string(s.size());
            begin_change();
            ASSERT_EQ(line_insert_bytes(reinterpret_cast<const unsigned char*>(s.data()),
                                        static_cast<int>(s.size())),
                      TRUE) << last_op_;
            m_.insert(s);
            end_change();
        } else if (op < 42) {
            // Gives -20 to 19, zero included. One time in ten it is multiplied by 50, up to 1000
            // bytes backward or 950 forward, which crosses many lines.
            long n = static_cast<long>(rng_() % 40) - 20;
            if (rng_() % 10 == 0) n *= 50;
            bool kill = rng_() % 2;
            last_op_ = "delete " + std::to_string(n);
            begin_change();
            // The kill buffer is emptied first so that it holds this deletion alone, and the yank
            // below can be compared with the bytes the model collected in gone.
            if (kill) kill_clear();
            std::string gone;
            bool want = m_.erase(n, &gone);
            int got = line_delete(n, kill);
            // A failing deletion is an expected outcome, for instance when the count runs past an
            // end of the text. Both sides must fail together, and check() then compares whatever
            // part was removed.
            ASSERT_EQ(got == TRUE, want) << last_op_;
            end_change();
            if (kill && rng_() % 2) {
                size_t l = some_line();
                place_dot(l);
                last_op_ += ", yank";
                begin_change();
                ASSERT_EQ(cmd(yank, FALSE, 1), TRUE) << last_op_;
                size_t at = m_.dl, off = m_.doff;
                m_.insert(gone);
                // The test for empty text also guards the index: a yank on the header starts at
                // lines.size(), and only a nonempty insertion makes sure that lines[at] exists.
                if (ed->set.yankflag && !gone.empty()) {  // the dot goes back to the start
                    m_.dl = at;
                    m_.doff = off < m_.lines[at].size() ? off : m_.lines[at].size();
                }
                end_change();
            }
        } else if (op < 52) {
            last_op_ = "split";
            begin_change();
            ASSERT_EQ(line_split(), TRUE);
            m_.split();
            end_change();
        } else if (op < 60) {
            last_op_ = "join";
            begin_change();
            ASSERT_EQ(line_join(), TRUE);
            // The primitive reports success in every case. A next line is joined on, a last line
            // that is empty disappears and leaves the dot on the header, and otherwise nothing
            // changes.
            if (m_.dl + 1 < m_.lines.size()) {
                m_.join_next();
            } else if (m_.dl + 1 == m_.lines.size() && m_.lines[m_.dl].empty()) {
                m_.lines.pop_back();  // a trailing empty line goes
                m_.doff = 0;
            }
            end_change();
        } else if (op < 70) {
            last_op_ = "undo";
            if (history_.empty()) return;
            ASSERT_EQ(cmd(undo, FALSE, 1), TRUE);
            m_.lines = history_.back();
            history_.pop_back();
            // the dot goes where the change was: take it from the buffer
            m_.dl = static_cast<size_t>(walk_number(bp(), wp()->dot_line) - 1);
            m_.doff = static_cast<size_t>(wp()->dot_off);
        } else if (op < 78) {
            goto_lines();
        } else if (op < 84) {
            narrow_or_widen();
        } else if (op < 90) {
            // The expected file in round_trip() is built from the visible lines alone, so the step
            // is left out while others are hidden.
            if (m_.narrowed) return;
            round_trip();
        } else if (op < 90 + fail_share_) {
            failing_edit();
        } else if (op < 91 + fail_share_) {
            last_op_ = "clear";
            ASSERT_EQ(buffer_clear(bp()), TRUE);
            // A fresh model also forgets the hidden lines and the narrowed state, so a later
            // narrowing is expected to succeed after a clear.
            m_ = Model();
            history_.clear();
        } else {
            last_op_ = "append";
            std::string s = random_text(rng_);
            // The model stores these bytes as one line, while '\r' stands for a line break in the
            // other edits, so it is replaced before the append.
            for (char& c : s)
                if (c == '\r') c = 'r';
            ASSERT_EQ(line_append_bytes(bp(), reinterpret_cast<const unsigned char*>(s.data()),
                                        static_cast<int>(s.size())),
                      TRUE);
            m_.lines.push_back(s);
            // The comparison uses the size after the push: with three lines and the dot on the
            // header, dl is 3 and the size is now 4, so dl moves on to 4.
            if (m_.dl == m_.lines.size() - 1) ++m_.dl;  // the dot was on the header
            history_.clear();  // appending is not recorded
            undo_free_all(bp());
        }
    }

    // An edit during which memory runs out once or twice (with no history
    // to give up): whatever it did, the records stay consistent. The model
    // takes the text the buffer has.
    void failing_edit() {
        undo_free_all(bp());
        history_.clear();
        // The return values of the edits below are ignored, since with one or two failing
        // allocations either result is acceptable. The count goes back to 0 before anything else
        // runs, so a failure left unused cannot hit a later step.
        ed->mem.fail_count = 1 + static_cast<int>(rng_() % 2);
        last_op_ = "failing edit";
        switch (rng_() % 4) {
        case 0: {
            std::string s = random_text(rng_);
            line_insert_bytes(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
            break;
        }
        case 1: line_split(); break;
        case 2: line_join(); break;
        default: line_delete(static_cast<long>(rng_() % 40) - 20, false);
        }
        ed->mem.fail_count = 0;
        // With text and dot copied from the buffer, check() cannot find fault with them after this
        // step. What it still tests is the links, line numbers, marks of all windows and character
        // index.
        m_.lines.clear();
        for (TextLine* lp = bp()->header->succ(); lp != bp()->header; lp = lp->succ()) m_.lines.push_back(text_of(lp));
        m_.dl = static_cast<size_t>(walk_number(bp(), wp()->dot_line) - 1);
        m_.doff = static_cast<size_t>(wp()->dot_off);
    }

    void goto_lines() {
        last_op_ = "goto";
        for (int i = 0; i < 4; ++i) {
            // With no lines at all k is 1 and nth() returns the header, so the lookups still hold.
            // Lookups by number and by line alternate at random places, so the remembered numbers
            // are used from varying distances.
            size_t k = random_line() + 1;
            TextLine* lp = line_by_number(bp(), static_cast<int32_t>(k));
            ASSERT_EQ(lp, nth(bp(), k - 1)) << "line_by_number " << k;
            size_t j = random_line();
            ASSERT_EQ(line_number(bp(), nth(bp(), j)), static_cast<int32_t>(j + 1)) << "line_number " << j + 1;
        }
        ASSERT_EQ(line_number(bp(), bp()->header), static_cast<int32_t>(m_.lines.size() + 1));
    }

    void narrow_or_widen() {
        if (m_.narrowed) {
            last_op_ = "widen";
            ASSERT_EQ(cmd(widen_from_region, FALSE, 1), TRUE);
            size_t at = m_.above.size();
            Lines all = m_.above;
            all.insert(all.end(), m_.lines.begin(), m_.lines.end());
            all.insert(all.end(), m_.below.begin(), m_.below.end());
            m_.lines = all;
            m_.above.clear();
            m_.below.clear();
            m_.narrowed = false;
            m_.dl = static_cast<size_t>(walk_number(bp(), wp()->dot_line) - 1);
            m_.doff = static_cast<size_t>(wp()->dot_off);
            (void)at;
        } else {
            if (m_.lines.size() < 2) return;
            size_t a = rng_() % (m_.lines.size() - 1);
            // The end lies between a + 1 and lines.size(), so at least one whole line stays
            // visible and the end may be the header. Of five lines, a = 1 and b = 3 keep indexes 1
            // and 2, with one line hidden above and two below.
            size_t b = a + 1 + rng_() % (m_.lines.size() - a);
            last_op_ = "narrow " + std::to_string(a) + ".." + std::to_string(b);
            wp()->mark_line[0] = nth(bp(), a);
            wp()->mark_off[0] = 0;
            wp()->dot_line = nth(bp(), b);
            wp()->dot_off = 0;
            ASSERT_EQ(cmd(narrow_to_region, FALSE, 1), TRUE) << last_op_;
            // Both hidden parts are copied before lines is replaced, because the iterators point
            // into it.
            m_.above.assign(m_.lines.begin(), m_.lines.begin() + static_cast<long>(a));
            m_.below.assign(m_.lines.begin() + static_cast<long>(b), m_.lines.end());
            m_.lines = Lines(m_.lines.begin() + static_cast<long>(a), m_.lines.begin() + static_cast<long>(b));
            m_.narrowed = true;
            m_.dl = 0;
            m_.doff = 0;
        }
        history_.clear();  // both start a fresh history
    }

    void round_trip() {
        last_op_ = "write and read";
        ASSERT_EQ(file_write(path().c_str(), "w"), TRUE);
        std::string want;
        for (const std::string& l : m_.lines) want += l + "\n";
        ASSERT_EQ(file_text(path()), want) << "file written";
        ASSERT_EQ(file_read_into(bp(), path().c_str(), false), TRUE);
        history_.clear();
        place_dot(some_line());
    }

    void trace() {
        std::fprintf(stderr, "step %d %s: %zu lines, dot %zu.%zu\n", step_, last_op_.c_str(),
                     m_.lines.size(), m_.dl, m_.doff);
        if (m_.lines.size() < 6)
            for (const std::string& l : m_.lines) std::fprintf(stderr, "  [%s]\n", l.c_str());
    }

    // Runs after each step and draws random numbers through random_line(), so adding or removing a
    // draw here changes the steps that follow for the same seed.
    void check() {
        if (::testing::Test::HasFatalFailure()) return;
        std::string where = "seed step " + std::to_string(step_) + " after " + last_op_;
        Buffer* b = bp();
        size_t i = 0;
        for (TextLine* lp = b->header->succ(); lp != b->header; lp = lp->succ(), ++i) {
            ASSERT_LT(i, m_.lines.size()) << where << ": more lines than the model";
            // Going forward and back again has to return to the same line. The header is reached
            // as the last successor, so its backward link is tested too.
            TextLine* back = lp->succ()->pred();  // (a link is read, never bound to)
            ASSERT_EQ(back, lp) << where << ": broken link at line " << i + 1;
            ASSERT_EQ(text_of(lp), m_.lines[i]) << where << ": line " << i + 1;
            ASSERT_LE(lp->used_len, line_capacity(lp)) << where;
        }
        ASSERT_EQ(i, m_.lines.size()) << where << ": line count";
        // A negative count is not compared, only one that claims to be known.
        if (b->line_count >= 0) {
            ASSERT_EQ(static_cast<size_t>(b->line_count), m_.lines.size()) << where << ": line_count";
        }
        ASSERT_EQ(wp()->dot_line, nth(b, m_.dl)) << where << ": dot line";
        // every window's positions lie in the buffer, within their lines
        std::unordered_set<const TextLine*> in;
        // The addresses are collected first so that a window's pointer can be looked up without
        // being followed. Membership is asserted before used_len is read, since a position left on
        // a removed line must fail the test and not be dereferenced.
        for (TextLine* lp = b->header->succ(); lp != b->header; lp = lp->succ()) in.insert(lp);
        in.insert(b->header);
        for (Window* w = ed->screen_list->first_window; w; w = w->win_next) {
            ASSERT_TRUE(in.count(w->top_line)) << where << ": top line";
            ASSERT_TRUE(in.count(w->dot_line)) << where << ": a window's dot";
            ASSERT_GE(w->dot_off, 0) << where;
            ASSERT_LE(w->dot_off, w->dot_line == b->header ? 0 : w->dot_line->used_len) << where;
            for (int k = 0; k < NMARKS; ++k)
                if (w->mark_line[k]) {
                    ASSERT_TRUE(in.count(w->mark_line[k])) << where << ": mark " << k;
                    ASSERT_LE(w->mark_off[k], w->mark_line[k] == b->header ? 0 : w->mark_line[k]->used_len)
                        << where << ": mark " << k;
                }
        }
        ASSERT_EQ(static_cast<size_t>(wp()->dot_off), m_.doff) << where << ": dot offset";
        for (int k = 0; k < NLNUM; ++k)
            if (TextLine* lp = b->lnum_line[k]) {
                ASSERT_EQ(b->lnum[k], walk_number(b, lp)) << where << ": cached number " << k;
            }
        for (int32_t k = 0; k < lnum_checkpoint_count(b); ++k) {
            TextLine* lp;
            int32_t n;
            if (lnum_checkpoint(b, k, &lp, &n)) {
                ASSERT_EQ(n, walk_number(b, lp)) << where << ": checkpoint " << k;
            }
        }
        // the index, at the dot, at a line anywhere and at the end
        for (TextLine* lp : {wp()->dot_line, nth(b, random_line()), b->header}) {
            LinePlace got = line_place(b, lp);
            LinePlace want{0, 0, 0, 0};
            bool seen = false;
            TextLine* p = b->header->succ();
            for (size_t j = 0; j < m_.lines.size(); ++j, p = p->succ()) {
                if (p == lp) seen = true;
                if (!seen) {
                    ++want.line;
                    want.chars_before += static_cast<int64_t>(m_.lines[j].size()) + 1;
                }
                ++want.lines;
                want.chars += static_cast<int64_t>(m_.lines[j].size()) + 1;
            }
            ASSERT_EQ(got.line, want.line) << where << ": index line";
            ASSERT_EQ(got.chars_before, want.chars_before) << where << ": index chars before";
            ASSERT_EQ(got.lines, want.lines) << where << ": index lines";
            ASSERT_EQ(got.chars, want.chars) << where << ": index chars";
        }
    }
};

int env_int(const char* name, int dflt) {
    const char* v = std::getenv(name);
    // An unset or empty variable gives the default, and text that is not a number becomes 0
    // through atoi, which means no seeds or no steps.
    return v && *v ? std::atoi(v) : dflt;
}

TEST(ModelCheck, LinePrimitivesAgreeWithAListOfStrings) {
    TempDir tmp("qvmodel");
    ASSERT_TRUE(tmp.ok());
    int seeds = env_int("QV_MODEL_SEEDS", 3);
    int steps = env_int("QV_MODEL_STEPS", 400);
    // To repeat one failing seed, set QV_MODEL_FIRST to it and QV_MODEL_SEEDS to 1. The trace
    // below puts the seed into the failure message.
    int first = env_int("QV_MODEL_FIRST", 1);
    for (int s = first; s < first + seeds && !HasFatalFailure(); ++s) {
        SCOPED_TRACE("seed " + std::to_string(s));
        ModelCheck(static_cast<unsigned>(s), tmp.path()).run(steps);
    }
}

// Random changes, undos and redos against a list of the texts the history
// has passed through: each change is one step (a boundary before it, as
// the loop pushes), undo k steps goes k texts back, redo k steps k
// forward, a new change drops the texts ahead. After a redo the dot and
// every mark are where they were when the undo left that text.
struct HistoryModel {
    // An empty pos means that no positions are known for this text, and a redo that arrives at it
    // compares the text alone.
    struct State {
        std::string text;
        std::vector<int32_t> pos;  // dot, then every mark: line and offset
    };
    std::mt19937 rng;
    TestEditor t;
    std::vector<State> states;  // states[cur] is the text now
    size_t cur = 0;
    std::string log;

    explicit HistoryModel(unsigned seed) : rng(seed) {}
    Buffer* bp() { return ed->cur_buffer; }
    Window* wp() { return ed->cur_window; }
    // The argument has to be positive, as it is the divisor. Callers with a count that may be 0
    // pass it plus one.
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    std::vector<int32_t> positions() {
        std::vector<int32_t> p{line_number(bp(), wp()->dot_line), wp()->dot_off};
        for (int m = 0; m < NMARKS; ++m) {
            p.push_back(wp()->mark_line[m] ? line_number(bp(), wp()->mark_line[m]) : 0);
            p.push_back(wp()->mark_off[m]);
        }
        return p;
    }
    // Somewhere in the text: a line (the header too) and an offset on it.
    void place(TextLine** lp, int32_t* off) {
        int n = 0;
        for (TextLine* l = bp()->header->succ(); l != bp()->header; l = l->succ()) ++n;
        TextLine* l = bp()->header->succ();
        // A draw of n walks past the last line to the header, where the offset is forced to 0.
        for (int k = pick(n + 1); k > 0; --k) l = l->succ();
        *lp = l;
        *off = l == bp()->header ? 0 : pick(l->used_len + 1);
    }
    std::string random_text() {
        static const char pool[] = "ab \rxy";
        std::string r;
        for (int k = 1 + pick(6); k > 0; --k) r += pool[pick(6)];
        return r;
    }
    // One change as a command of its own; false when it recorded nothing.
    bool change() {
        undo_boundary();
        // Both values are read after the boundary, so the boundary alone does not count as a
        // change. The results of the edits are ignored, because only a new record decides whether
        // the model gets a new state.
        int32_t before = bp()->undo_count;
        UndoRecord* top = bp()->undo_list;
        switch (pick(7)) {
        case 0: {
            std::string s = random_text();
            line_insert_bytes(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
            break;
        }
        case 1: line_insert(1 + pick(3), 'q'); break;
        case 2: line_split(); break;
        case 3: line_delete(1 + pick(8), false); break;
        case 4: line_delete(-1 - pick(8), false); break;
        case 5: cmd(transpose_characters, FALSE, 1); break;
        case 6: cmd(case_word_upper, TRUE, 1 + pick(2)); break;
        }
        return bp()->undo_count != before || bp()->undo_list != top;
    }
    void check(const char* what) {
        ASSERT_EQ(t.text(false), states[cur].text) << what;
    }
    void run(int steps) {
        t.set_text("\u2038ab cd\nef\n");
        states.push_back({t.text(false), positions()});
        for (int i = 0; i < steps && !::testing::Test::HasFatalFailure(); ++i) {
            int what = pick(10);
            // Each entry reads as the draw, the current state and the number of states: " 7@3/5"
            // is an undo begun at state 3 of 5. The whole log is printed when positions differ
            // after a redo.
            log += " " + std::to_string(what) + "@" + std::to_string(cur) + "/" + std::to_string(states.size());
            if (what < 2) {  // moves of the dot and the marks, no change
                place(&wp()->dot_line, &wp()->dot_off);
                int m = pick(3);
                place(&wp()->mark_line[m], &wp()->mark_off[m]);
            } else if (what < 6) {
                if (change()) {
                    // States ahead of the current one are dropped, as a new change ends what redo
                    // can reach. With five states and cur 2, three are kept, the new text becomes
                    // the fourth and cur moves to 3.
                    states.resize(cur + 1);
                    states.push_back({t.text(false), {}});
                    ++cur;
                }
                check("after a change");
            } else if (what < 8) {
                int k = 1 + pick(3);
                // Saved before the undo, since these are the positions a later redo to this text
                // must restore. Saving at each departure also replaces older positions from an
                // earlier visit.
                states[cur].pos = positions();
                undo_boundary();
                ASSERT_EQ(undo(TRUE, k), TRUE);
                for (; k > 0 && cur > 0; --k) {
                    --cur;
                    // An undo of 3 from state 5 clears states 4 and 3 and stops at 2. A redo of 3
                    // then returns to state 5 and compares positions, while a redo of 1 stops at 3
                    // and compares only the text.
                    if (k > 1) states[cur].pos.clear();  // passed through, never shown
                }
                check("after undo");
            } else {
                int k = 1 + pick(3);
                undo_boundary();
                ASSERT_EQ(redo(TRUE, k), TRUE);
                size_t was = cur;
                // Redo past the newest text still succeeds and stops there, so the index is
                // capped: with four states, cur 2 and k 3, it becomes 3.
                cur = std::min(states.size() - 1, cur + static_cast<size_t>(k));
                check("after redo");
                if (cur != was && !states[cur].pos.empty()) {
                    ASSERT_EQ(positions(), states[cur].pos) << "positions after redo" << log;
                }
            }
            // Tested after each kind of step, so moving the dot or a mark, or a change that
            // recorded nothing, must leave the redo list as it was.
            ASSERT_EQ(bp()->redo_list != nullptr, cur + 1 < states.size()) << "redo has what the model has";
        }
    }
};

TEST(ModelCheck, UndoAndRedoFollowTheTextsTheHistoryPassedThrough) {
    // Shares its variables with the test above but has a default of 6 seeds, and it starts at seed
    // 1 whatever QV_MODEL_FIRST says.
    int seeds = env_int("QV_MODEL_SEEDS", 6);
    int steps = env_int("QV_MODEL_STEPS", 400);
    for (int s = 1; s <= seeds && !HasFatalFailure(); ++s) {
        SCOPED_TRACE("seed " + std::to_string(s));
        HistoryModel(static_cast<unsigned>(s)).run(steps);
    }
}

}  // namespace
