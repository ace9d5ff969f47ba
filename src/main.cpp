/*
 * Passes the command line to start_editor; main itself returns zero.
 */
#include "core/loop.h"

int main(int argc, char** argv) { start_editor(argc, argv); }
