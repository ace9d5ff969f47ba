// UTF-8 sequences: validity, lengths and terminal widths.
#include "text/utf8.h"

#include <clocale>
#include <cstring>

#include <langinfo.h>

#include "text/charclass.h"
#include "text/colcache.h"
#include "text/unicode.h"
#include "core/editor.h"

// A locale that cannot be set makes setlocale return null; set is then null too and the flag goes
// off, so every byte counts as one character. The flag must be stored before charclass_init runs.
void utf8_init_from_locale() {
    const char* loc = std::setlocale(LC_CTYPE, "");
    const char* set = loc ? nl_langinfo(CODESET) : nullptr;
    ed->set.utf8 = set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
    // the case tables depend on it
    charclass_init();
}

bool utf8_on() { return ed->set.utf8; }

// C0 and C1 could only start overlong forms and F5 to FF would pass U+10FFFF, so they get 0, as
// ASCII and continuation bytes do.
int utf8_lead_length(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

int utf8_decode(const unsigned char* s, int len, uint32_t* cp) {
    if (len < 2) return 0;
    int n = utf8_lead_length(s[0]);
    if (n == 0 || n > len) return 0;
    // The mask keeps the payload bits of the lead byte, 0x0F when n is 3. E2 82 AC gives 2, then
    // 0x82, then 0x20AC.
    uint32_t v = s[0] & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (s[i] & 0x3F);
    }
    // overlong forms, surrogates and values past the last code point
    if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF))) return 0;
    if (v >= 0xD800 && v <= 0xDFFF) return 0;
    *cp = v;
    return n;
}

// Nothing is checked here: cp must be at most 0x10FFFF, and a surrogate would be encoded as it
// stands.
int utf8_encode(uint32_t cp, unsigned char* out) {
    if (cp < 0x80) {
        out[0] = (unsigned char)cp;
        return 1;
    }
    if (cp < 0x800) {
        out[0] = (unsigned char)(0xC0 | (cp >> 6));
        out[1] = (unsigned char)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = (unsigned char)(0xE0 | (cp >> 12));
        out[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        out[2] = (unsigned char)(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = (unsigned char)(0xF0 | (cp >> 18));
    out[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
    out[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
    out[3] = (unsigned char)(0x80 | (cp & 0x3F));
    return 4;
}

int char_len(const unsigned char* text, int len, int off) {
    if (off >= len) return 0;
    // No byte below C2 starts a valid sequence, so the decoding is skipped.
    if (!ed->set.utf8 || text[off] < 0xC2) return 1;
    uint32_t cp;
    int n = utf8_decode(text + off, len - off, &cp);
    return n ? n : 1;
}

int char_start_before(const unsigned char* text, int len, int off) {
    if (off <= 0) return 0;
    if (!ed->set.utf8 || text[off - 1] < 0x80) return off - 1;
    // a lead byte up to three bytes back whose sequence ends exactly here
    for (int k = 2; k <= 4 && off - k >= 0; ++k) {
        unsigned char b = text[off - k];
        if ((b & 0xC0) == 0x80) continue;
        uint32_t cp;
        // The first byte that is no continuation decides. In E2 82 AC, off 3 gives k == 3 and
        // start 0; off 2 decodes 3 bytes, not 2, so the answer is 1.
        if (utf8_decode(text + off - k, len - (off - k), &cp) == k) return off - k;
        break;
    }
    return off - 1;
}

int char_cells(uint32_t cp) {
    if (cp_is_active(cp)) {
        char ph[12];
        return cp_placeholder(cp, ph);
    }
    return cp_width(cp);
}

int text_cells(const char* s, int len) {
    const unsigned char* t = reinterpret_cast<const unsigned char*>(s);
    int64_t cells = 0;
    // column_step advances i itself. Stopping at 2^30 keeps the sum within int for the cast.
    for (int i = 0; i < len && cells < (int64_t(1) << 30);) cells = column_step(cells, t, len, &i, COL_DOT);
    return (int)cells;
}
