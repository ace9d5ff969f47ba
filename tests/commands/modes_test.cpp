// Modes and colours set by their commands, the position report, and the
// message-line commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/modes.h"
#include "core/commands.h"
#include "support/harness.h"
#include "text/buffer.h"
#include "text/line.h"

namespace {

// Runs `command` with `reply` typed at its prompt (key text).
int answer(TestEditor& t, CommandFn command, const std::string& reply) {
    // The reply has to be queued before the command runs, because the prompt reads its keys while
    // cmd is still executing. FALSE with 1 stands for a command given no numeric argument.
    t.keys(reply);
    return cmd(command, FALSE, 1);
}

// Ties the order of mode_names to the flag bits: the name at index i must set exactly 1 << i, so
// entry 0 gives 1 and entry 3 gives 8. Each round has a new TestEditor, so the whole mode word can
// be compared and a stray extra bit would show.
TEST(ModeCommands, EveryModeByNameInEitherCase) {
    for (int i = 0; i < NUM_MODES; ++i) {
        for (bool lower : {false, true}) {
            TestEditor t;
            std::string name = mode_names[i];
            // The shift from 'A' to 'a' is right for capital letters only, so this loop relies on
            // mode_names holding nothing else.
            if (lower)
                for (char& c : name) c = (char)(c - 'A' + 'a');
            EXPECT_EQ(answer(t, add_mode, name + "^M"), TRUE) << name;
            EXPECT_EQ(ed->cur_buffer->modes, 1 << i) << name;
            EXPECT_EQ(answer(t, delete_mode, name + "^M"), TRUE) << name;
            EXPECT_EQ(ed->cur_buffer->modes, 0) << name;
        }
    }
}

// Setting one of the pair clears the other and leaves unrelated bits alone, which is why WRAP is
// set as well and expected in both results. The global modes follow the same rule.
TEST(ModeCommands, OverAndRepExcludeEachOther) {
    TestEditor t;
    answer(t, add_mode, "rep^M");
    answer(t, add_mode, "wrap^M");
    EXPECT_EQ(answer(t, add_mode, "over^M"), TRUE);
    EXPECT_EQ(ed->cur_buffer->modes, WRAP | OVER);
    answer(t, add_mode, "REP^M");
    EXPECT_EQ(ed->cur_buffer->modes, WRAP | REP);
    answer(t, add_global_mode, "over^M");
    answer(t, add_global_mode, "rep^M");
    EXPECT_EQ(ed->global_modes, REP);
}

// A buffer takes the global modes when it is created and has no tie to them afterwards. So the
// buffer that was there before stays at 0, and the one made in between keeps CMODE after the
// global flag is cleared.
TEST(ModeCommands, GlobalFormsLeaveExistingBuffersAlone) {
    TestEditor t;
    Buffer* old = ed->cur_buffer;
    EXPECT_EQ(answer(t, add_global_mode, "Cmode^M"), TRUE);
    EXPECT_EQ(ed->global_modes, CMODE);
    EXPECT_EQ(old->modes, 0);
    Buffer* fresh = buffer_find("fresh", true, 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->modes, CMODE);
    EXPECT_EQ(answer(t, delete_global_mode, "cmode^M"), TRUE);
    EXPECT_EQ(ed->global_modes, 0);
    EXPECT_EQ(fresh->modes, CMODE);
}

// The index in color_names is the colour number. A capital first letter sets the foreground and a
// small one the background; the plain commands write to the current window, the global ones to
// global_fg and global_bg.
TEST(ModeCommands, ColoursByCaseOfTheFirstLetter) {
    for (int c = 0; c < NUM_COLORS; ++c) {
        TestEditor t;
        std::string upper = color_names[c];
        std::string lower = upper;
        for (char& ch : lower) ch = (char)(ch - 'A' + 'a');
        Window* wp = ed->cur_window;
        EXPECT_EQ(answer(t, add_mode, upper + "^M"), TRUE);
        EXPECT_EQ(wp->fg_color, c) << upper;
        EXPECT_TRUE(wp->win_flags & W_COLOR);
        // deleting a colour sets it just the same
        EXPECT_EQ(answer(t, delete_mode, lower + "^M"), TRUE);
        EXPECT_EQ(wp->bg_color, c) << lower;
        EXPECT_EQ(answer(t, add_global_mode, upper + "^M"), TRUE);
        EXPECT_EQ(ed->global_fg, c);
        EXPECT_EQ(answer(t, delete_global_mode, lower + "^M"), TRUE);
        EXPECT_EQ(ed->global_bg, c);
        // Colour and mode names are answered at the same prompt, so a colour must not leave a mode
        // bit behind.
        EXPECT_EQ(ed->cur_buffer->modes, 0);
    }
    // The two spellings are different colours, not synonyms.
    EXPECT_EQ(color_number("GREY"), 7);
    EXPECT_EQ(color_number("GRAY"), 8);
}

// Only the first letter chooses between foreground and background: the capitals after the small l
// do not matter, and the rest still matches colour 12 without regard to case.
TEST(ModeCommands, RedIsForegroundAndredBackground) {
    TestEditor t;
    answer(t, add_mode, "Red^M");
    answer(t, add_mode, "lBLUE^M");
    EXPECT_EQ(ed->cur_window->fg_color, 1);
    EXPECT_EQ(ed->cur_window->bg_color, 12);
}

TEST(ModeCommands, UnknownAbortedEmptyAndOddAnswers) {
    struct C {
        const char* keys;
        int status;
        const char* row;  // the message line afterwards
    };
    std::string long_name(127, 'w');
    // An unknown name and an empty answer both return FALSE, but only the unknown one leaves a
    // message. The percent signs would show up a reply used as a format string, and the leading
    // blank shows that names are not trimmed before the lookup.
    for (const C& c : std::vector<C>{
             {"wrapx^M", FALSE, "No such mode!"},
             {"^M", FALSE, ""},
             {"wr^G", ABORTED, "[Aborted]"},
             {"%s%d%n^M", FALSE, "No such mode!"},
             {"\xe9wrap^M", FALSE, "No such mode!"},
             {" wrap^M", FALSE, "No such mode!"},
         }) {
        TestEditor t;
        // Starting from VIEW instead of 0 catches a command that clears the modes as well as one
        // that adds to them.
        ed->cur_buffer->modes = VIEW;
        int fg = ed->cur_window->fg_color, bg = ed->cur_window->bg_color;
        EXPECT_EQ(answer(t, add_mode, c.keys), c.status) << c.keys;
        EXPECT_EQ(t.row(23), c.row) << c.keys;
        EXPECT_EQ(ed->cur_buffer->modes, VIEW) << c.keys;
        EXPECT_EQ(ed->cur_window->fg_color, fg);
        EXPECT_EQ(ed->cur_window->bg_color, bg);
    }
    TestEditor t;
    EXPECT_EQ(answer(t, add_mode, long_name + "^M"), FALSE);
    EXPECT_EQ(t.message(), "No such mode!");
}

TEST(ModeCommands, ModeLineShowsTheModes) {
    TestEditor t;
    t.type("M-xadd-mode^Mwrap^MM-xadd-mode^Mabbrev^M");
    EXPECT_NE(t.row(22).find("(WRAP ABBREV)"), std::string::npos) << t.row(22);
    // Once the name is accepted, the prompt must be gone from the message line.
    EXPECT_EQ(t.row(23), "");
    t.type("M-xdelete-mode^Mwrap^M");
    EXPECT_NE(t.row(22).find("(ABBREV)"), std::string::npos) << t.row(22);
}

TEST(ModeCommands, WindowColourReachesTheScreen) {
    TestEditor t;
    t.set_text("hello\n");
    t.type("M-xadd-mode^MRed^MM-xadd-mode^Mblue^M");
    EXPECT_EQ(t.term().cell(0, 0).fg, 1);
    EXPECT_EQ(t.term().cell(0, 0).bg, 4);
    EXPECT_EQ(t.term().cell(5, 0).bg, 4);  // blank rows of the window too
    // a new window takes the global colours
    t.type("M-xadd-global-mode^MGreen^M^X2");
    // The split puts the other window after the current one in the list, and Green is colour 2.
    EXPECT_EQ(ed->cur_window->win_next->fg_color, 2);
}

// ---- buffer-position -------------------------------------------------------------------

TEST(BufferPosition, Cases) {
    struct C {
        const char* text;
        const char* message;
    };
    for (const C& c : std::vector<C>{
             {"", "Line 1/1 Col 0/0 Char 0/0 (0%) char = 0xD"},
             {"@\xe9t\n", "Line 1/2 Col 0/2 Char 0/3 (0%) char = 0xE9"},
             {"ab@\ncd\n", "Line 1/3 Col 2/2 Char 2/6 (33%) char = 0xD"},
             {"ab\ncd\n@", "Line 3/3 Col 0/0 Char 6/6 (100%) char = 0xD"},
             {"a\tb\nc@d\n", "Line 2/3 Col 1/2 Char 5/7 (71%) char = 0x64"},
         }) {
        TestEditor t;
        t.set_text(S(c.text));
        Window* wp = ed->cur_window;
        TextLine* dot = wp->dot_line;
        int off = wp->dot_off;
        EXPECT_EQ(cmd(buffer_position, FALSE, 1), TRUE);
        EXPECT_EQ(t.message(), c.message) << c.text;
        EXPECT_EQ(wp->dot_line, dot);
        EXPECT_EQ(wp->dot_off, off);
    }
}

TEST(BufferPosition, NarrowedBufferCountsWhatIsShown) {
    TestEditor t;
    t.set_text(S("one\n*two\nthree\n@four\n"));
    ASSERT_EQ(cmd(narrow_to_region, FALSE, 1), TRUE);
    ASSERT_EQ(t.text(), S("@two\nthree\n"));
    // Puts the dot on "three" at offset 2: 4 characters of "two" and its line break plus 2 make 6
    // of the 10 shown, and the character there is 'r', 0x72. The hidden lines add nothing.
    ed->cur_window->dot_line = ed->cur_buffer->header->pred();
    ed->cur_window->dot_off = 2;
    cmd(buffer_position, FALSE, 1);
    EXPECT_EQ(t.message(), "Line 2/3 Col 2/5 Char 6/10 (60%) char = 0x72");
}

TEST(BufferPosition, PercentOfAHugeCountIsWide) {
    TestEditor t;
    // 30 lines of 1 MB: 100 times the count is past 32 bits
    std::string line(1 << 20, 'x');
    Buffer* bp = ed->cur_buffer;
    for (int i = 0; i < 30; ++i) ASSERT_EQ(line_append(bp, line.c_str()), TRUE);
    Window* wp = ed->cur_window;
    wp->dot_line = bp->header->pred();
    wp->dot_off = 0;
    // The dot is at the start of the last of 30 equal lines, so 29/30 lies before it, 96.67 cut to
    // 96. The product is about 3.1 billion, more than a signed 32-bit int can hold.
    BufferPosition p = measure_position();
    EXPECT_EQ(p.chars, 30LL * ((1 << 20) + 1));
    EXPECT_EQ(p.percent, 96);
    EXPECT_EQ(p.line, 30);
}

// ---- the message line ----------------------------------------------------------------

TEST(MessageCommands, PrintShowsEvenWithDiscmdOffAndTakesTextAsData) {
    TestEditor t;
    // Text asked for by write_message must appear even when discmd is off.
    ed->set.discmd = FALSE;
    EXPECT_EQ(answer(t, write_message, "hello^M"), TRUE);
    EXPECT_EQ(t.message(), "hello");
    // The reply has to come back unchanged, so it may not serve as a format.
    EXPECT_EQ(answer(t, write_message, "100%s %d^M"), TRUE);
    EXPECT_EQ(t.message(), "100%s %d");
    EXPECT_EQ(answer(t, write_message, "x^G"), ABORTED);
    ed->set.discmd = FALSE;
    EXPECT_EQ(cmd(clear_message_line, FALSE, 1), TRUE);
    EXPECT_EQ(t.message(), "");
    EXPECT_EQ(t.row(23), "");
}

}  // namespace
