// STUB: joined to the variable store when it lands.
#include "macro/startup_vars.h"
#include <cstdlib>
#include "core/status.h"
void macro_vars_init() {}
int macro_text_to_int(const char* s) { return (int)std::strtol(s, nullptr, 10); }
int set_variable_from_command_line(const char*, const char*) { return FALSE; }
