// State of the window commands.
#pragma once

struct Window;

struct WindowState {
    // The window remembered by save-window; cleared whenever a window is
    // freed, so it never names a dead (or reused) record.
    Window* saved_window = nullptr;
};
