// The message line: messages, questions and typed replies.
#pragma once

#include "core/records.h"

// Formats: %d int, %D long, %o octal, %x hex, %s text, %f hundredths;
// '%' before any other character shows that character. Never pass text
// built from data as the format: use msg_write("%s", text).
void msg_write(const char* fmt, ...);
void msg_force(const char* text);
void msg_erase();
void msg_out(int c);
// Prompts (get_reply, prompt_with_default) are formats like messages; a
// question for yes_no is plain text.
int yes_no(const char* question);                       // TRUE/FALSE/ABORTED
int get_reply(const char* prompt, char* buf, int size);  // ended by Enter
int edit_reply(char* buf, int size, KeyCode terminator);
int prompt_with_default(const char* prompt, const char* dflt, KeyCode terminator);
int echo_char(int c);
KeyCode get_command_key();
