// The one way an editor comes up and goes away.
#pragma once

struct Editor;
class Terminal;

// Makes a new editor on t (not owned) the running one: it opens the
// terminal, allocates the screen images, builds the core state and the
// macro language's, and sets the editor's hooks. On failure it returns
// null, having said why on the standard error, with nothing left open and
// `ed` as it was.
Editor* editor_open(Terminal* t);
// Closes the running editor's terminal and frees the editor; none runs
// afterwards. The terminal object stays its owner's.
void editor_close();
