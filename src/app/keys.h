// The default key bindings and binding keys to commands and procedures.
#pragma once

#include "core/bindings.h"

void bindings_init();   // installs the default bindings
KeyCode read_binding_key(bool raw);
// read_binding_key with the status of the read: a command-line argument
// that cannot be read gives its status and no key.
int read_binding_key_status(bool raw, KeyCode* key);
// Bind c to a command as bind-to-key does (special keys, prefix and search
// terminators, the full table), or to a procedure buffer.
int bind_key_command(KeyCode c, CommandFn fn);
int bind_key_procedure(KeyCode c, Buffer* bp);
