// The emergency save: when the editor must end at once (a hangup, a
// termination signal, a lost terminal), each changed buffer is written to a
// file of its own beside its file, and the originals are left alone.
#pragma once

#include <string>
#include <vector>

#include "core/records.h"

// Writes bp (all of its text, lines hidden by narrowing too) to a new file:
// FILE.save beside its file (FILE.save.1, .2 ... when taken), or
// ormle.BUFFER.save in the current folder for a buffer without a file; in
// the state folder, then $HOME, when that folder cannot take it (closed,
// full, every name taken). The text is written to NAME.save.partial
// (created exclusively, never through a link, mode 0600), synced, and only
// then given its name, which never replaces a file; a CRYPT buffer is
// enciphered with its key (one without a key is not written).
// TRUE with *where set; FALSE with *why set.
int emergency_save_buffer(Buffer* bp, std::string* where, std::string* why);
// The name a buffer's text is saved under before any numbering, in folder
// ("" the current one): its file's name, or ormle.BUFFER with the
// characters a file name cannot hold replaced.
std::string emergency_save_base(const Buffer* bp);
// The folders a save falls back to, in order: the state folder, the home
// folder.
std::vector<std::string> emergency_save_folders();
