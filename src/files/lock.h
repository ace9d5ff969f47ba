// Guarding files being edited against other users.
#pragma once

// Takes the lock of a file about to be read for editing: TRUE when it is
// ours, ABORTED when someone else holds it and the user did not take it
// over. Locking is not in place yet: every file counts as ours.
int lock_file(const char* fname);
