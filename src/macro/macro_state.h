// State of the macro language: frames, the running command line.
#pragma once

#include "core/records.h"

struct MacroState {
    bool executing_line = false;  // a command line or procedure is running
};
