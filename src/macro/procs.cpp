// STUB: replaced by the procedure interpreter.
#include "macro/procs.h"
#include "display/message.h"
int run_procedure_buffer(Buffer*) { msg_write("%s", "[Not yet available]"); return FALSE; }
int run_command_file(const char*) { msg_write("%s", "[Not yet available]"); return FALSE; }
