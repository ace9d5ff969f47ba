// What the disk holds under a buffer's file: its identity and modification
// time as last read or saved, so that a file changed by another program is
// never overwritten without a question; and the hint that text of an
// earlier session waits beside a file.
#pragma once

#include "core/records.h"

// Notes what path is now (after bp's file was read or saved), and whether
// bp's file name is a symbolic link.
void remember_disk_state(const Buffer* bp, const char* path);
// Notes that bp's file is not there (a new file).
void remember_no_file(const Buffer* bp);
void forget_disk_state(const Buffer* bp);
// Before bp is saved over its file: TRUE when the file is as it was read,
// or when the user says to write anyway.
int confirm_unchanged_on_disk(Buffer* bp);
// On visiting bp again: says, once per change, that its file changed.
void warn_if_changed_on_disk(Buffer* bp);
// After a file is visited: points at a NAME.save newer than the file, or a
// temporary file left by a save that did not finish.
void show_recovery_hint(const char* fname);
