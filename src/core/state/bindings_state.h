// The key-binding table: used entries are contiguous from slot 0, and the
// first slot of kind 0 ends the table.
#pragma once

#include "core/records.h"

constexpr int NBINDS = 301;
constexpr int NBINDS_USED = NBINDS - 1;

struct BindingState {
    KeyBinding table[NBINDS] = {};
    char path_result[NFILEN + 512] = "";  // result of find_file_on_path
};
