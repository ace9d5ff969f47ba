// C-mode typing: closing braces, preprocessor lines, fence display, and the
// indenting line break.
#pragma once

// '}' typed in CMODE: n copies, lined up with the matching '{' when only
// blanks precede the dot.
int insert_brace(int n, int c);
// '#' typed in CMODE: one '#', at column 0 when only blanks precede it.
int insert_pound();
// After c = '}', ')' or ']' was typed: shows the matching opening fence for
// $tpause updates when it is in the window. Always TRUE.
int fence_blink(int c);
// newline in CMODE: trailing blanks dropped, indentation copied from the
// line above, one more level after '{'.
int cmode_newline();
