// STUB: replaced by motion.
#include "commands/motion.h"
int dot_column() { return 0; }
