// Key codes and their text form ("^X", "M-", "FN", ...), both ways.
#include "core/keytext.h"

#include "core/editor.h"

char* key_to_text(KeyCode c, char* buf) {
    char* p = buf;
    auto put2 = [&p](const char* s) {
        *p++ = s[0];
        *p++ = s[1];
    };
    if (c & CTLX) put2("^X");
    if (c & ALTD) put2("A-");
    if (c & SHFT) put2("S-");
    if (c & MOUS) put2("MS");
    if (c & META) put2("M-");
    if (c & SPEC) put2("FN");
    unsigned char ch = static_cast<unsigned char>(c & 0xFF);
    if (c & CTRL) {
        *p++ = '^';
        // control-space alone is the NUL key, written ^@
        if (c == (CTRL | ' ')) ch = '@';
    }
    *p++ = static_cast<char>(ch);
    *p = 0;
    return buf;
}

KeyCode text_to_key(char* text) {
    // bytes are read unsigned: a byte above 0x7F is a character, never flags
    unsigned char* p = reinterpret_cast<unsigned char*>(text);
    int k = 0;
    if (p[0] == '^' && p[1] == 'X' && p[2] != 0) {
        k = CTLX;
        p += 2;
    }
    if (p[0] == 'A' && p[1] == '-') {
        k |= ALTD;
        p += 2;
    }
    if (p[0] == 'S' && p[1] == '-') {
        k |= SHFT;
        p += 2;
    }
    if (p[0] == 'M' && p[1] == 'S') {
        k |= MOUS;
        p += 2;
    }
    if (p[0] == 'M' && p[1] == '-') {
        k |= META;
        p += 2;
    }
    if (p[0] == 'F' && p[1] == 'N') {
        k |= SPEC;
        p += 2;
    }
    if (p[0] == '^' && p[1] != 0) {
        ++p;
        k |= CTRL;
        if (*p == '@') *p = ' ';
    }
    // the end of the text is not a character: rewriting it would lose the
    // terminator
    if (*p != 0 && *p <= 0x1F) {
        *p = static_cast<unsigned char>(*p + 0x40);
        k |= CTRL;
    }
    // a letter after a prefix is upper case (the case table of text/charclass)
    unsigned char upper = ed->cmds.case_upper_map[*p];
    if (!(k & (SPEC | MOUS | SHFT | ALTD)) && (k & (META | CTLX)) && upper != 0) *p = upper;
    return k | *p;
}

std::string shown_text(const std::string& s) {
    std::string v;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) {
            v += '^';
            v += (char)(c ^ 0x40);
        } else {
            v += (char)c;
        }
    }
    return v;
}
