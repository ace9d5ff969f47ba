// What start-up needs of the macro language.
#include "macro/startup_vars.h"

#include "core/editor.h"
#include "macro/values.h"
#include "macro/variables.h"

void macro_vars_init() { macro_vars_release(); }

int macro_text_to_int(const char* s) { return text_to_int(s); }

int set_variable_from_command_line(const char* name, const char* value) {
    char buf[NSTRING];
    if (!copy_whole(buf, sizeof buf, name)) return FALSE;
    VarRef ref = locate_variable(buf, sizeof buf, SCOPE_GLOBAL);
    if (ref.kind == VAR_NONE) return FALSE;
    // a variable that refuses the value says why itself
    assign_variable(ref, value);
    return TRUE;
}
void macro_vars_free() { macro_vars_release(); }
