// State of the window commands.
#pragma once

struct Window;
struct TextLine;

struct WindowState {
    // The window remembered by save-window; cleared whenever a window is
    // freed, so it never names a dead (or reused) record.
    Window* saved_window = nullptr;
    // A left drag under way (display/mousecmds): the window it began in
    // (or whose mode line is dragged), cleared like saved_window; where it
    // began; whether it has moved; and the highlight it replaces, given
    // back when it ends.
    enum { DRAG_NONE, DRAG_TEXT, DRAG_MODELINE };
    int drag = DRAG_NONE;
    Window* drag_window = nullptr;
    bool drag_moved = false;
    int saved_hilight = 0;
    TextLine* saved_hl_line[2] = {};
    int saved_hl_off[2] = {};
};
