// Screens: making, switching, cycling, deleting, renaming and listing them,
// and screens whose geometry differs from the terminal's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/commands.h"
#include "display/screen.h"
#include "display/tiling.h"
#include "macro/cmdline.h"
#include "macro/procs.h"
#include "support/harness.h"
#include "files/bufswitch.h"
#include "text/buffer.h"
#include "text/line.h"

namespace {

// The reply is queued before the command starts, because the command reads its prompt from the
// scripted keys. It must carry its own ending: ^M accepts it, ^G aborts it. The command's status
// is passed back.
int answer(TestEditor& t, CommandFn command, const std::string& reply) {
    t.keys(reply);
    return cmd(command, FALSE, 1);
}

// Names are joined in list order, the shown screen first, with a comma after each one. Comparing
// the whole string checks the order as well as which screens exist.
std::string screen_order() {
    std::string s;
    for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next) s += std::string(sp->scr_name) + ",";
    return s;
}

std::vector<std::string> lines_of(Buffer* bp) {
    std::vector<std::string> out;
    // The lines form a ring closed by the header, which holds no text itself, so the walk stops on
    // coming back to it and an empty buffer gives an empty vector.
    for (TextLine* lp = bp->header->succ(); lp != bp->header; lp = lp->succ())
        out.emplace_back(reinterpret_cast<const char*>(lp->text()), (size_t)lp->used_len);
    return out;
}

// Splits the current window `times` times.
void split_times(int times) {
    // The results of the splits are dropped. From a single window, three splits that succeed leave
    // four windows.
    for (int i = 0; i < times; ++i) split_current_window(FALSE, 1);
}

// The windows of the shown screen tile its rows exactly.
void expect_tiling(const TestEditor& t) {
    (void)t;
    int top = 0;
    // Each window takes its text rows plus one for the mode line, so its top must equal the sum of
    // all those above it. A gap, an overlap or a wrong order breaks the equality at the first
    // window concerned.
    for (Window* w = ed->window_list; w; w = w->win_next) {
        EXPECT_EQ(w->top_row, top);
        EXPECT_GE(w->text_rows, 1);
        top += w->text_rows + 1;
    }
    // After the last window, top is the number of rows covered. It must come to the whole window
    // area, which leaves out the terminal's bottom line: a terminal 8 high has 7 rows here.
    EXPECT_EQ(top, ed->term->rows);
    EXPECT_LE(ed->term->rows, ed->term->max_rows);
    EXPECT_LE(ed->term->cols, ed->term->max_cols);
}

TEST(Screens, FindMakesAScreenOnTheCurrentBufferAtItsDot) {
    TestEditor t;
    t.set_text(S("one\ntw@o\n"));
    split_current_window(FALSE, 1);
    // Kept to show later that coming back to MAIN restores this very window, not just one on the
    // same buffer.
    Window* old_cur = ed->cur_window;
    // the front screen's own name: nothing happens, nothing is said
    EXPECT_EQ(answer(t, find_screen, "MAIN^M"), TRUE);
    EXPECT_EQ(t.row(23), "");
    EXPECT_EQ(answer(t, find_screen, "Work^M"), TRUE);
    EXPECT_EQ(t.message(), "[Switched to screen Work]");
    EXPECT_EQ(screen_order(), "Work,MAIN,");
    EXPECT_EQ(ed->cur_screen, ed->screen_list);
    EXPECT_EQ(ed->window_list->win_next, nullptr);
    EXPECT_EQ(ed->cur_window->dot_line, old_cur->dot_line);
    EXPECT_EQ(ed->cur_window->dot_off, 2);
    // Windows of hidden screens count too: two on MAIN and one on Work.
    EXPECT_EQ(ed->cur_buffer->window_count, 3);
    // the old screen kept both its windows and its current window
    Screen* main_s = ed->screen_list->scr_next;
    EXPECT_NE(main_s->first_window->win_next, nullptr);
    EXPECT_EQ(main_s->cur_window, old_cur);
    EXPECT_EQ(answer(t, find_screen, "MAIN^M"), TRUE);
    EXPECT_EQ(ed->cur_window, old_cur);
    EXPECT_EQ(t.message(), "[Switched to screen MAIN]");
    // the reply is data, and empty or aborted replies change nothing
    EXPECT_EQ(answer(t, find_screen, "100%s^M"), TRUE);
    EXPECT_EQ(t.message(), "[Switched to screen 100%s]");
    EXPECT_EQ(answer(t, find_screen, "^M"), FALSE);
    EXPECT_EQ(answer(t, find_screen, "x^G"), ABORTED);
    // A screen that is found or made moves to the front and the others keep their order: Work,MAIN
    // becomes MAIN,Work, and then the new name goes before both.
    EXPECT_EQ(screen_order(), "100%s,MAIN,Work,");
}

TEST(Screens, NamesTooLongForTheReplyAreRefused) {
    TestEditor t;
    // 127 characters is the longest name accepted and 128 the first length refused, so the pair
    // tests both sides of the limit.
    std::string name127(127, 'n'), name128(128, 'n');
    ASSERT_EQ(run_command_line(("find-screen " + name127).c_str()), TRUE);
    EXPECT_EQ(std::string(ed->screen_list->scr_name), name127);
    for (const char* c : {"find-screen ", "delete-screen ", "rename-screen "}) {
        EXPECT_EQ(run_command_line((c + name128).c_str()), FALSE) << c;
        EXPECT_EQ(t.message(), "%Argument too long") << c;
    }
    EXPECT_EQ(screen_order(), name127 + ",MAIN,");
    // typed, the reply stops at 127 characters, in sight
    answer(t, find_screen, name128 + "^M");
    // What was typed past the limit is dropped, so the reply equals the name of the screen already
    // in front. Finding that one changes nothing, hence the same list as before.
    EXPECT_EQ(screen_order(), name127 + ",MAIN,");
}

// Typed, an empty reply ends the prompt with FALSE; from a command line or
// $scrname an empty name is refused the same way.
TEST(Screens, EmptyNamesAreRefused) {
    TestEditor t;
    EXPECT_EQ(run_command_line("find-screen \"\""), FALSE);
    // The assignment reports TRUE although the name is not taken, so its status proves nothing.
    // The list compared at the end does.
    EXPECT_EQ(run_command_line("set $scrname \"\""), TRUE);
    EXPECT_EQ(run_command_line("rename-screen \"\""), FALSE);
    EXPECT_EQ(screen_order(), "MAIN,");
}

TEST(Screens, CycleShowsTheLastAndDeleteTakesHiddenOnes) {
    TestEditor t;
    answer(t, find_screen, "C^M");
    answer(t, find_screen, "B^M");
    answer(t, find_screen, "A^M");
    ASSERT_EQ(screen_order(), "A,B,C,MAIN,");
    answer(t, delete_screen, "MAIN^M");
    ASSERT_EQ(screen_order(), "A,B,C,");
    // Cycling brings the last screen to the front and leaves the others in order: A,B,C becomes
    // C,A,B, then B,C,A. Repeated, it visits each screen in turn.
    EXPECT_EQ(cmd(cycle_screens, FALSE, 1), TRUE);
    EXPECT_EQ(screen_order(), "C,A,B,");
    EXPECT_EQ(t.message(), "[Switched to screen C]");
    cmd(cycle_screens, FALSE, 1);
    EXPECT_EQ(screen_order(), "B,C,A,");

    EXPECT_EQ(answer(t, delete_screen, "B^M"), FALSE);
    EXPECT_EQ(t.message(), "%Can't delete current screen");
    EXPECT_EQ(answer(t, delete_screen, "Q^M"), FALSE);
    EXPECT_EQ(t.message(), "[No such screen]");
    EXPECT_EQ(answer(t, delete_screen, "^M"), FALSE);
    EXPECT_EQ(answer(t, delete_screen, "C^M"), TRUE);
    EXPECT_EQ(screen_order(), "B,A,");
    // B and A have one window each on this buffer. A higher count would mean that the windows of
    // the deleted MAIN or C were not taken off.
    EXPECT_EQ(ed->cur_buffer->window_count, 2);
    expect_tiling(t);
}

TEST(Screens, DeletingAScreenForgetsItsWindowsAndKeepsTheBufferPosition) {
    TestEditor t;
    Buffer* other = buffer_find("other", true, 0);
    t.set_text(other, "a\nb\nc\n");
    answer(t, find_screen, "Other^M");
    buffer_switch(other);
    // The dot is set by hand to the second line, after its only character, a place that differs
    // from the buffer's start so that a lost position shows.
    ed->cur_window->dot_line = other->header->succ()->succ();
    ed->cur_window->dot_off = 1;
    // This remembers a window of the screen about to be deleted. The pointer has to be cleared
    // along with the screen, or restore-window would go to a window that no longer exists.
    cmd(save_window, FALSE, 1);
    answer(t, find_screen, "MAIN^M");
    EXPECT_EQ(answer(t, delete_screen, "Other^M"), TRUE);
    EXPECT_EQ(ed->win.saved_window, nullptr);
    // The deleted screen held the only window on this buffer, so the count falls to zero and the
    // window's dot has to move into the buffer's saved position.
    EXPECT_EQ(other->window_count, 0);
    EXPECT_EQ(other->saved.dot_line, other->header->succ()->succ());
    EXPECT_EQ(other->saved.dot_off, 1);
    EXPECT_EQ(cmd(restore_window, FALSE, 1), FALSE);
}

TEST(Screens, RenameRefusesATakenName) {
    TestEditor t;
    answer(t, find_screen, "B^M");
    EXPECT_EQ(answer(t, rename_screen, "MAIN^M"), FALSE);
    EXPECT_EQ(t.message(), "[Screen name already in use]");
    // The screen's own present name counts as taken too.
    EXPECT_EQ(answer(t, rename_screen, "B^M"), FALSE);
    EXPECT_EQ(t.message(), "[Screen name already in use]");
    EXPECT_EQ(answer(t, rename_screen, "^M"), FALSE);
    EXPECT_EQ(answer(t, rename_screen, "Bee%d^M"), TRUE);
    EXPECT_EQ(screen_order(), "Bee%d,MAIN,");
    ASSERT_EQ(run_command_line("set %n $scrname"), TRUE);
    // Setting $scrname does not rename: it goes to the screen of that name, making it if there is
    // none. So Bee%d stays in the list behind the new Bee%dx.
    ASSERT_EQ(run_command_line("set $scrname &cat %n \"x\""), TRUE);
    EXPECT_EQ(screen_order(), "Bee%dx,Bee%d,MAIN,");
}

TEST(Screens, ListHasItsColumns) {
    TestEditor t(48, 80);
    Buffer* lb = buffer_find("[Screens]", false, 0);
    ASSERT_NE(lb, nullptr);
    // a name of 20 characters, a buffer in two windows, and enough windows
    // to run past 78 columns
    answer(t, find_screen, "abcdefghijklmnopqrst^M");
    std::vector<std::string> names = {"alpha-buffer-one", "beta-buffer-two", "gamma-buffer-three",
                                      "delta-buffer-four"};
    // Each pass splits and then puts the new buffer in the current window, so the windows end up
    // listed with the latest buffer first and main last.
    for (const std::string& n : names) {
        Buffer* bp = buffer_find(n.c_str(), true, 0);
        split_current_window(FALSE, 1);
        buffer_switch(bp);
    }
    ed->set.popflag = FALSE;
    EXPECT_EQ(cmd(list_screens, FALSE, 1), TRUE);
    // The long name is cut to 15 characters. The three buffers after it take the line to
    // 15+17+1+18+1+15 = 67 columns; a space and alpha-buffer-one would make 84, past 78, so the
    // rest goes on a new line indented by 15.
    std::vector<std::string> want = {
        "Screen         Buffers",
        "------         -------",
        // the name fills its 15 columns: the first buffer follows at once
        "abcdefghijklmnodelta-buffer-four gamma-buffer-three beta-buffer-two",
        "               alpha-buffer-one main",
        "MAIN           main",
    };
    EXPECT_EQ(lines_of(lb), want);
    EXPECT_FALSE(lb->buf_flags & B_CHANGED);
    EXPECT_TRUE(lb->modes & VIEW);
}

TEST(Screens, ListShowsABufferInTwoWindowsTwice) {
    TestEditor t;
    split_current_window(FALSE, 1);
    cmd(list_screens, FALSE, 1);
    Buffer* lb = buffer_find("[Screens]", false, 0);
    // Index 2 passes over the two heading lines. The list names a buffer once for each window, not
    // once for each buffer.
    EXPECT_EQ(lines_of(lb)[2], "MAIN           main main");
}

TEST(Screens, AScreenOfAnotherSizeIsFittedToTheTerminal) {
    TestEditor t;
    // a screen with three windows made at 24 rows
    answer(t, find_screen, "Big^M");
    split_times(3);
    answer(t, find_screen, "MAIN^M");
    // the terminal shrinks while it is hidden
    t.term().resize(8, 40);
    // The new size is taken up while the editor handles input, so a key that changes no text is
    // typed after each resize.
    t.type("^F");
    expect_tiling(t);
    EXPECT_EQ(answer(t, find_screen, "Big^M"), TRUE);
    t.type("^F");
    expect_tiling(t);
    EXPECT_EQ(ed->term->rows, 7);
    EXPECT_EQ(ed->term->cols, 40);
    int windows = 0;
    for (Window* w = ed->window_list; w; w = w->win_next) ++windows;
    // Seven rows hold three windows of at least one text row and a mode line, which need 6. The
    // fourth window made by the splits would need 8.
    EXPECT_EQ(windows, 3) << "only what cannot fit goes";
    EXPECT_EQ(t.row(1).substr(0, 4), "====");

    // and it grows with the terminal too
    t.term().resize(30, 100);
    t.type("^F");
    answer(t, find_screen, "MAIN^M");
    t.type("^F");
    expect_tiling(t);
    EXPECT_EQ(ed->term->rows, 29);
}

// Without mode lines a window needs only one row; when they come back,
// every window must again have a text row above its mode line, on the
// shown screen and on a hidden one.
TEST(Screens, ModeLinesTurnedOnAgainAfterAShrinkKeepTheTiling) {
    TestEditor t;
    answer(t, find_screen, "Hidden^M");
    split_times(3);
    answer(t, find_screen, "MAIN^M");
    split_times(3);
    ASSERT_EQ(run_command_line("set $modeflag FALSE"), TRUE);
    t.term().resize(5, 80);
    t.type("^F");
    int windows = 0;
    for (Window* w = ed->window_list; w; w = w->win_next) ++windows;
    // A terminal of 5 lines leaves 4 rows, just enough for four windows without mode lines. With
    // mode lines back, each needs two rows, so not all of them can stay.
    EXPECT_EQ(windows, 4) << "a row each";

    ASSERT_EQ(run_command_line("set $modeflag TRUE"), TRUE);
    t.type("^F");
    expect_tiling(t);
    EXPECT_EQ(t.row(1).substr(0, 4), "====") << "the current window's mode line";
    // The tiling check walks only the shown screen's windows, so the hidden screen has to be
    // brought up before it can be checked.
    EXPECT_EQ(answer(t, find_screen, "Hidden^M"), TRUE);
    t.type("^F");
    expect_tiling(t);
}

TEST(Screens, AScreenKeepsItsOwnSmallerGeometry) {
    TestEditor t;
    // Small is made while the size is 12 and takes that size. MAIN is then set back to 24 with
    // Small hidden, so the two differ at the next switch.
    ASSERT_EQ(change_screen_size(TRUE, 12), TRUE);
    answer(t, find_screen, "Small^M");
    answer(t, find_screen, "MAIN^M");
    ASSERT_EQ(change_screen_size(TRUE, 24), TRUE);
    t.type("^F");
    // Cleared by hand, so that finding it set afterwards can only come from the switch to a screen
    // of another size.
    ed->disp.redraw_all_pending = false;
    answer(t, find_screen, "Small^M");
    EXPECT_TRUE(ed->disp.redraw_all_pending);
    EXPECT_EQ(ed->term->rows, 11);
    t.type("^F");
    expect_tiling(t);
}

// Thousands of screens made by a procedure, listed, then deleted one by one
// (each deletion redraws the screens). ORMLE_MANY_SCREENS sets how many;
// the default keeps the sanitizer build quick.
TEST(Screens, ThousandsOfScreensFromAProcedure) {
    int count = 3000;
    if (const char* v = std::getenv("ORMLE_MANY_SCREENS")) count = std::atoi(v);
    // atoi gives 0 for text that is no number, and the checks below need s0 to exist, so at least
    // one screen is made.
    if (count < 1) count = 1;
    std::string n = std::to_string(count);
    TestEditor t;
    ed->set.popflag = FALSE;
    Buffer* proc = buffer_find("[many]", true, B_INVISIBLE);
    // The first loop makes s0 up to s(n-1). The procedure must return to MAIN before the second
    // loop, since the current screen cannot be deleted. That loop subtracts before it deletes, so
    // it runs from s(n-1) down to s0.
    t.set_text(proc,
               "set %i 0\n"
               "!while &les %i " + n + "\n"
               "  find-screen &cat \"s\" %i\n"
               "  set %i &add %i 1\n"
               "!endwhile\n"
               "find-screen MAIN\n"
               "list-screens\n"
               "set %i " + n + "\n"
               "!while &gre %i 0\n"
               "  set %i &sub %i 1\n"
               "  delete-screen &cat \"s\" %i\n"
               "!endwhile\n");
    EXPECT_EQ(run_procedure_buffer(proc), TRUE) << t.message();
    EXPECT_EQ(ed->screen_list->scr_next, nullptr) << "screens left";
    Buffer* lb = buffer_find("[Screens]", false, 0);
    std::vector<std::string> list = lines_of(lb);
    // Two heading lines, MAIN and one line for each screen made: 3003 lines for 3000 screens. New
    // screens go to the front, so s0, the first one made, is listed last.
    ASSERT_EQ(list.size(), (size_t)count + 3) << list.back();
    EXPECT_EQ(list[2], "MAIN           main");
    EXPECT_EQ(list.back(), "s0             main");
    t.type("^F");
    expect_tiling(t);
}

TEST(Screens, NewScreenGivesAVisitedFileItsOwnScreen) {
    TestEditor t;
    // mkstemp writes the name it chose over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/ormle-newscreen-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "text\n", 5), 5);
    close(fd);
    ed->set.newscreen = TRUE;
    t.keys(std::string(path) + "^M");
    EXPECT_EQ(cmd(find_file, FALSE, 1), TRUE);
    // The name is read from the buffer because the file's name differs from run to run.
    std::string bname = ed->cur_buffer->buf_name;
    EXPECT_EQ(screen_order(), bname + ",MAIN,");
    EXPECT_EQ(ed->window_list->buffer, ed->cur_buffer);
    EXPECT_EQ(ed->screen_list->scr_next->first_window->buffer->buf_name, std::string("main"));
    unlink(path);
}

}  // namespace

namespace {

// Every screen's windows tile its rows, each with a text row while mode
// lines are shown, and the current window is one of the shown screen's.
void expect_every_tiling() {
    // text_rows is one less than the rows a window takes, with or without a mode line. A window of
    // a single row without a mode line therefore has 0, which is allowed only while mode lines are
    // off.
    const int least_text = ed->set.modeflag ? 1 : 0;
    for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next) {
        // For the shown screen the window list and current window are read from ed; the Screen's
        // own fields are used for hidden ones only.
        Window* first = sp == ed->screen_list ? ed->window_list : sp->first_window;
        int top = 0;
        bool has_cur = false;
        for (Window* w = first; w; w = w->win_next) {
            ASSERT_EQ(w->top_row, top) << sp->scr_name;
            // Hidden screens are held to the tiling alone. Their text rows and total height are
            // not compared with the terminal, as a hidden screen may still have the geometry it
            // was last shown with.
            if (sp == ed->screen_list) {
                ASSERT_GE(w->text_rows, least_text) << sp->scr_name;
            }
            top += w->text_rows + 1;
            has_cur |= w == (sp == ed->screen_list ? ed->cur_window : sp->cur_window);
        }
        ASSERT_TRUE(has_cur) << sp->scr_name;
        if (sp == ed->screen_list) {
            ASSERT_EQ(top, ed->term->rows);
            ASSERT_LE(ed->term->rows + ed->term->row_origin, ed->term->max_rows);
            ASSERT_LE(ed->term->cols + ed->term->col_origin, ed->term->max_cols);
        }
    }
    ASSERT_EQ(ed->cur_buffer, ed->cur_window->buffer);
}

}  // namespace

// Screens, windows, screen sizes, mode lines and terminal sizes changed in
// any order, with typing between: the tiling holds on every screen.
// ORMLE_SCREEN_ROUNDS sets how many rounds.
TEST(Screens, AnyMixOfScreensWindowsAndSizes) {
    int rounds = 300;
    if (const char* v = std::getenv("ORMLE_SCREEN_ROUNDS")) rounds = std::atoi(v);
    // The fixed seed gives the same keys and sizes on each run, so a failing round can be
    // repeated.
    std::mt19937 rng(11);
    TestEditor t;
    ed->set.popwait = FALSE;
    const char* names[] = {"A", "B", "C", "MAIN"};
    for (int round = 0; round < rounds; ++round) {
        std::string k;
        for (int i = 0; i < 6; ++i) {
            // Many of these steps can be refused, such as deleting the current screen or one that
            // does not exist. Their statuses are not looked at; only the state left behind is
            // checked.
            switch (rng() % 12) {
            case 0: k += "^X2"; break;
            case 1: k += "^X0"; break;
            case 2: k += "^X1"; break;
            case 3: k += "^XO"; break;
            case 4: k += std::string("M-xfind-screen^M") + names[rng() % 4] + "^M"; break;
            case 5: k += "M-xcycle-screens^M"; break;
            case 6: k += std::string("M-xdelete-screen^M") + names[rng() % 4] + "^M"; break;
            // The argument runs from 0 to 29, so it takes in sizes too small to use and sizes
            // larger than the terminal may be at that moment.
            case 7: k += "^U" + std::to_string(rng() % 30) + "M-xchange-screen-size^M"; break;
            case 8: k += std::string("M-xset^M$modeflag^M") + (rng() % 2 ? "TRUE" : "FALSE") + "^M"; break;
            case 9: k += "^U" + std::to_string(rng() % 5) + "^XZ"; break;
            case 10: k += "M-xlist-screens^M"; break;
            default: k += "ab^M"; break;
            }
        }
        t.keys(k);
        // About one round in three also changes the terminal, to 3 to 42 lines and 10 to 129
        // columns. The change comes after the round's keys and before the ^F.
        if (rng() % 3 == 0) t.term().add_resize(3 + (int)(rng() % 40), 10 + (int)(rng() % 120));
        t.keys("^F");
        t.run();
        expect_every_tiling();
        // A failed ASSERT leaves only the helper it stands in, so the loop has to ask for itself.
        // It then reports the round with its keys and stops, since later rounds would start from a
        // broken state.
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "round " << round << ": " << k;
            break;
        }
    }
}
