// Shell commands, filters and suspension: the terminal handed back to the
// user's shell for a while and taken again.
#pragma once

#include <string>

// Replies to the "!", "@" and "#" prompts: at most 255 characters.
constexpr int NSHELL_REPLY = 256;

// Runs text through the shell with the terminal in the settings it had
// when the editor started; TRUE when the shell reported status 0.
int run_shell_command(const char* text);

// The terminal handed back (the cursor at the start of the message line,
// keypad transmit off, the start-up settings), and taken again into raw
// mode afterwards, where a failure is fatal. Every way of leaving the
// editor's screen for a while goes through this pair.
void release_terminal();
void reclaim_terminal();

// The shell i-shell runs: $SHELL, else "/bin/csh", else "/bin/sh" when
// there is no /bin/csh.
std::string interactive_shell();
