// Program start-up: the command line, start-up files, the mode-line clock
// and the way out.
#pragma once

int run_startup_file(const char* name);
bool time_text_changed();   // the clock text shown on mode lines changed
// Gives back every file lock, without messages: for each way out of the
// program, where the terminal may be gone.
int release_all_locks();
