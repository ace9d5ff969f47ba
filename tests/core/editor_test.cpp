// The lifecycle of the editor and the guards that make another editor or
// buffer current for a while.
#include <gtest/gtest.h>

#include "app/lifecycle.h"
#include "core/editor.h"
#include "support/harness.h"
#include "text/buffer.h"

namespace {

// A terminal that cannot be opened.
class DeadTerminal : public ScriptTerminal {
public:
    int open() override { return FALSE; }
};

}  // namespace

TEST(Lifecycle, AFailedOpenLeavesTheRunningEditorAlone) {
    TestEditor t;
    Editor* running = ed;
    DeadTerminal dead;
    EXPECT_EQ(editor_open(&dead), nullptr);
    EXPECT_EQ(editor_open(nullptr), nullptr);
    EXPECT_EQ(ed, running);
}

TEST(Lifecycle, OpenAndCloseBringAWholeEditorUpAndDown) {
    ScriptTerminal term(10, 40);
    Editor* e = editor_open(&term);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ed, e);
    EXPECT_EQ(e->term, &term);
    ASSERT_NE(e->cur_buffer, nullptr);
    EXPECT_STREQ(e->cur_buffer->buf_name, "main");
    EXPECT_EQ(e->cur_window->buffer, e->cur_buffer);
    EXPECT_EQ(e->term->rows, 9);
    editor_close();
    EXPECT_EQ(ed, nullptr);
}

TEST(Lifecycle, EditorScopePutsThePreviousEditorBack) {
    TestEditor a, b;   // b is running
    Editor* eb = ed;
    {
        EditorScope use(&a.editor());
        EXPECT_EQ(ed, &a.editor());
    }
    EXPECT_EQ(ed, eb);
    // closing the running editor in a scope leaves none running
    ScriptTerminal term;
    Editor* c = editor_open(&term);
    {
        EditorScope use(c);
        editor_close();
    }
    EXPECT_EQ(ed, nullptr);
    ed = eb;
}

TEST(Lifecycle, BufferScopeRestoresTheCurrentBufferAndWindow) {
    TestEditor t;
    Buffer* mainb = ed->cur_buffer;
    Window* wp = ed->cur_window;
    Buffer* other = buffer_find("other", true, 0);
    {
        BufferScope on(other);
        EXPECT_EQ(ed->cur_buffer, other);
        EXPECT_EQ(ed->cur_window, wp);
    }
    EXPECT_EQ(ed->cur_buffer, mainb);
    EXPECT_EQ(ed->cur_window, wp);
}
