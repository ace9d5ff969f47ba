// Typing a character that no key binding takes.
#pragma once

#include "core/records.h"

// Types c n times as the loop does for an unbound key: offers or extends
// an abbreviation, runs the wrap hook at a space past the fill column,
// overwrites in OVER and REP modes, indents C-mode braces, blinks a closed
// fence and counts down to an auto-save. A key that is no character beeps
// with "[Key not bound]". Sets the command history bits as a command does.
int self_insert(KeyCode c, int n);
