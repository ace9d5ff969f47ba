// Named values: user variables (%name) in frames, environment variables
// ($name) in a fixed table, and the reference that names either.
#pragma once

#include "core/records.h"
#include "core/state/macro_state.h"

enum : int { SCOPE_READ, SCOPE_LOCAL, SCOPE_GLOBAL };
enum : int { VAR_NONE, VAR_USER, VAR_ENV };

struct VarRef {
    int kind = VAR_NONE;
    VarFrame* frame = nullptr;   // VAR_USER
    int index = 0;               // slot (VAR_USER) or table index (VAR_ENV)
};

// Finds the variable a name (with its "%", "$" or "&ind") names. With
// SCOPE_LOCAL / SCOPE_GLOBAL a new "%" name is created in the innermost /
// the global frame. name is a writable buffer of size bytes (at least
// NVSIZE + 2): "&ind" writes the name it resolves to over it, and a name
// that does not fit is not found. A user-variable name longer than NVSIZE
// characters, or empty, names nothing.
VarRef locate_variable(char* name, int size, int scope);
// Assigns value: TRUE, or FALSE when a user value cannot be stored or is
// "ERROR" (stored all the same), or the environment writer's status.
int assign_variable(const VarRef& ref, const char* value);

const char* user_value(const char* name);   // without "%"; "ERROR" when unset
const char* env_value(const char* name);    // without "$"; "ERROR" when unknown

// Frames of running procedures. frame_push gives the new innermost frame
// with slot_count free slots, or null when memory runs out; frame_pop frees
// the innermost frame (never the global one) and its values.
VarFrame* frame_push(Buffer* owner, int slot_count);
void frame_pop();
// Frees every procedure frame and every user value (at exit).
void macro_vars_release();
