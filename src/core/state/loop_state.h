// State of the command loop, numeric arguments, keyboard macros and hooks.
#pragma once

#include "core/records.h"

constexpr int NMACRO_KEYS = 4096;

enum : int { MACRO_STOPPED = 0, MACRO_PLAYING = 1, MACRO_RECORDING = 2 };

// The seven hooks, in a fixed order.
enum : int {
    HOOK_CMD = 0,
    HOOK_WRAP,
    HOOK_READ,
    HOOK_WRITE,
    HOOK_EXB,
    HOOK_BUF,
    HOOK_EXIT,
    NHOOKS
};

struct LoopState {
    bool quit_requested = false;
    int exit_status = 0;
    bool error_wait = false;
    bool continue_waiting = false;         // the continue prompt waits for its key
    // the last macro error and the text of its line, shown again by the
    // continue prompt
    char error_report[384] = "";
    char error_line[256] = "";
    bool startup_file_found = false;       // a start-up file or command-line @file ran
    int prefix_pending = 0;
    int prefix_f = FALSE;
    int prefix_n = 1;
    KeyCode uarg_key = CTRL | 'U';
    KeyCode abort_key = CTRL | 'G';
    KeyCode quote_key = CTRL | 'Q';
    KeyCode search_term_key = CTRL | '[';
    KeyCode isearch_term_key = CTRL | '[';
    bool restricted_mode = false;

    KeyCode handed_back = 0;   // the next key get_key gives (0: none)

    int macro_state = MACRO_STOPPED;
    int macro_keys[NMACRO_KEYS] = {};
    int macro_end = 0;
    int macro_pos = 0;
    int macro_repeat = 0;
    // where the last mouse key was recorded (-1: the last key recorded was
    // none), so that a run of drag steps is kept as its last step
    int macro_mouse_at = -1;
    // the last mouse key was a second left press on the cell of the first,
    // soon after it; the last left press, its cell and when it came
    bool mouse_double = false;
    KeyCode last_press = 0;
    int last_press_col = -1, last_press_row = -1;
    long long last_press_ms = 0;
    // the abort key get_key last gave ended a playback (the run already
    // said "[Aborted]"): the loop takes it as no key
    bool playback_aborted = false;

    KeyBinding hooks[NHOOKS] = {};
    char last_time_text[32] = "";

    // looking for the abort key inside long runs (core/interrupt)
    unsigned long run_polls = 0;
    long long last_look_ns = 0;
};
