// Steps of the word and paragraph commands: one forward-character or
// backward-character each, failing at the ends of the buffer.
#pragma once

bool word_step_forward();
bool word_step_back();
// Moves the dot by a count that may pass the range of an int.
int move_forward_by(long n);
int move_back_by(long n);
