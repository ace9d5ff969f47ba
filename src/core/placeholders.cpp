// Commands of subsystems still to come: each beeps, says so and fails.
#include "core/commands.h"
#include "core/editor.h"
#include "display/message.h"
#include "terminal/terminal.h"

static int not_yet_available() {
    if (ed && ed->term) ed->term->beep();
    msg_write("%s", "[Not yet available]");
    return FALSE;
}

#define PLACEHOLDER(name) \
    int name(int, int) { return not_yet_available(); }
#include "core/placeholders.def"
#undef PLACEHOLDER
