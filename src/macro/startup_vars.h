// What start-up needs of the macro language: numbers as the language reads
// them, and setting a variable named on the command line.
#pragma once

void macro_vars_init();
int macro_text_to_int(const char* s);
int set_variable_from_command_line(const char* name, const char* value);
// Frees every frame and user value (editor_free; the editor's destructor
// does it too).
void macro_vars_free();
