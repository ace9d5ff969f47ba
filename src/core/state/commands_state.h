// State of the editing commands: goal column, character classes.
#pragma once

struct CommandsState {
    int goal_column = 0;
    unsigned char case_upper_map[256] = {};
    unsigned char case_lower_map[256] = {};
    bool word_char_table[256] = {};
    bool use_wchars = false;  // $wchars set: word_char_table decides
};
