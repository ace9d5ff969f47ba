/*
 * Hands the command line straight to start_editor(), which runs the editor.
 */
#include "app/loop.h"

int main(int argc, char** argv) { start_editor(argc, argv); }
