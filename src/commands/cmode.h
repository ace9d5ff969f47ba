// C-mode typing: closing braces, preprocessor lines, fence display.
#pragma once

int insert_brace(int n, int c);
int insert_pound();
int fence_blink(int c);
