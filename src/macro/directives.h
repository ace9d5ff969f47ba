// The directives of procedures (!if, !while, ...) and the record of one
// running execution that they steer.
#pragma once

#include "core/records.h"

enum : int {
    DIR_IF,
    DIR_ELSE,
    DIR_ENDIF,
    DIR_GOTO,
    DIR_RETURN,
    DIR_ENDM,
    DIR_WHILE,
    DIR_ENDWHILE,
    DIR_BREAK,
    DIR_FORCE,
    NDIRECTIVES
};

// The directive a word (the text after "!") names, matched by prefix in
// table order; -1 when none.
int directive_number(const char* word);

// One line of a running procedure: a private copy of its text, so that the
// procedure's buffer may change while it runs, and for a loop line the line
// it jumps to (!while and !break: their !endwhile; !endwhile: its !while).
struct ProcLine {
    const char* text;
    int jump;        // -1: none
    int open_next;   // link of the open-loop stack during the scan
};

struct Execution {
    Buffer* bp;
    ProcLine* lines;
    int count;
    bool step_over;   // the trace was told to step over a line
};

enum : int { DIRECTIVE_NEXT, DIRECTIVE_END, DIRECTIVE_FAILED };

// Runs directive dir of line *at, whose argument text starts at args.
// DIRECTIVE_NEXT: go on at *at (set to the line to run next);
// DIRECTIVE_END: the execution ends with TRUE; DIRECTIVE_FAILED: an error
// was reported, the execution ends with FALSE.
int run_directive(Execution& x, int dir, const char* args, int* at);
