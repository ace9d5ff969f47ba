// The key reader: keys from the terminal or a playing keyboard macro, the
// recording of keys into one, the rest of a UTF-8 character, and pasted text
// read whole.
#include "display/keyread.h"

#include "core/changes.h"
#include "core/editor.h"
#include "display/interrupt.h"
#include "core/report.h"
#include "display/redisplay.h"
#include "terminal/keydecode.h"
#include "terminal/terminal.h"
#include "text/utf8.h"

#include <ctime>

// In a recorded macro a mouse key is followed by its column and its row,
// the row with this bit when the press was a double one.
constexpr int RECORDED_DOUBLE = 1 << 24;

// A played mouse key's cell from the record after it.
static void play_mouse_cell(KeyCode k) {
    LoopState& L = ed->loop;
    if (!is_mouse_key(k) || L.macro_pos + 2 > L.macro_end) return;
    ed->set.xpos = L.macro_keys[L.macro_pos];
    int row = L.macro_keys[L.macro_pos + 1];
    L.mouse_double = (row & RECORDED_DOUBLE) != 0;
    ed->set.ypos = row & ~RECORDED_DOUBLE;
    L.macro_pos += 2;
}

int kbd_next_key(KeyCode* k) {
    LoopState& L = ed->loop;
    if (L.macro_state != MACRO_PLAYING) return FALSE;
    if (L.macro_pos < L.macro_end) {
        *k = L.macro_keys[L.macro_pos++];
        play_mouse_cell(*k);
        return TRUE;
    }
    if (--L.macro_repeat > 0 && L.macro_end > 0) {
        *k = L.macro_keys[0];
        L.macro_pos = 1;
        play_mouse_cell(*k);
        return TRUE;
    }
    L.macro_state = MACRO_STOPPED;
    update_display(false);
    return FALSE;
}

void hand_back_key(KeyCode k) { ed->loop.handed_back = k; }

// The store is full: keep what was recorded and stop.
static void recording_full() {
    ed->loop.macro_state = MACRO_STOPPED;
    ed->term->beep();
}

// A mouse key is recorded with its cell; a drag step that follows a step
// of the same drag replaces it, so that a drag is kept as where it began
// (the press) and where it ended.
static void record_mouse_key(KeyCode k) {
    LoopState& L = ed->loop;
    const char ev = (char)(k & 0xFF);
    const bool drag = ev == 'b' || ev == 'e' || ev == 'h';
    int at = L.macro_pos;
    if (drag && L.macro_mouse_at >= 0 && L.macro_mouse_at == L.macro_pos - 3 &&
        L.macro_keys[L.macro_mouse_at] == k) {
        at = L.macro_mouse_at;
    } else if (L.macro_pos + 3 >= NMACRO_KEYS - 1) {
        recording_full();
        return;
    }
    L.macro_keys[at] = k;
    L.macro_keys[at + 1] = ed->set.xpos;
    L.macro_keys[at + 2] = ed->set.ypos | (L.mouse_double ? RECORDED_DOUBLE : 0);
    L.macro_mouse_at = at;
    L.macro_pos = L.macro_end = at + 3;
}

void kbd_record(KeyCode k) {
    LoopState& L = ed->loop;
    ed->set.lastkey = k;
    if (L.macro_state != MACRO_RECORDING) return;
    if (is_mouse_key(k)) {
        record_mouse_key(k);
        return;
    }
    L.macro_mouse_at = -1;
    L.macro_keys[L.macro_pos++] = k;
    L.macro_end = L.macro_pos;
    if (L.macro_pos >= NMACRO_KEYS - 1) recording_full();
}

// Milliseconds between the presses of a double one.
constexpr long long DOUBLE_PRESS_MS = 400;

static long long now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// A mouse key from the terminal: its cell becomes $xpos and $ypos, and a
// left press is a double one when it comes soon after another on the same
// cell (a third is a single one again).
static void take_mouse_key(KeyCode k) {
    LoopState& L = ed->loop;
    ed->set.xpos = ed->term->mouse_col();
    ed->set.ypos = ed->term->mouse_row();
    L.mouse_double = false;
    if ((k & 0xFF) != 'a') return;
    long long t = now_ms();
    L.mouse_double = k == L.last_press && ed->set.xpos == L.last_press_col &&
                     ed->set.ypos == L.last_press_row && t - L.last_press_ms <= DOUBLE_PRESS_MS;
    L.last_press = L.mouse_double ? 0 : k;
    L.last_press_col = ed->set.xpos;
    L.last_press_row = ed->set.ypos;
    L.last_press_ms = t;
}

// No key can come any more: the session ends, and every routine still
// reading keys is answered with the abort key so that it gives up. A
// terminal that hung up ends it for good (the exit hook cannot keep it).
static KeyCode input_lost(KeyRead why) {
    ed->loop.quit_requested = true;
    if (why == KeyRead::hung_up) ed->set.gflags |= GF_EXIT;
    return ed->loop.abort_key;
}

KeyCode read_terminal_key() {
    KeyCode k = ed->term->read_key();
    KeyRead how = ed->term->last_read();
    if ((how == KeyRead::hung_up || how == KeyRead::signalled) && ed->hooks.end_if_requested)
        ed->hooks.end_if_requested();
    return how == KeyRead::key ? k : input_lost(how);
}

KeyCode get_key() {
    KeyCode k;
    ed->loop.playback_aborted = false;
    if (ed->loop.handed_back) {
        // read and recorded once already by the routine that handed it back
        k = ed->loop.handed_back;
        ed->loop.handed_back = 0;
        return k;
    }
    if (kbd_next_key(&k)) {
        // a macro played a great many times still stops at the abort key
        // (and ends at a signal)
        if (long_run_interrupted()) {
            ed->loop.macro_state = MACRO_STOPPED;
            ed->loop.playback_aborted = true;
            return ed->loop.abort_key;
        }
        return k;
    }
    // the commands so far are done: whoever keeps their changes may write them
    note_commands_done();
    k = ed->term->read_key();
    KeyRead how = ed->term->last_read();
    // a hangup, a lost terminal or a signal to end: the unsaved text is
    // saved and the editor ends here
    if ((how == KeyRead::hung_up || how == KeyRead::signalled) && ed->hooks.end_if_requested)
        ed->hooks.end_if_requested();
    if (how != KeyRead::key) k = input_lost(how);
    if (is_mouse_key(k)) take_mouse_key(k);
    // a paste is recorded as its text (read_pasted_text): its markers,
    // played back, would wait for a paste from the terminal
    if (k != PASTE_BEGIN && k != PASTE_END) kbd_record(k);
    return k;
}

int get_utf8_rest(KeyCode lead, unsigned char* seq) {
    seq[0] = (unsigned char)lead;
    int need = utf8_on() && lead >= 0x80 && lead <= 0xFF ? utf8_lead_length((unsigned char)lead) : 0;
    int len = 1;
    while (len < need) {
        KeyCode k = get_key();
        if (ed->loop.quit_requested || k < 0x80 || k > 0xBF) {
            ed->term->push_back_key(k);
            break;
        }
        seq[len++] = (unsigned char)k;
    }
    return len;
}

void skip_utf8_rest(KeyCode lead) {
    unsigned char seq[4];
    get_utf8_rest(lead, seq);
}

namespace {

constexpr unsigned char BREAK = 13;
// More than this is not kept: a line holds at most 2 GiB, and memory ends.
constexpr size_t MAX_PASTE = size_t(1) << 30;

// The key a byte is typed as.
KeyCode typed_key(unsigned char c) {
    if (c == BREAK) return CTRL | 'M';
    if (c < 0x20 || c == 0x7F) return CTRL | (c ^ 0x40);
    return c;
}

}  // namespace

void read_pasted_text(std::string& text) {
    text.clear();
    unsigned char buf[4096];
    bool after_cr = false, cut = false;
    for (;;) {
        int n = ed->term->read_paste(buf, (int)sizeof buf);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) {
            unsigned char c = buf[i];
            if (c == '\n' && after_cr) {
                after_cr = false;   // the LF of a CR LF
                continue;
            }
            after_cr = c == '\r';
            if (c == 0) continue;
            if (text.size() >= MAX_PASTE) {
                cut = true;
                continue;
            }
            text += (char)(c == '\n' || c == '\r' ? BREAK : c);
        }
    }
    if (cut) msg_write("%s", "%Pasted text too long: only its first GiB is kept");
    if (ed->loop.macro_state == MACRO_RECORDING)
        for (unsigned char c : text) {
            if (ed->loop.macro_state != MACRO_RECORDING) break;   // the store filled up
            kbd_record(typed_key(c));
        }
}

void drop_pasted_text() {
    std::string text;
    read_pasted_text(text);
}

