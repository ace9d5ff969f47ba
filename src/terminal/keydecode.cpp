// Control sequences of keys: CSI (ESC '[') with parameters and a final
// byte, SS3 (ESC 'O') with a final byte, and the Linux console's function
// keys (ESC '[' '[' letter).
#include "terminal/keydecode.h"

namespace {

// Final letters of the cursor and function keys, CSI or SS3 alike.
struct Final {
    unsigned char ch;
    KeyCode key;
};
constexpr Final finals[] = {
    {'A', SPEC | 'P'}, {'B', SPEC | 'N'}, {'C', SPEC | 'F'}, {'D', SPEC | 'B'},
    {'H', SPEC | '<'}, {'F', SPEC | '>'}, {'P', SPEC | '1'}, {'Q', SPEC | '2'},
    {'R', SPEC | '3'}, {'S', SPEC | '4'}, {'Z', CTRL | SHFT | 'i'},
    // the keypad's own forms of an application keypad
    {'M', CTRL | 'M'}, {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'},
    {'n', '.'}, {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'},
    {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// rxvt's lower-case finals: shift (CSI) or control (SS3) with an arrow.
constexpr Final rxvt_arrows[] = {
    {'a', SPEC | 'P'}, {'b', SPEC | 'N'}, {'c', SPEC | 'F'}, {'d', SPEC | 'B'},
};

// The numbers of CSI n ~ (VT220 and rxvt editing and function keys).
struct Tilde {
    int n;
    KeyCode key;
};
constexpr Tilde tildes[] = {
    {1, SPEC | '<'},        {2, SPEC | 'C'},        {3, SPEC | 'D'},        {4, SPEC | '>'},
    {5, SPEC | 'Z'},        {6, SPEC | 'V'},        {7, SPEC | '<'},        {8, SPEC | '>'},
    {11, SPEC | '1'},       {12, SPEC | '2'},       {13, SPEC | '3'},       {14, SPEC | '4'},
    {15, SPEC | '5'},       {17, SPEC | '6'},       {18, SPEC | '7'},       {19, SPEC | '8'},
    {20, SPEC | '9'},       {21, SPEC | '0'},       {23, SPEC | SHFT | '1'}, {24, SPEC | SHFT | '2'},
    {25, SPEC | SHFT | '3'}, {26, SPEC | SHFT | '4'}, {28, SPEC | SHFT | '5'}, {29, SPEC | SHFT | '6'},
    {31, SPEC | SHFT | '7'}, {32, SPEC | SHFT | '8'}, {33, SPEC | SHFT | '9'}, {34, SPEC | SHFT | '0'},
};

bool is_param(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool is_intermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool is_final(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

KeyCode find_final(const Final* table, int n, unsigned char ch) {
    for (int i = 0; i < n; ++i)
        if (table[i].ch == ch) return table[i].key;
    return 0;
}

// xterm's modifier parameter m: 1 + (1 shift, 2 alt, 4 control, 8 meta).
KeyCode modifier_flags(int m) {
    if (m < 2 || m > 16) return 0;
    int bits = m - 1;
    KeyCode k = 0;
    if (bits & 1) k |= SHFT;
    if (bits & (2 | 8)) k |= META;
    if (bits & 4) k |= CTRL;
    return k;
}

// Up to two numeric parameters a;b of the bytes p..end; false when they are
// not of that shape (other parameter bytes, more numbers, huge ones).
bool two_numbers(const unsigned char* p, const unsigned char* end, int* a, int* b) {
    *a = *b = -1;
    int* cur = a;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (*cur < 0) *cur = 0;
            if (*cur > 9999) return false;
            *cur = *cur * 10 + (*p - '0');
        } else if (*p == ';' && cur == a) {
            cur = b;
        } else {
            return false;
        }
    }
    return true;
}

// Three numbers a;b;c of the bytes p..end, each at most 9999.
bool three_numbers(const unsigned char* p, const unsigned char* end, int v[3]) {
    int i = 0;
    v[0] = v[1] = v[2] = -1;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (v[i] < 0) v[i] = 0;
            if (v[i] > 999) return false;
            v[i] = v[i] * 10 + (*p - '0');
        } else if (*p == ';' && i < 2 && v[i] >= 0) {
            ++i;
        } else {
            return false;
        }
    }
    return i == 2 && v[2] >= 0;
}

}  // namespace

KeyCode decode_mouse_report(const unsigned char* seq, int len, int* col, int* row) {
    if (control_sequence_state(seq, len) != SeqState::complete || len < 4 || seq[1] != '[' ||
        seq[2] != '<')
        return 0;
    const unsigned char fin = seq[len - 1];
    int v[3];
    if ((fin != 'M' && fin != 'm') || !three_numbers(seq + 3, seq + len - 1, v)) return 0;
    if (v[1] < 1 || v[2] < 1) return 0;
    const int b = v[0];
    const bool release = fin == 'm';
    const bool drag = (b & 32) != 0;
    char letter;
    if (b & 128) return 0;   // buttons 8 and up
    if (b & 64) {
        // the wheel: up and down only, reported as presses
        if (release || drag || (b & 3) > 1) return 0;
        letter = (b & 3) == 0 ? 'u' : 'v';
    } else {
        int button = b & 3;
        if (button == 3) return 0;   // motion or a release with no button named
        if (drag && release) return 0;
        letter = (char)('a' + 3 * button + (release ? 2 : drag ? 1 : 0));
    }
    KeyCode k = MOUS | (unsigned char)letter;
    if (b & 4) k |= SHFT;
    if (b & 8) k |= META;
    if (b & 16) k |= CTRL;
    *col = v[1] - 1;
    *row = v[2] - 1;
    return k;
}

SeqState control_sequence_state(const unsigned char* seq, int len) {
    if (len < 2 || seq[0] != 0x1B || (seq[1] != '[' && seq[1] != 'O')) return SeqState::broken;
    if (len == 2) return SeqState::more;
    if (len > MAX_CONTROL_SEQUENCE) return SeqState::broken;
    bool csi = seq[1] == '[';
    // ESC [ [ x: the Linux console's function keys
    if (csi && seq[2] == '[') {
        if (len == 3) return SeqState::more;
        return len == 4 && is_final(seq[3]) ? SeqState::complete : SeqState::broken;
    }
    bool seen_intermediate = false;
    for (int i = 2; i < len; ++i) {
        unsigned char b = seq[i];
        if (is_final(b)) return i == len - 1 ? SeqState::complete : SeqState::broken;
        // rxvt ends a shifted key's number with '$'
        if (b == '$' && csi && i == len - 1 && !seen_intermediate && seq[i - 1] >= '0' &&
            seq[i - 1] <= '9')
            return SeqState::complete;
        if (is_param(b) && !seen_intermediate) continue;
        if (is_intermediate(b) && csi) {
            seen_intermediate = true;
            continue;
        }
        return SeqState::broken;
    }
    // no room left for a final byte
    return len >= MAX_CONTROL_SEQUENCE ? SeqState::broken : SeqState::more;
}

KeyCode decode_control_sequence(const unsigned char* seq, int len) {
    if (control_sequence_state(seq, len) != SeqState::complete) return UNKNOWN_SEQUENCE;
    const bool csi = seq[1] == '[';
    const unsigned char fin = seq[len - 1];
    if (csi && seq[2] == '[') {
        // ESC [ [ A .. E: F1 to F5
        if (fin >= 'A' && fin <= 'E') return SPEC | ('1' + (fin - 'A'));
        return UNKNOWN_SEQUENCE;
    }
    int a, b;
    if (!two_numbers(seq + 2, seq + len - 1, &a, &b)) return UNKNOWN_SEQUENCE;

    if (fin == '~' || (csi && (fin == '^' || fin == '$' || fin == '@'))) {
        if (!csi || a < 0) return UNKNOWN_SEQUENCE;
        if (a == 200 && b < 0 && fin == '~') return PASTE_BEGIN;
        if (a == 201 && b < 0 && fin == '~') return PASTE_END;
        KeyCode key = 0;
        for (const Tilde& t : tildes)
            if (t.n == a) key = t.key;
        if (!key) return UNKNOWN_SEQUENCE;
        KeyCode mods = 0;
        if (fin == '~') {
            if (b >= 0) {
                mods = modifier_flags(b);
                if (!mods) return UNKNOWN_SEQUENCE;
            }
        } else {
            // rxvt: ^ control, $ shift, @ both
            if (b >= 0) return UNKNOWN_SEQUENCE;
            mods = fin == '^' ? CTRL : fin == '$' ? SHFT : (CTRL | SHFT);
        }
        return key | mods;
    }

    if (KeyCode key = find_final(rxvt_arrows, 4, fin)) {
        if (a >= 0 || b >= 0) return UNKNOWN_SEQUENCE;
        return key | (csi ? SHFT : CTRL);
    }
    KeyCode key = find_final(finals, (int)(sizeof finals / sizeof finals[0]), fin);
    if (!key) return UNKNOWN_SEQUENCE;
    // the keypad's own keys come only as SS3
    if (!(key & SPEC) && key != (CTRL | SHFT | 'i') && csi) return UNKNOWN_SEQUENCE;
    // no number, "1;m" (xterm), or a lone m (some SS3 forms)
    KeyCode mods = 0;
    if (b >= 0) {
        if (a != 1) return UNKNOWN_SEQUENCE;
        mods = modifier_flags(b);
        if (!mods) return UNKNOWN_SEQUENCE;
    } else if (a >= 0) {
        if (csi && a == 1) return key;
        mods = modifier_flags(a);
        if (!mods) return UNKNOWN_SEQUENCE;
    }
    if (key == (CTRL | SHFT | 'i')) return mods ? UNKNOWN_SEQUENCE : key;
    return key | mods;
}
