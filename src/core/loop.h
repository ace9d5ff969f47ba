// The command loop, keyboard macros, hooks and the exit commands, with the
// program's entry points that run the loop (defined in core/startup.cpp).
#pragma once

#include "core/records.h"

// The program: opens the editor on the real terminal, reads the command
// line, runs the session and exits with its status (core/startup.cpp).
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
int run_hook(int which, int f, int n);
int set_hook_target(KeyBinding* b, const char* name);
int quit(int status);
// Gives back every file lock once the exit hook has let the editor end; a
// lock that cannot be removed is reported and the terminal closed after it.
void give_back_locks();
int refuse_in_view();
int refuse_restricted();
// The key reader: plays and records keyboard macros.
KeyCode get_key();
// A key straight from the terminal: never played from or recorded into a
// keyboard macro.
KeyCode read_terminal_key();
// The continuation bytes of a UTF-8 character whose lead byte was read as
// a key, read from the keys after it into seq after the lead (a key that
// cannot continue it is handed back); the count of bytes, lead included.
// Only the lead byte in any other locale.
int get_utf8_rest(KeyCode lead, unsigned char* seq);
// The same, for a key that stands for the character by its lead byte: the
// rest is read and dropped, so none of it arrives as keys of its own.
void skip_utf8_rest(KeyCode lead);
// Makes k the next key get_key gives, without recording it again: for a
// routine that read a key it does not act on, so that the loop runs it.
void hand_back_key(KeyCode k);
int kbd_next_key(KeyCode* k);  // TRUE with a key while a macro plays
void kbd_record(KeyCode k);
