// State of searching: patterns and match.
#pragma once

struct SearchState {
    char search_pattern[128] = "";
    char replace_pattern[128] = "";
    char match[128] = "";
};
