// State of the macro language: variable frames, the running command line
// and the result buffers of evaluation.
#pragma once

#include "core/records.h"

constexpr int NVSIZE = 16;        // longest user-variable name
constexpr int NGLOBALS = 512;     // slots of the global frame
constexpr int NSTRING = 128;      // token, argument and "@"/"#" value buffers
constexpr int NRESULT = 256;      // the general function result buffer

// One user variable. An empty name marks a free slot.
struct VarSlot {
    char name[NVSIZE + 1];
    char* value;   // heap text owned by the slot, or null (reads as "ERROR")
};

// A frame of user variables: the global frame, or one per running
// procedure. slots holds slot_count + 1 entries (the last is never used).
struct VarFrame {
    VarFrame* outer;
    int32_t slot_count;
    Buffer* owner;   // the procedure whose run made the frame; null for global
    VarSlot* slots;
};

struct MacroState {
    MacroState() = default;
    MacroState(const MacroState&) = delete;   // frame_chain points into itself
    MacroState& operator=(const MacroState&) = delete;
    ~MacroState();   // frees whatever frames and values are still held

    bool executing_line = false;          // a command line or procedure is running
    const char* line_cursor = nullptr;    // next token of the running command line

    VarSlot global_slots[NGLOBALS + 1] = {};
    VarFrame global_frame{nullptr, NGLOBALS, nullptr, global_slots};
    VarFrame* frame_chain = &global_frame;   // innermost frame

    // command lines and procedures
    int false_if_depth = 0;            // open !if levels whose condition was false
    bool storing_procedure = false;    // lines go into store_target until !endm
    Buffer* store_target = nullptr;    // cleared when that buffer is deleted
    char goto_label[NSTRING] = "";
    char track_command[NSTRING + 16] = "";   // "set %track " + expression, or empty
    int exec_depth = 0;                // procedure executions running, nested
    bool unwinding = false;            // an abort or hard error ends every running execution
    unsigned poll_count = 0;           // lines run since the keyboard was last looked at
    bool arg_cut = false;              // the last argument read did not fit its buffer
    // Limits for harnesses (0: none): lines a run may execute before it is
    // stopped as if aborted, and the largest numeric argument of a command line.
    long step_budget = 0;
    int32_t arg_limit = 0;

    int32_t target_flags = 0;   // prev_cmd_flags remembered when $target was read
    int eval_depth = 0;         // nesting of function calls being evaluated

    // results, each valid until the next evaluation that uses the same buffer
    char int_text[16] = "";
    char env_result[NRESULT] = "";
    char fn_result[NRESULT] = "";
    char xlate_result[NSTRING] = "";
    char token_value[NSTRING] = "";   // shared by "@" and "#" tokens
};
