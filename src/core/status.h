// Status values and the command signature shared by every command.
#pragma once

enum Status : int { FALSE = 0, TRUE = 1, ABORTED = 2 };

// f: an argument was given; n: the count (1 when none was typed).
using CommandFn = int (*)(int f, int n);
