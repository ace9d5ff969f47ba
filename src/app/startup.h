// Program start-up: the command line, start-up files, the mode-line clock
// and the way out.
#pragma once

int run_startup_file(const char* name);
bool time_text_changed();   // the clock text shown on mode lines changed
// Before the first key: the screen, with the last message written since
// ed->disp.message_serial was serial_before (a start-up file or switch
// that failed, a file that could not be locked), else, with no start-up
// file found, the line that tells how to get help and how to leave.
void show_first_screen(unsigned serial_before);
extern const char* const first_screen_hint;
