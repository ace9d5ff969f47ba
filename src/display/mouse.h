// The mouse commands' drag (display/mousecmds.cpp).
#pragma once

// Ends a drag under way: its highlight goes and $hilight and the marks it
// used are given back. Any key but a mouse key ends it.
void end_mouse_drag();
