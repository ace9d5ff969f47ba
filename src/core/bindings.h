// The key-binding table. The units around it have headers of their own,
// included here: the command list (core/commands.h), key text
// (core/keytext.h) and the binding list and help (core/help.h).
#pragma once

#include "core/commands.h"
#include "core/help.h"
#include "core/keytext.h"
#include "core/records.h"

void bindings_init();   // installs the default bindings
KeyBinding* find_binding(KeyCode c);
const char* binding_name(const KeyBinding* b);
const char* key_binding_name(char* text);
bool unbind_key_code(KeyCode c);
void unbind_procedure(Buffer* bp);
KeyCode read_binding_key(bool raw);

// Number of used entries of the binding table.
int binding_count();
// read_binding_key with the status of the read: a command-line argument
// that cannot be read gives its status and no key.
int read_binding_key_status(bool raw, KeyCode* key);
// Bind c to a command as bind-to-key does (special keys, prefix and search
// terminators, the full table), or to a procedure buffer.
int bind_key_command(KeyCode c, CommandFn fn);
int bind_key_procedure(KeyCode c, Buffer* bp);
