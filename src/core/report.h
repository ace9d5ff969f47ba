// The message line as every floor reaches it: a message, a yes/no question
// and the refusals of a command. The writer and the question live with the
// message line (display/message.cpp); the top floor points the editor's
// hooks at them when it opens an editor, so the text primitives can report
// without standing above the display. With no hook set a message goes
// nowhere and a question is answered no.
#pragma once

// Formats: %d int, %D long, %o octal, %x hex, %s text, %f hundredths;
// '%' before any other character shows that character. Never pass text
// built from data as the format: use msg_write("%s", text).
void msg_write(const char* fmt, ...);
// Asks question (plain text, not a format) with " [y/n]? " after it:
// TRUE, FALSE or ABORTED.
int yes_no(const char* question);

// The refusals of a command: a beep and "[Key illegal in VIEW mode]" or
// "[That command is RESTRICTED]"; FALSE.
int refuse_in_view();
int refuse_restricted();

// For a long loop below the display (a yank repeated by its count): true
// when the abort key asks it to stop, "[Aborted]" shown. Looks at the keys
// at most every 50 ms, and at the clock on every call.
bool step_interrupted();
