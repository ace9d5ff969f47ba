// The message line: messages, questions and typed replies.
#pragma once

#include "core/records.h"

#include <cstdarg>

// The writer and the question behind msg_write and yes_no (core/report.h),
// which reach them through the editor's hooks.
void show_message(const char* fmt, va_list ap);
int ask_yes_no(const char* question);

void msg_force(const char* text);
void msg_erase();
void msg_out(int c);
// Prompts (get_reply, prompt_with_default) are formats like messages; a
// question for yes_no is plain text.
// The argument reader of every command. On a command line it takes and
// evaluates the next token (macro/args.h says how, and how a value too long
// for buf is refused or cut). Interactively: prompt (a message format) is
// shown when $discmd is on and the reply is read up to the terminator key.
int take_argument(const char* prompt, char* buf, int size, KeyCode terminator);
int get_reply(const char* prompt, char* buf, int size);  // ended by Enter
int edit_reply(char* buf, int size, KeyCode terminator);
int prompt_with_default(const char* prompt, const char* dflt, KeyCode terminator);
int echo_char(int c);
// Shows text on the message line from column col, each character through
// echo_char, stopping with '$' (on column limit at most) where the next
// character would pass limit; a limit past the last drawn column (cols - 2)
// is taken as that column. Returns the column reached.
int show_limited(const char* text, int col, int limit);

// Marks a prompt waiting for its answer while it lives: a change of the
// terminal's size meanwhile draws the prompt and the reply so far again.
struct PromptScope {
    PromptScope();
    ~PromptScope();
    PromptScope(const PromptScope&) = delete;
    PromptScope& operator=(const PromptScope&) = delete;
};
// After a full redraw: the waiting prompt, with its reply, shown again.
void redraw_waiting_prompt(const char* shown);
KeyCode get_command_key();
// Reply text on the message line, shared by every prompt: the columns a
// byte is echoed in, echoing one byte (or counting it when echo is off),
// and taking the last character (a whole UTF-8 one) off a reply of *len
// bytes and off the screen.
int echo_width(unsigned char c);
void show_reply_char(unsigned char c);
void unshow_last_reply_char(const char* buf, int* len);
