// Case maps and the word-character test.
#include "text/charclass.h"

#include "core/editor.h"
#include "text/unicode.h"
#include "text/utf8.h"

void charclass_init() {
    CommandsState& cs = ed->cmds;
    for (int c = 0; c < 256; ++c) {
        cs.case_upper_map[c] = 0;
        cs.case_lower_map[c] = 0;
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        cs.case_upper_map[c] = (unsigned char)(c - 0x20);
        cs.case_lower_map[c - 0x20] = (unsigned char)c;
    }
    // Latin-1 lower-case letters 0xE0-0xFD pair with 0xC0-0xDD; the range
    // deliberately includes the 0xF7/0xD7 pair. In UTF-8 text those bytes
    // are parts of characters, and changing one would break its character.
    if (ed->set.utf8) return;
    for (int c = 0xE0; c <= 0xFD; ++c) {
        cs.case_upper_map[c] = (unsigned char)(c - 0x20);
        cs.case_lower_map[c - 0x20] = (unsigned char)c;
    }
}

bool is_lower(unsigned char c) { return ed->cmds.case_upper_map[c] != 0; }
bool is_upper(unsigned char c) { return ed->cmds.case_lower_map[c] != 0; }
bool char_is_letter(unsigned char c) { return is_lower(c) || is_upper(c); }

unsigned char to_upper(unsigned char c) {
    return is_lower(c) ? ed->cmds.case_upper_map[c] : c;
}

unsigned char to_lower(unsigned char c) {
    return is_upper(c) ? ed->cmds.case_lower_map[c] : c;
}

unsigned char flip_case(unsigned char c) {
    if (is_lower(c)) return ed->cmds.case_upper_map[c];
    if (is_upper(c)) return ed->cmds.case_lower_map[c];
    return c;
}

bool is_word_char(unsigned char c) {
    // every byte of a UTF-8 character belongs to the word around it, so no
    // word step ends inside one
    if (c >= 0x80 && ed->set.utf8) return true;
    if (ed->cmds.use_wchars) return ed->cmds.word_char_table[c];
    return char_is_letter(c) || (c >= '0' && c <= '9') || c == '_';
}

bool word_char_at(const unsigned char* t, int len, int off) {
    if (off < 0 || off >= len) return false;
    if (t[off] < 0x80 || !ed->set.utf8) return is_word_char(t[off]);
    int start = off;
    while (start > 0 && off - start < 3 && (t[start] & 0xC0) == 0x80) --start;
    uint32_t cp;
    int n = utf8_decode(t + start, len - start, &cp);
    if (n == 0 || start + n <= off) return false;
    return cp_is_letter(cp) || cp_is_digit(cp);
}

bool dot_in_word() {
    const Window* wp = ed->cur_window;
    const TextLine* lp = wp->dot_line;
    return word_char_at(lp->text(), lp->used_len, wp->dot_off);
}

void word_chars_set(const char* text) {
    CommandsState& cs = ed->cmds;
    if (!text || !*text) {
        cs.use_wchars = false;
        return;
    }
    for (bool& flag : cs.word_char_table) flag = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        cs.word_char_table[*p] = true;
    cs.use_wchars = true;
}

void word_chars_get(char* out, int size) {
    if (size <= 0) return;
    int k = 0;
    if (ed->cmds.use_wchars)
        for (int c = 1; c < 256 && k < size - 1; ++c)
            if (ed->cmds.word_char_table[c]) out[k++] = (char)c;
    out[k] = '\0';
}

int case_map_text(const unsigned char* in, int n, bool up, bool title, unsigned char* out) {
    int k = 0;
    bool first = true;
    for (int i = 0; i < n;) {
        uint32_t cp = in[i];
        int m = in[i] >= 0x80 ? utf8_decode(in + i, n - i, &cp) : 1;
        if (m == 0) {
            out[k++] = in[i++];
            first = false;
            continue;
        }
        uint32_t to = title && first ? cp_to_title(cp) : up ? cp_to_upper(cp) : cp_to_lower(cp);
        // ASCII stays ASCII by the editor's own tables (the C locale's rule)
        if (cp < 0x80) to = up ? to_upper((unsigned char)cp) : to_lower((unsigned char)cp);
        k += utf8_encode(to, out + k);
        i += m;
        first = false;
    }
    return k;
}
