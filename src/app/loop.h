// The command loop, keyboard macros, hooks and the exit commands, with the
// program's entry points that run the loop (defined in app/startup.cpp).
#pragma once

#include "core/records.h"

// The program: opens the editor on the real terminal, reads the command
// line, runs the session and exits with its status (app/startup.cpp).
[[noreturn]] void start_editor(int argc, char** argv);
int parse_command_line(int argc, char** argv);
// The edit loop again and again until the exit hook lets it end.
int editor_session();

// Builds the core state of a fresh editor (kill rings, hooks, start-up
// buffers, the first screen). FALSE when that failed. Called by
// editor_open; editor_free by editor_close.
int editor_init(const char* main_name);
void editor_free();   // frees everything editor_init and later work built
int edit_loop();
// The continue prompt after a failed procedure, with its report, drawn
// again when a size change cleared it while it waits.
void redraw_continue_prompt();
int execute_key(KeyCode c, int f, int n);
int run_binding(KeyBinding* b, int f, int n);
int quit(int status);
// Gives back every file lock once the exit hook has let the editor end; a
// lock that cannot be removed is reported and the terminal closed after it.
void give_back_locks();
