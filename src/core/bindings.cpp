// STUB: replaced by the command-name and key-binding tables.
#include "core/bindings.h"
#include "core/editor.h"
const CommandName command_table[NCOMMANDS + 1] = {};
void bindings_init() {}
KeyBinding* find_binding(KeyCode) { return nullptr; }
const char* binding_name(const KeyBinding*) { return nullptr; }
CommandFn find_command(const char*) { return nullptr; }
const char* command_name_of(CommandFn) { return nullptr; }
char* key_to_text(KeyCode, char* buf) { buf[0] = 0; return buf; }
KeyCode text_to_key(char*) { return 0; }
const char* key_binding_name(char*) { return "ERROR"; }
bool unbind_key_code(KeyCode) { return false; }
void unbind_procedure(Buffer*) {}
KeyCode read_binding_key(bool) { return 0; }
const char* find_file_on_path(const char*, bool) { return nullptr; }
int build_binding_list(bool, const char*) { return FALSE; }
