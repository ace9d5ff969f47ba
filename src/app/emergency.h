// Ending at once without losing an edit: a hangup, a termination signal or
// a lost terminal makes the editor write every changed buffer to a .save
// file of its own (files/emergency_save), say where on the standard error,
// and end.
#pragma once

#include <string>
#include <vector>

// Writes every changed buffer that has text; one line of report per buffer
// ("ormle: ..."), saying where its text went or why it could not go.
std::vector<std::string> emergency_save_all();
// Saves as above, releases the locks, puts the terminal back if it still
// can, reports on the standard error and exits with status.
[[noreturn]] void emergency_end(int status);
// Ends the editor that way when the terminal has noted a signal asking it
// to end (status 128 + the signal) or has gone away (status 1). Called by
// the key reader and by long runs at their checks.
void end_if_requested();
