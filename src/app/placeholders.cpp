// Commands of subsystems still to come: each beeps, says so and fails.
#include "core/commands.h"
#include "core/editor.h"
#include "core/report.h"
#include "terminal/terminal.h"

// Kept for commands yet to come; none is a placeholder at the moment.
[[maybe_unused]] static int not_yet_available() {
    if (ed && ed->term) ed->term->beep();
    msg_write("%s", "[Not yet available]");
    return FALSE;
}

#define COMMAND_BUILT(fn)
#define COMMAND_ALIAS(fn)
#define COMMAND_PLACEHOLDER(fn) \
    int fn(int, int) { return not_yet_available(); }
#define COMMAND(name, fn, state) COMMAND_##state(fn)
#include "core/commands.def"
#undef COMMAND
#undef COMMAND_PLACEHOLDER
#undef COMMAND_ALIAS
#undef COMMAND_BUILT
