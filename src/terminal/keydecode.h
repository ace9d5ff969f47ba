// The control sequences terminals send for keys beyond their terminfo
// entry: the common alternative forms of cursor, editing and function keys,
// and xterm's forms with a modifier. A complete sequence the table does not
// know is still one key, UNKNOWN_SEQUENCE, so its bytes never become text.
#pragma once

#include "core/records.h"

// A complete sequence that stands for no key of the table ("FN?").
constexpr KeyCode UNKNOWN_SEQUENCE = SPEC | '?';
// The markers around pasted text (bracketed paste).
constexpr KeyCode PASTE_BEGIN = SPEC | MOUS | '[';
constexpr KeyCode PASTE_END = SPEC | MOUS | ']';

// Where byte b leaves a control sequence whose first len bytes are seq
// (starting with ESC '[' or ESC 'O').
enum class SeqState { more, complete, broken };
SeqState control_sequence_state(const unsigned char* seq, int len);

// The key of a complete control sequence: a key of the table with its
// modifiers (shift as SHFT, alt as META, control as CTRL), a paste marker,
// or UNKNOWN_SEQUENCE.
KeyCode decode_control_sequence(const unsigned char* seq, int len);

// Longest control sequence read whole; a longer one is broken.
constexpr int MAX_CONTROL_SEQUENCE = 32;

// An SGR mouse report, ESC [ < b ; x ; y and M (press or drag) or m
// (release): its key, MOUS with the event's letter (left a b c, middle
// d e f, right g h i for press, drag and release; wheel up u, down v) and
// the SHFT, META and CTRL flags of its modifiers, with the 0-based cell in
// *col and *row. 0 for a report of an event the editor takes no key for
// (other buttons, motion with no button) and for any other sequence.
KeyCode decode_mouse_report(const unsigned char* seq, int len, int* col, int* row);
