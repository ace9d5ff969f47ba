// The key-binding table. The units around it have headers of their own,
// included here: the command list (core/commands.h) and key text
// (core/keytext.h).
#pragma once

#include "core/commands.h"
#include "core/keytext.h"
#include "core/records.h"

KeyBinding* find_binding(KeyCode c);
const char* binding_name(const KeyBinding* b);
const char* key_binding_name(char* text);
bool unbind_key_code(KeyCode c);
void unbind_procedure(Buffer* bp);
// Number of used entries of the binding table.
int binding_count();
// Removes entry i: the last used entry moves into its slot; the order of
// the others is kept.
void remove_binding_at(int i);
