// Characters as the matcher compares them.
#include "search/uchar.h"

#include "text/charclass.h"
#include "text/unicode.h"
#include "text/utf8.h"

int uchar_at(const unsigned char* t, int len, int off, int* ch) {
    if (off >= len) return 0;
    unsigned char b = t[off];
    if (b < 0x80 || !utf8_on()) {
        *ch = b;
        return 1;
    }
    uint32_t cp;
    int n = utf8_decode(t + off, len - off, &cp);
    // A length of 0 means no valid sequence starts here; byte 0x80, for example, becomes 0x110080,
    // which no code point can equal.
    if (n == 0) {
        *ch = STRAY_CHAR + b;
        return 1;
    }
    *ch = (int)cp;
    return n;
}

int uchar_before(const unsigned char* t, int len, int off, int* ch) {
    if (off <= 0) return 0;
    int s = char_start_before(t, len, off);
    int n = uchar_at(t, len, s, ch);
    // The character found must end exactly at off; when off cuts through a sequence the answer is
    // 0, and *ch is then not to be used.
    return s + n == off ? n : 0;
}

bool inside_uchar(const unsigned char* t, int len, int off) {
    if (!utf8_on() || off <= 0 || off >= len || (t[off] & 0xC0) != 0x80) return false;
    for (int k = 1; k <= 3 && off - k >= 0; ++k) {
        unsigned char b = t[off - k];
        if ((b & 0xC0) == 0x80) continue;
        uint32_t cp;
        // The nearest byte that is not a continuation decides: in E2 82 AC with off at AC, k is 2
        // and the length 3 reaches past it, while a stray continuation byte after an ASCII letter
        // gives 1 > 1, false.
        return utf8_decode(t + off - k, len - (off - k), &cp) > k;
    }
    return false;
}

int uchar_encode(int ch, unsigned char* out) {
    if (ch >= STRAY_CHAR) {
        out[0] = (unsigned char)(ch - STRAY_CHAR);
        return 1;
    }
    if (ch < 0x80 || !utf8_on()) {
        out[0] = (unsigned char)ch;
        return 1;
    }
    return utf8_encode((uint32_t)ch, out);
}

int uchar_fold(int ch) {
    if (ch < 0x80) return to_upper((unsigned char)ch);
    // In UTF-8 a stray byte is far above 0x100 and so folds to itself.
    if (ch >= STRAY_CHAR || !utf8_on()) return ch < 0x100 ? to_upper((unsigned char)ch) : ch;
    uint32_t f = cp_fold((uint32_t)ch);
    return f < 0x80 ? ch : (int)f;
}

int uchar_variants(int ch, int* out) {
    int n = 0;
    out[n++] = ch;
    if (ch < 0x80 || !utf8_on()) {
        if (ch < 0x100 && char_is_letter((unsigned char)ch) && flip_case((unsigned char)ch) != ch)
            out[n++] = flip_case((unsigned char)ch);
        return n;
    }
    if (ch >= STRAY_CHAR) return n;
    uint32_t v[CP_FOLD_VARIANTS_MAX];
    int k = cp_fold_variants((uint32_t)ch, v, CP_FOLD_VARIANTS_MAX);
    int f = uchar_fold(ch);
    // Testing with uchar_fold again drops variants it keeps apart from ch, and n < 8 guards the
    // caller's array.
    for (int i = 0; i < k && n < 8; ++i)
        if ((int)v[i] != ch && v[i] >= 0x80 && uchar_fold((int)v[i]) == f) out[n++] = (int)v[i];
    return n;
}
