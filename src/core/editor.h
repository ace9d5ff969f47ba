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
