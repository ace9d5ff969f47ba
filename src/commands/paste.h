// Text pasted into the terminal (bracketed paste): into the buffer as one
// insertion and one undo step, or into a reply being typed.
#pragma once

// The edit loop's answer to PASTE_BEGIN: the text goes in at the dot as it
// is, with no wrapping, indenting, electric keys, abbreviations or hooks.
int paste_into_buffer();
