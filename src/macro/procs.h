// Running stored procedures and command files.
#pragma once

#include "core/records.h"

int run_procedure_buffer(Buffer* bp);
int run_command_file(const char* path);
