// The running editor: every piece of mutable state, reached through `ed`.
#pragma once

#include "commands/abbrev_state.h"
#include "commands/commands_state.h"
#include "core/bindings_state.h"
#include "core/loop_state.h"
#include "core/records.h"
#include "core/settings.h"
#include "display/display_state.h"
#include "display/window_state.h"
#include "files/files_state.h"
#include "macro/macro_state.h"
#include "search/search_state.h"
#include "system/system_state.h"
#include "text/charindex_state.h"
#include "text/colcache_state.h"
#include "text/text_state.h"

class Terminal;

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
};

// The running editor.
extern Editor* ed;

// The one way an editor comes up and goes away. editor_open makes a new
// editor on t (not owned) the running one: it opens the terminal, allocates
// the screen images and builds the core state and the macro language's.
// On failure it returns null, having said why on the standard error, with
// nothing left open and `ed` as it was.
Editor* editor_open(Terminal* t);
// Closes the running editor's terminal and frees the editor; none runs
// afterwards. The terminal object stays its owner's.
void editor_close();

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
