// Program start-up: the command line, start-up files, the mode-line clock
// and the way out.
#pragma once

int run_startup_file(const char* name);
bool time_text_changed();   // the clock text shown on mode lines changed
// Before the first key: with no start-up file found and no message shown,
// the line that tells how to get help and how to leave.
void show_first_screen_hint();
extern const char* const first_screen_hint;
