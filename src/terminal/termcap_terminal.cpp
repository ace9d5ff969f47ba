// STUB: replaced by the termcap driver.
#include "terminal/termcap_terminal.h"
Terminal* make_termcap_terminal() { return nullptr; }
void termcap_emergency_restore() {}
