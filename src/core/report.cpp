// Messages and questions, passed to the message line through the hooks.
#include "core/report.h"

#include <cstdarg>

#include "core/editor.h"

// The arguments travel on as a va_list, so the formatting is left to the hook.
void msg_write(const char* fmt, ...) {
    if (!ed || !ed->hooks.show_message) return;
    va_list ap;
    va_start(ap, fmt);
    ed->hooks.show_message(fmt, ap);
    va_end(ap);
}

int yes_no(const char* question) {
    if (!ed || !ed->hooks.yes_no) return FALSE;
    return ed->hooks.yes_no(question);
}

int refuse_in_view() {
    // The beep is optional; the message call and the FALSE result follow either way.
    if (ed->hooks.beep) ed->hooks.beep();
    msg_write("%s", "[Key illegal in VIEW mode]");
    return FALSE;
}

int refuse_restricted() {
    if (ed->hooks.beep) ed->hooks.beep();
    msg_write("%s", "[That command is RESTRICTED]");
    return FALSE;
}

// With no hook the answer is false, so a long loop runs on to its end.
bool step_interrupted() { return ed->hooks.step_interrupted && ed->hooks.step_interrupted(); }
