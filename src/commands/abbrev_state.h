// State of abbreviations.
#pragma once

struct AbbrevState {
    int placeholder = 0;
};
