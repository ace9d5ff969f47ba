// The key-binding table and key text. The command-name table is in
// core/commands.h.
#pragma once

#include "core/commands.h"
#include "core/records.h"

void bindings_init();   // installs the default bindings
KeyBinding* find_binding(KeyCode c);
const char* binding_name(const KeyBinding* b);
char* key_to_text(KeyCode c, char* buf);    // buf of at least 16 bytes
KeyCode text_to_key(char* text);
const char* key_binding_name(char* text);
bool unbind_key_code(KeyCode c);
void unbind_procedure(Buffer* bp);
KeyCode read_binding_key(bool raw);
const char* find_file_on_path(const char* name, bool home_first);
int build_binding_list(bool all, const char* pattern);

constexpr int KEYTEXT_LEN = 16;  // room for the longest key text

// Number of used entries of the binding table.
int binding_count();
// read_binding_key with the status of the read: a command-line argument
// that cannot be read gives its status and no key.
int read_binding_key_status(bool raw, KeyCode* key);
// Bind c to a command as bind-to-key does (special keys, prefix and search
// terminators, the full table), or to a procedure buffer.
int bind_key_command(KeyCode c, CommandFn fn);
int bind_key_procedure(KeyCode c, Buffer* bp);
// The lines of the binding list, appended to bp.
int fill_binding_list(Buffer* bp, bool all, const char* pattern);
