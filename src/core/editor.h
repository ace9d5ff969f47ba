// The running editor: every piece of mutable state, reached through `ed`.
#pragma once

#include <cstdarg>

#include "core/records.h"
#include "core/settings.h"
#include "core/state/abbrev_state.h"
#include "core/state/bindings_state.h"
#include "core/state/commands_state.h"
#include "core/state/loop_state.h"
#include "core/state/display_state.h"
#include "core/state/window_state.h"
#include "core/state/files_state.h"
#include "core/state/macro_state.h"
#include "core/state/search_state.h"
#include "core/state/system_state.h"
#include "core/state/charindex_state.h"
#include "core/state/colcache_state.h"
#include "core/state/text_state.h"

class Terminal;

// What the floors below reach in the floors above them: set by the top floor
// (app/lifecycle.cpp) when it opens an editor, so that key reading, the
// argument reader, the text primitives and the fatal paths need not know the
// command loop, the message line, the files, the macro language or the
// emergency save. A null hook does nothing.
// Where the text primitives tell of each change to a buffer's text as it
// happens, as a forward change (the journal keeps them): bytes inserted at
// (line, off) with no line break among them, a break made at (line, off),
// n bytes deleted within the line, the line joined with the next, a new line
// of bytes made before the line (the header: after the last), an empty line
// removed; narrowing and widening; the buffer emptied; and the commands so
// far finished (before a key is read from the terminal).
struct ChangeHooks {
    void (*inserted)(Buffer* bp, TextLine* lp, int32_t off, const unsigned char* s, int32_t n) = nullptr;
    void (*split)(Buffer* bp, TextLine* lp, int32_t off) = nullptr;
    void (*deleted)(Buffer* bp, TextLine* lp, int32_t off, int32_t n) = nullptr;
    void (*joined)(Buffer* bp, TextLine* lp) = nullptr;
    void (*new_line)(Buffer* bp, TextLine* before, const unsigned char* s, int32_t n) = nullptr;
    void (*line_dropped)(Buffer* bp, TextLine* lp) = nullptr;
    void (*narrowed)(Buffer* bp) = nullptr;
    void (*widened)(Buffer* bp) = nullptr;
    void (*emptied)(Buffer* bp) = nullptr;
    void (*commands_done)() = nullptr;
};

struct EditorHooks {
    // Runs a procedure bound to a key or hook, n times (run_hook).
    int (*run_binding)(KeyBinding* b, int f, int n) = nullptr;
    // Ends the session with its emergency save when a signal or a hangup
    // asked for it; returns when nothing asked.
    void (*end_if_requested)() = nullptr;
    // The next argument of the command line being executed, evaluated
    // (take_argument on a command line).
    int (*command_line_argument)(char* buf, int size) = nullptr;
    // Gives back every file lock before the program ends in a hurry.
    int (*release_locks)() = nullptr;
    // The message line's writer, its yes/no question and the terminal's
    // beep (core/report.h).
    void (*show_message)(const char* fmt, va_list ap) = nullptr;
    int (*yes_no)(const char* question) = nullptr;
    void (*beep)() = nullptr;
    // Whatever the floors above keep about a buffer is dropped as the
    // buffer is freed.
    void (*buffer_freed)(const Buffer* bp) = nullptr;
    // Whether a long loop must stop for the abort key (long_step_interrupted).
    bool (*step_interrupted)() = nullptr;
    // Ends the program with the emergency save of every changed buffer
    // (a lost terminal); returns only when none is set.
    void (*end_in_emergency)(int status) = nullptr;
    // The changes of the text as they happen (core/changes.h).
    ChangeHooks changes;
};

struct Editor {
    // core lists and current pointers
    Screen* screen_list = nullptr;
    Window* window_list = nullptr;
    Window* cur_window = nullptr;
    Buffer* cur_buffer = nullptr;
    Buffer* buffer_list = nullptr;
    Screen* cur_screen = nullptr;  // always screen_list between commands
    int32_t global_modes = 0;
    int32_t global_fg = 7;
    int32_t global_bg = 0;
    int32_t cmd_flags = 0;
    int32_t prev_cmd_flags = 0;
    int32_t use_counter = 0;

    Terminal* term = nullptr;  // not owned

    Settings set;
    LoopState loop;
    BindingState bind;
    MemState mem;
    UndoState undo;
    KillState kill;
    CharIndexState charindex;
    ColumnCacheState colcache;
    DisplayState disp;
    WindowState win;
    MacroState macro;
    SearchState search;
    FilesState files;
    CommandsState cmds;
    AbbrevState abbrev;
    SystemState sys;
    EditorHooks hooks;
};

// The running editor.
extern Editor* ed;

// Runs hook `which` (a HOOK_* index) with f and n: its command, or its
// procedure through the run_binding hook. TRUE when none is set.
int run_hook(int which, int f, int n);

// Makes e the running editor for a scope and puts the one before back
// afterwards; none runs afterwards when the scope closed that one.
class EditorScope {
public:
    explicit EditorScope(Editor* e) : before_(ed), mine_(e) { ed = e; }
    ~EditorScope() { ed = (ed == nullptr && before_ == mine_) ? nullptr : before_; }
    EditorScope(const EditorScope&) = delete;
    EditorScope& operator=(const EditorScope&) = delete;

private:
    Editor* before_;
    Editor* mine_;
};

// Makes bp the current buffer for a scope, for routines that work on the
// current buffer. Afterwards the window current before is current again
// (while it still exists) and so is the buffer it shows, or the buffer
// current before when there is no window.
class BufferScope {
public:
    explicit BufferScope(Buffer* bp);
    ~BufferScope();
    BufferScope(const BufferScope&) = delete;
    BufferScope& operator=(const BufferScope&) = delete;

private:
    Buffer* buffer_;
    Window* window_;
};
