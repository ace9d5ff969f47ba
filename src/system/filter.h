// Passing a buffer's text through a command: the text written out, the
// output read back into new lines, and the buffer's text replaced only
// when all of that succeeded.
#pragma once

#include <string>

#include "core/records.h"

class LineCollector;

// Writes the lines of bp to descriptor fd, each followed by a line feed;
// false with errno set when a write failed.
bool write_buffer_text(const Buffer* bp, int fd);

// Runs command (a shell command line) with the text of bp on its standard
// input and its standard output read into out, through pipes: the text
// never passes through a file. *exited_ok: the shell reported status 0.
// FALSE when the command could not be started or its output not read
// (a message is shown).
int pipe_text_through(const Buffer* bp, const std::string& command, LineCollector& out,
                      bool* exited_ok);

// Replaces the text of bp (the current buffer, its visible part when it
// is narrowed) by the collected lines, as one undo group, and marks it
// changed. Every window on bp starts again at its first line.
void replace_buffer_text(Buffer* bp, LineCollector& lines);
