// Cutting tokens from a command line.
#include "macro/tokens.h"

#include "core/editor.h"

// Takes command lines apart. next_token runs split_token from the shared cursor
// ed->macro.line_cursor and stores the returned position there, so successive calls walk along the
// line; split_token passes each character after a ~ through escaped.
static char escaped(char c) {
    switch (c) {
    case 'b': return 8;
    case 'e': return 27;
    case 'f': return 12;
    case 'l': return 10;
    case 'n':
    case 'r': return 13;
    case 't': return 9;
    default: return c;
    }
}

const char* split_token(const char* src, char* dest, int size) {
    while (*src == ' ' || *src == '\t') ++src;
    int len = 0;
    bool quoted = false;
    auto put = [&](char c) {
        // Overflow is dropped here while the scan goes on, so the returned position does not
        // depend on size.
        if (len < size - 1) dest[len++] = c;
    };
    while (*src) {
        char c = *src++;
        if (c == '~') {
            // A lone ~ at the end of the line adds nothing.
            if (!*src) break;
            put(escaped(*src++));
            continue;
        }
        if (quoted) {
            if (c == '"') break;
        } else {
            if (c == ' ' || c == '\t') break;
            if (c == '"') quoted = true;
        }
        put(c);
    }
    if (size > 0) dest[len] = 0;
    return src;
}

void next_token(char* dest, int size) {
    const char* cur = ed->macro.line_cursor;
    if (!cur) {
        if (size > 0) dest[0] = 0;
        return;
    }
    ed->macro.line_cursor = split_token(cur, dest, size);
}
