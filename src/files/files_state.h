// State of file input and output.
#pragma once

struct FilesState {
    int placeholder = 0;
};
