// The switches that only print something (-h, --help, --version): they are
// answered before the terminal is touched.
#pragma once

// The status to exit with when argv asks only for the usage text or the
// version (written to standard output); -1 when the editor should start.
int info_switch_status(int argc, char** argv);
// "Quorvane 4.04" and the build's version, as --version prints it.
const char* version_text();
