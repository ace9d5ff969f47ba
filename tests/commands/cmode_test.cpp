// C-mode typing: closing braces, preprocessor lines, the matching fence.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "commands/cmode.h"
#include "core/commands.h"
#include "display/redisplay.h"
#include "support/harness.h"

namespace {


// Runs C-mode typing commands on small buffers and compares the text and the dot, written as @,
// with what is expected. The table-driven tests pass their rows to one runner, which calls each
// row's stored command on a fresh editor. The fence tests check the screen cursor instead, because
// the dot is back in place when the call returns.
struct Case {
    const char* name;
    const char* in;
    std::function<int()> run;
    const char* out;
};

// Tab width is set per call because the expected indentation depends on it: eight columns are one
// tab at hardtab 8 but two at hardtab 4.
void run_cases(const std::vector<Case>& cases, int hardtab = 8) {
    for (const Case& c : cases) {
        TestEditor t;
        ed->cur_buffer->modes |= CMODE;
        ed->set.hardtab = hardtab;
        t.set_text(S(c.in));
        EXPECT_EQ(c.run(), TRUE) << c.name;
        EXPECT_EQ(t.text(), S(c.out)) << c.name;
    }
}

// Binds only the count; the insertion itself waits until the runner has set up the buffer.
auto brace(int n) {
    return [n] { return insert_brace(n, '}'); };
}

TEST(Cmode, ClosingBraceLinesUpWithItsOpeningBrace) {
    run_cases({
        {"blanks become one tab", "        if (x) {\n  y;\n\t  @\n", brace(1), "        if (x) {\n  y;\n\t}@\n"},
        {"an empty line gets a tab", "        if (x) {\n@\n", brace(1), "        if (x) {\n\t}@\n"},
        {"blanks short of the column are kept", "        {\n   @\n", brace(1), "        {\n        }@\n"},
        {"brace at the start of the buffer", "{\n\tx;\n\t@\n", brace(1), "{\n\tx;\n}@\n"},
        {"nested pairs skipped", "{\n\t{\n\t}\n\t@\n", brace(1), "{\n\t{\n\t}\n}@\n"},
        {"too little indentation grows", "\t\t  x {\n@\n", brace(1), "\t\t  x {\n\t\t  }@\n"},
        {"text before the dot", "{\n  x@\n", brace(1), "{\n  x}@\n"},
        {"no match", "x\n   @\n", brace(1), "x\n   }@\n"},
        {"start of the buffer", "@\n", brace(1), "}@\n"},
        {"a count", "{\n    @\n", brace(3), "{\n}}}@\n"},
        {"on the end-of-buffer line", "  {\n@", brace(1), "  {\n  }@\n"},
    });
    run_cases({
        {"hardtab 4 uses more tabs", "        {\n@\n", brace(1), "        {\n\t\t}@\n"},
    }, 4);
}

TEST(Cmode, HashGoesToColumnZero) {
    auto hash = [] { return insert_pound(); };
    run_cases({
        {"after four spaces", "    @\n", hash, "#@\n"},
        {"after blanks and tabs", " \t @x\n", hash, "#@x\n"},
        {"at offset 0", "@x\n", hash, "#@x\n"},
        {"after text", "x @\n", hash, "x #@\n"},
    });
}

TEST(Cmode, TypedThroughTheLoop) {
    TestEditor t;
    ed->cur_buffer->modes |= CMODE;
    ed->term->pause = 0;
    // The line after the opening brace starts with two tabs, and typing } takes it back to one.
    // The next line inherits that tab, so # has a tab and two spaces to remove.
    t.type("\tif (x) {^Mfoo;^M}^M  #if^M");
    EXPECT_EQ(t.text(), S("\tif (x) {\n\t\tfoo;\n\t}\n#if\n@\n"));
}

TEST(Cmode, FenceBlinkShowsTheMatchAndRestoresTheDot) {
    for (bool match : {true, false}) {
        TestEditor t;
        // Without the opening parenthesis nothing matches, so the cursor should stay behind the
        // closing one, at row 1, column 2.
        t.set_text(S(match ? "x(a[b]\nc)@\n" : "xa[b]\nc)@\n"));
        EXPECT_EQ(fence_blink(')'), TRUE);
        EXPECT_EQ(t.text(), S(match ? "x(a[b]\nc)@\n" : "xa[b]\nc)@\n"));
        // the last update drew the cursor on the matching fence
        if (match) {
            EXPECT_EQ(t.term().cursor_row(), 0);
            EXPECT_EQ(t.term().cursor_col(), 1);
        } else {
            EXPECT_EQ(t.term().cursor_row(), 1);
            EXPECT_EQ(t.term().cursor_col(), 2);
        }
    }
}

TEST(Cmode, FenceBlinkEndsWhenAKeyIsTyped) {
    // however long $tpause asks for, typing on ends the pause at once (the
    // updates would draw nothing while a key waits)
    TestEditor t;
    t.set_text(S("x(a\n)@\n"));
    ed->term->pause = INT_MAX;
    // The key must be queued before the call, or the pause of INT_MAX would hold up the test.
    t.keys("b");
    EXPECT_EQ(fence_blink(')'), TRUE);
    EXPECT_EQ(t.text(), S("x(a\n)@\n"));
}

TEST(Cmode, FenceBlinkLooksOnlyInsideTheWindow) {
    TestEditor t;
    std::string text = "(\n";
    for (int i = 0; i < 60; ++i) text += "line\n";
    t.set_text(S(text + ")@\n"));
    update_display(true);  // the window now shows the end, not the '('
    // Guards the setup: if the first line were still at the top, the parenthesis would be visible
    // and the test would prove nothing.
    ASSERT_NE(ed->cur_window->top_line, ed->cur_buffer->header->succ());
    EXPECT_EQ(fence_blink(')'), TRUE);
    EXPECT_EQ(t.term().cursor_col(), 1);  // the cursor stayed after the ')'
    EXPECT_EQ(t.text(), S(text + ")@\n"));
}

}  // namespace
