// Columns of long lines from the remembered places agree with a plain walk
// from the line's start: after any order of look-ups, at and around every
// remembered place, through changes on either side of them, under every
// rule and setting, and in what the redisplay draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "commands/motion.h"
#include "core/commands.h"
#include "display/redisplay.h"
#include "display/vscreen.h"
#include "files/fileio.h"
#include "support/harness.h"
#include "support/tempdir.h"
#include "text/colcache.h"
#include "text/line.h"

namespace {

// A line of about n bytes from pieces that put tabs, wide and combining
// characters, control and invalid bytes across every remembered place.
std::string long_line(size_t n, unsigned seed) {
    static const char* const pieces[] = {
        "abc", "\t", "\xe6\xbc\xa2",          // a wide character
        "e\xcc\x81",                          // e and a combining accent
        "\xff", "\xe2\x82",                   // an invalid byte, a cut sequence
        "\x01", "\x7f", "\xc3\xa9", "x\ty", "\xf0\x9f\x98\x80", " ", "\xe9",
    };
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) s += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    return s;
}

// Offsets at and around every STEP, and a few between.
std::vector<int> edge_offsets(int len) {
    std::vector<int> v;
    for (int k = 0; k * COLUMN_STEP <= len + COLUMN_STEP; ++k)
        for (int d = -6; d <= 6; ++d) {
            int o = k * COLUMN_STEP + d;
            if (o >= 0 && o <= len) v.push_back(o);
        }
    v.push_back(len);
    v.push_back(len / 3);
    return v;
}

struct Setting {
    bool utf8;
    int disphigh;
    int hardtab;
};

const Setting settings[] = {{true, 0, 8}, {true, 1, 8}, {false, 0, 8}, {false, 1, 3}, {true, 0, 0}};
const ColumnRule rules[] = {COL_DISPLAY, COL_DOT, COL_PLAIN};

class ColumnCache : public ::testing::Test {
protected:
    TestEditor t{24, 80};
    Editor& e() { return t.editor(); }
    TextLine* line() { return e().cur_buffer->header->succ(); }
    void use(const Setting& s) {
        e().set.utf8 = s.utf8;
        e().set.disphigh = s.disphigh;
        e().set.hardtab = s.hardtab;
    }
    void expect_agree(const std::string& what) {
        const TextLine* lp = line();
        for (ColumnRule r : rules) {
            std::vector<int> offs = edge_offsets(lp->used_len);
            // backwards, forwards and shuffled: each order leaves other places
            std::vector<int> order(offs.rbegin(), offs.rend());
            order.insert(order.end(), offs.begin(), offs.end());
            std::shuffle(offs.begin(), offs.end(), std::mt19937(7));
            order.insert(order.end(), offs.begin(), offs.end());
            for (int o : order)
                ASSERT_EQ(line_column(lp, o, r), line_column_walk(lp, o, r))
                    << what << ", rule " << r << ", offset " << o;
            // a place below a column is one the walk from the start reaches
            int64_t end = line_column_walk(lp, lp->used_len, r);
            for (int64_t c : {int64_t{1}, end / 2, end - 1, end, end + 5, int64_t{COLUMN_STEP}}) {
                ColumnPoint p = column_point_below(lp, c, r);
                ASSERT_LT(p.col, c > 0 ? c : 1) << what;
                ASSERT_EQ(p.col, line_column_walk(lp, p.off, r)) << what << ", column " << c;
                ColumnPoint w{0, 0};
                for (int i = 0; i < p.off;) w.col = column_step(w.col, lp->text(), lp->used_len, &i, r), w.off = i;
                ASSERT_EQ(w.off, p.off) << what << ": not the start of a character";
            }
        }
    }
};

TEST_F(ColumnCache, AgreesWithAWalkUnderEveryRuleAndSetting) {
    for (const Setting& s : settings) {
        use(s);
        t.set_text(long_line(3 * COLUMN_STEP + 100, 1) + "\n");
        expect_agree("utf8 " + std::to_string(s.utf8) + " disphigh " + std::to_string(s.disphigh));
    }
}

TEST_F(ColumnCache, ChangesAtEveryEdgeOfARememberedPlaceKeepItRight) {
    use(settings[0]);
    t.set_text(long_line(3 * COLUMN_STEP, 2) + "\n");
    expect_agree("fresh");
    Window* w = e().cur_window;
    // insertions and deletions just before, at and after remembered places,
    // with bytes that join or split UTF-8 sequences around them
    const char* const inserts[] = {"\t", "\xe6", "\xbc\xa2", "\xe6\xbc\xa2", "Z"};
    int k = 0;
    for (int at : {COLUMN_STEP - 3, COLUMN_STEP - 1, COLUMN_STEP, COLUMN_STEP + 1, COLUMN_STEP + 4,
                   2 * COLUMN_STEP + 2, line()->used_len}) {
        w->dot_line = line();
        w->dot_off = at < line()->used_len ? at : line()->used_len;
        ASSERT_EQ(line_insert_str(inserts[k++ % 5]), TRUE);
        expect_agree("after an insertion at " + std::to_string(at));
        w->dot_off = std::min(at > 2 ? at - 2 : 0, line()->used_len - 3);
        ASSERT_EQ(line_delete(3, false), TRUE);
        expect_agree("after a deletion at " + std::to_string(at));
    }
    // a break and a join, and the settings changed under the cache
    w->dot_off = 2 * COLUMN_STEP + 1;
    ASSERT_EQ(line_split(), TRUE);
    expect_agree("the first part");
    w->dot_line = line();
    w->dot_off = line()->used_len;
    ASSERT_EQ(line_delete(1, false), TRUE);
    expect_agree("joined again");
    e().set.hardtab = 5;
    expect_agree("another tab width");
    // cut short, the line is walked and no longer remembered (so freeing it
    // later, and a new line in its place, cannot meet what was kept)
    w->dot_line = line();
    w->dot_off = 100;
    ASSERT_EQ(line_delete(line()->used_len - 100, false), TRUE);
    expect_agree("cut short");
    EXPECT_EQ(e().colcache.in_use, 0);
}

TEST_F(ColumnCache, ManyLongLinesAndFreedOnesNeverMix) {
    use(settings[0]);
    std::string text;
    for (int i = 0; i < ColumnCacheState::SLOTS + 3; ++i) text += long_line(COLUMN_STEP + 50 * i, 10 + i) + "\n";
    t.set_text(text);
    for (int round = 0; round < 2; ++round)
        for (TextLine* lp = line(); lp != e().cur_buffer->header; lp = lp->succ())
            for (int o : edge_offsets(lp->used_len))
                ASSERT_EQ(line_column(lp, o, COL_DISPLAY), line_column_walk(lp, o, COL_DISPLAY));
    // lines freed and others made in their place
    t.set_text(long_line(2 * COLUMN_STEP, 99) + "\n" + long_line(2 * COLUMN_STEP, 98) + "\n");
    expect_agree("new lines");
}

// A cut sequence just before a remembered place is completed by bytes put
// in at the place or just after it: the place is no longer the start of a
// character, and the walk from the start must be what counts.
TEST_F(ColumnCache, AChangeJustAfterAPlaceCanCompleteTheCharacterBeforeIt) {
    use(settings[0]);
    Window* w = e().cur_window;
    for (int gap : {0, 1}) {
        std::string l(COLUMN_STEP - 2, 'a');
        l += "\xe2\x82";
        l += std::string(gap, '\xac') + std::string(COLUMN_STEP, 'b');
        if (gap) l[COLUMN_STEP - 1] = '\xe2', l[COLUMN_STEP - 2] = 'a';
        t.set_text(l + "\n");
        expect_agree("cut sequence");
        w->dot_line = line();
        w->dot_off = COLUMN_STEP;
        ASSERT_EQ(line_insert_str(gap ? "\x82" : "\xac"), TRUE);
        expect_agree("completed, gap " + std::to_string(gap));
    }
}

// A long line read from a file has its places from the reading; they agree
// with the walk, and a change near its end keeps what lies before it.
TEST_F(ColumnCache, ALongLineReadFromAFileComesWithItsPlaces) {
    use(settings[0]);
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string path = dir.put("long", "short\n" + long_line(2 * FIO_BLOCK + 3, 5) + "\nend\n");
    ASSERT_EQ(file_read_into(e().cur_buffer, path.c_str(), false), TRUE);
    TextLine* lp = line()->succ();
    ASSERT_GT(lp->used_len, 2 * FIO_BLOCK);
    for (int o : {0, 1, COLUMN_STEP + 1, lp->used_len / 2, lp->used_len - 1, lp->used_len})
        ASSERT_EQ(line_column(lp, o, COL_DISPLAY), line_column_walk(lp, o, COL_DISPLAY)) << o;
    Window* w = e().cur_window;
    w->dot_line = lp;
    w->dot_off = lp->used_len - 1;
    ASSERT_EQ(line_insert_str("\t\xe6\xbc\xa2"), TRUE);
    lp = w->dot_line;   // the line may have moved to a bigger block
    for (int o : {lp->used_len - 9, lp->used_len - 1, lp->used_len})
        ASSERT_EQ(line_column(w->dot_line, o, COL_DISPLAY), line_column_walk(w->dot_line, o, COL_DISPLAY)) << o;
}

// The commands' columns: $curcol both ways, the goal column of line moves.
TEST_F(ColumnCache, CommandColumnsAgreeWithAWalk) {
    use(settings[0]);
    std::string l = long_line(3 * COLUMN_STEP, 3);
    t.set_text(l + "\n" + l + "\n");
    Window* w = e().cur_window;
    TextLine* second = line()->succ();
    for (int o : edge_offsets(line()->used_len)) {
        w->dot_line = line();
        w->dot_off = o;
        ASSERT_EQ(dot_column(), line_column_walk(line(), o, COL_DOT));
        int col = column_at(line(), o);
        ASSERT_EQ(col, line_column_walk(line(), o, COL_PLAIN));
        // the goal column, taken on one line, finds the same place on the other
        e().cmds.goal_column = col;
        int at = offset_at_column(second);
        int64_t c = 0;
        int want = second->used_len;
        for (int i = 0; i < second->used_len;) {
            int start = i;
            c = column_step(c, second->text(), second->used_len, &i, COL_PLAIN);
            if (c > col) {
                want = start;
                break;
            }
        }
        ASSERT_EQ(at, want) << "goal " << col;
        ASSERT_EQ(move_to_column(col), TRUE);
        ASSERT_EQ(column_at(line(), w->dot_off), line_column_walk(line(), w->dot_off, COL_PLAIN));
    }
}

// Scrolled sideways to any place of a long line, the row drawn from a
// remembered place is the row drawn from the line's start.
TEST_F(ColumnCache, ScrolledRowsAreDrawnAsFromTheStart) {
    for (int hscroll : {TRUE, FALSE})
    for (const Setting& s : {settings[0], settings[1], settings[3]}) {
        use(s);
        e().set.hscroll = hscroll;
        e().cur_window->first_col = 0;
        t.set_text(long_line(3 * COLUMN_STEP + 10, 4) + "\n");
        Window* w = e().cur_window;
        for (int o : edge_offsets(line()->used_len)) {
            w->dot_line = line();
            w->dot_off = o;
            w->win_flags |= W_MOVED;
            update_display(true);
            const int row = e().disp.cursor_row;
            ASSERT_EQ(e().disp.cursor_col + w->first_col, line_column_walk(line(), o, COL_DISPLAY));
            const int cols = vs_cols();
            std::vector<Cell> drawn(vrow(row)->cells(), vrow(row)->cells() + cols);
            vs_move(row, w->first_col + e().disp.shift_base);
            vs_put_text(line()->text(), line()->used_len);
            vs_clear_rest();
            if (e().disp.shift_base > 0 && cols > 0) {
                // the marker takes the rest of a wide glyph it lands on
                Cell* c = vrow(row)->cells();
                c[0] = '$';
                for (int k = 1; k < cols && cell_is_right_half(c[k]); ++k) c[k] = ' ';
            }
            std::vector<Cell> walked(vrow(row)->cells(), vrow(row)->cells() + cols);
            ASSERT_EQ(drawn, walked) << "dot at " << o << ", first column " << w->first_col;
        }
    }
}

}  // namespace
