// Program start-up: the command line, start-up files, terminal changes.
#pragma once

int run_startup_file(const char* name);
void apply_terminal_resize();
bool time_text_changed();   // the clock text shown on mode lines changed
int release_all_locks();
