// The help file, the binding list of describe-bindings and apropos, and the
// search for start-up and help files.
#pragma once

#include "core/records.h"

// Shows the binding list (every command when all, else those whose name
// contains pattern) in a pop-up.
int build_binding_list(bool all, const char* pattern);
// The lines of the binding list, appended to bp.
int fill_binding_list(Buffer* bp, bool all, const char* pattern);
