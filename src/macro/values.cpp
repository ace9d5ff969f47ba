// Conversions between texts, integers and truth values.
#include "macro/values.h"

#include <cstring>

#include "core/editor.h"

// Only the first byte decides, so a signed number such as "-5" is TOK_WORD, not TOK_NUMBER.
int token_kind(const char* token) {
    switch ((unsigned char)token[0]) {
    case 0: return TOK_EMPTY;
    case '@': return TOK_PROMPT;
    case '#': return TOK_BUFFER;
    case '%': return TOK_USER_VAR;
    case '$': return TOK_ENV_VAR;
    case '&': return TOK_FUNCTION;
    case '!': return TOK_DIRECTIVE;
    case '*': return TOK_LABEL;
    case '"': return TOK_QUOTED;
    default: break;
    }
    if (token[0] >= '0' && token[0] <= '9') return TOK_NUMBER;
    return TOK_WORD;
}

const char* int_to_text(int32_t v) {
    char* out = ed->macro.int_text;
    char digits[12];
    int k = 0;
    // Negating in unsigned arithmetic keeps the smallest integer defined: -2147483648 gives the
    // magnitude 2147483648, which int32_t cannot hold.
    uint32_t mag = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
    // The body runs at least once so that 0 yields "0". Digits come out lowest first, and the copy
    // below reverses them.
    do {
        digits[k++] = (char)('0' + mag % 10u);
        mag /= 10u;
    } while (mag);
    int pos = 0;
    if (v < 0) out[pos++] = '-';
    while (k > 0) out[pos++] = digits[--k];
    out[pos] = 0;
    return out;
}

// Only a capital F or T is recognised, by the first letter alone; other text, lower-case "true"
// included, is judged by its numeric value.
bool text_to_bool(const char* s) {
    if (s[0] == 'F') return false;
    if (s[0] == 'T') return true;
    return text_to_int(s) != 0;
}

const char* bool_to_text(bool b) { return b ? "TRUE" : "FALSE"; }

// Blanks may surround the number but not follow its sign, and a second point ends the scan: "1.5 "
// passes, "- 5" and "1.2.3" do not.
bool text_is_number(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    if (*s == '+' || *s == '-') ++s;
    bool point = false;
    for (;; ++s) {
        if (*s >= '0' && *s <= '9') continue;
        if (*s == '.' && !point) {
            point = true;
            continue;
        }
        break;
    }
    while (*s == ' ' || *s == '\t') ++s;
    return *s == 0;
}

// Upper-case form by the editor's case map (a byte with no such form is
// itself).
static unsigned char fold(unsigned char c) {
    unsigned char u = ed->cmds.case_upper_map[c];
    return u ? u : c;
}

int find_substring(const char* text, const char* pattern) {
    if (!text[0]) return 0;
    const bool exact = ed->cur_buffer && (ed->cur_buffer->modes & EXACT);
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const auto* p = reinterpret_cast<const unsigned char*>(pattern);
    for (int start = 0; t[start]; ++start) {
        int i = 0;
        for (; p[i]; ++i) {
            unsigned char a = t[start + i], b = p[i];
            if (!a) return 0;   // the rest of the text is shorter than the pattern
            if (exact ? a != b : fold(a) != fold(b)) break;
        }
        // The pattern ran out without a mismatch: "lo" in "hello" matches at start 3 and returns
        // 4. An empty pattern matches at 1.
        if (!p[i]) return start + 1;
    }
    return 0;
}

int32_t wrap_div(int32_t a, int32_t b) {
    // In C++ the smallest integer divided by -1 overflows, which is undefined, so negation that
    // wraps replaces the division.
    if (b == -1) return wrap_neg(a);
    return a / b;
}

int32_t wrap_mod(int32_t a, int32_t b) {
    if (b == -1) return 0;
    return a % b;
}

bool copy_whole(char* dst, size_t size, const char* src) {
    size_t len = std::strlen(src);
    // A length equal to size is refused too, since the terminator needs a byte.
    if (len >= size) return false;
    std::memcpy(dst, src, len + 1);
    return true;
}

void copy_cut(char* dst, size_t size, const char* src) {
    if (size == 0) return;
    size_t len = std::strlen(src);
    if (len >= size) len = size - 1;
    // memmove lets src and dst overlap.
    std::memmove(dst, src, len);
    dst[len] = 0;
}
