// Interactive half of the argument reader; the command-line half comes with
// the command-line interpreter.
#include "macro/args.h"

#include "core/editor.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "terminal/terminal.h"

int take_argument(const char* prompt, char* buf, int size, KeyCode terminator) {
    if (ed->set.discmd)
        msg_write(prompt);
    else
        move_cursor(ed->term->rows, 0);
    return edit_reply(buf, size, terminator);
}
