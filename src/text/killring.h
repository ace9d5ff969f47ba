// The ring of sixteen kill buffers.
#pragma once

enum : int { KILL_FORWARD = 0, KILL_REVERSE = 1 };

void kill_init();
int kill_append(int direction, int c);
void kill_clear();
void kill_next();       // step to the next kill buffer and empty it
void kill_free_all();   // at exit
