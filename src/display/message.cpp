// STUB: replaced by the message line.
#include "display/message.h"
#include <cstdio>
#include <cstdarg>
#include "core/editor.h"
#include "terminal/terminal.h"
void msg_write(const char* fmt, ...) {
    if (!ed->set.discmd) return;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(ed->disp.last_message, sizeof ed->disp.last_message, fmt, ap);
    va_end(ap);
    ed->disp.message_shown = true;
}
void msg_force(const char* text) { msg_write("%s", text); }
void msg_erase() { ed->disp.message_shown = false; }
void msg_out(int) {}
int yes_no(const char*) { return ed->term->read_key() == 'y' ? TRUE : FALSE; }
int get_reply(const char*, char*, int) { return FALSE; }
int edit_reply(char*, int, KeyCode) { return FALSE; }
int prompt_with_default(const char*, const char*, KeyCode) { return 0; }
int echo_char(int) { return 1; }
KeyCode get_command_key() { return ed->term->read_key(); }
