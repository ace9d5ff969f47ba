// State of the virtual screen, redisplay and the message line.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/records.h"

struct ScreenRow;
struct SyntaxRegistry;

// Where the pager is in its list: a line of the buffer, or its header with
// the closing line still to come (extra) or not.
struct PagerPlace {
    TextLine* line = nullptr;
    bool extra = false;
};

// The pager while it waits for a key: the list and its page, so that a
// size change can show the page again.
struct PagerWait {
    Buffer* bp = nullptr;  // none: the pager does not wait
    PagerPlace page;       // the first line of the page shown
    PagerPlace next;       // the first line after it
    bool paged = false;    // a page came before this one
};

struct DisplayState {
    ScreenRow** virtual_screen = nullptr;
    ScreenRow** physical_screen = nullptr;
    int image_rows = 0;  // rows allocated in each image
    int image_cols = 0;
    int vs_row = 0, vs_col = 0, tab_offset = 0;
    int cursor_row = 0, cursor_col = 0, shift_base = 0;
    int term_row = 1000, term_col = 1000;
    bool redraw_all_pending = true;
    bool message_shown = false;
    char last_message[128] = "";
    int last_len = 0;         // characters recorded in last_message
    unsigned message_serial = 0;   // counts the messages recorded in last_message
    // a UTF-8 character of a message, sent once its bytes are all there
    unsigned char msg_seq[4] = {};
    int msg_seq_len = 0;
    char time_shown[8] = "";  // clock text on the bottom mode line
    int prompt_depth = 0;     // prompts waiting for their answer
    PagerWait pager;
    // the clusters of several code points the screen images hold, each by
    // the number its cells carry
    std::vector<std::string> clusters;
    std::unordered_map<std::string, uint32_t> cluster_numbers;
    // colouring: the languages, class colours and buffers' states
    // (display/syntax.h), the attr each cell written now gets, the attrs of
    // the bytes of the line being drawn, and the state each screen row's
    // line started in (UINT32_MAX: drawn without colour)
    SyntaxRegistry* syntax = nullptr;
    uint16_t cell_attr = 0;
    const uint16_t* text_attr = nullptr;
    int text_attr_len = 0;
    std::vector<uint16_t> line_attr;
    std::vector<uint32_t> row_state;
};
