// libFuzzer target for the key-sequence decoder of the termcap driver: any
// byte stream, with the half-second timer running out wherever the input
// says, through the driver's own map, control-sequence reader and queue.
//
// Input: a first byte n, then n key sequences for the map (each a length
// byte and its bytes; made into what a terminal sends for a key: an escape,
// a byte other than '[', 'O' or an escape, and no further escape; at most
// 32 bytes), added after the usual cursor and function keys; then the
// stream typed. In the stream the byte 0xFE stands for "the timer runs out
// here" and 0xFD takes the next byte literally.
//
// Checked after every input:
// - no key is lost: each key read stands for the bytes of a plain key, a
//   sequence of the map, or a complete control sequence, and together they
//   give back exactly the bytes typed;
// - no sequence is misread as text: a plain key that begins a sequence of
//   the map, or a complete control sequence, typed without a pause inside
//   it, is a fault.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/records.h"
#include "terminal/keydecode.h"
#include "terminal/termcap_terminal.h"

namespace {

constexpr unsigned char TIMER = 0xFE;
constexpr unsigned char LITERAL = 0xFD;

class FuzzKeys : public TermcapTerminal {
public:
    explicit FuzzKeys(int out) : TermcapTerminal(-1, out) {}
    std::vector<int> stream;   // bytes, -1 for the timer
    size_t pos = 0;

    bool bytes_left() const {
        for (size_t i = pos; i < stream.size(); ++i)
            if (stream[i] >= 0) return true;
        return false;
    }

protected:
    // a first byte waits for ever: a pause before it is no event
    int read_first_byte() override {
        while (pos < stream.size() && stream[pos] < 0) ++pos;
        return pos < stream.size() ? stream[pos++] : NO_BYTE;
    }
    int read_following_byte() override {
        if (pos >= stream.size()) return NO_BYTE;
        int b = stream[pos++];
        return b < 0 ? NO_BYTE : b;
    }
};

int devnull() {
    static int fd = -1;   // the harness's own, not the editor's
    if (fd < 0) fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return fd;
}

// The bytes a key read stands for: a plain byte (a typed NUL is CTRL+' '),
// a control key, or a sequence of the map.
bool key_bytes(KeyCode k, const std::map<KeyCode, std::string>& seq_of, std::string& out) {
    auto it = seq_of.find(k);
    if (it != seq_of.end()) {
        out = it->second;
        return true;
    }
    if (k == (CTRL | ' ') || k == (CTRL | '@')) {
        out = std::string(1, '\0');
        return true;
    }
    if ((k & ~0xFF) == CTRL) {
        out = std::string(1, (char)((k & 0xFF) ^ 0x40));
        return true;
    }
    if ((k & ~0xFF) == 0) {
        out = std::string(1, (char)k);
        return true;
    }
    return false;
}

// The length of the complete control sequence at typed[pos], 0 when none
// begins there.
int whole_control_sequence(const std::string& typed, size_t pos) {
    const auto* p = reinterpret_cast<const unsigned char*>(typed.data()) + pos;
    size_t left = typed.size() - pos;
    for (int len = 2; len <= MAX_CONTROL_SEQUENCE && (size_t)len <= left; ++len) {
        SeqState st = control_sequence_state(p, len);
        if (st == SeqState::complete) return len;
        if (st == SeqState::broken) return 0;
    }
    return 0;
}

// The length of a complete mouse report at typed[pos] that stands for no
// key (the driver drops it whole), 0 when none begins there.
int dropped_mouse_report(const std::string& typed, size_t pos) {
    int len = whole_control_sequence(typed, pos);
    if (len < 3 || typed[pos + 1] != '[' || typed[pos + 2] != '<') return 0;
    int col, row;
    const auto* p = reinterpret_cast<const unsigned char*>(typed.data()) + pos;
    return decode_mouse_report(p, len, &col, &row) == 0 ? len : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    FuzzKeys term(devnull());
    std::map<KeyCode, std::string> seq_of;
    std::vector<std::string> sequences;
    // codes no table key has
    int next_code = SPEC | MOUS | 'a';
    auto add = [&](const std::string& s) {
        KeyCode code = next_code++;
        // only a sequence the map takes as a new key is one (a prefix of
        // another, or one a full map refuses, is not)
        KeySeqMap trial = term.key_map();
        if (trial.add((const unsigned char*)s.data(), (int)s.size(), code) != KeySeqResult::added)
            return;
        if (term.add_key_sequence(s.c_str(), code) == TRUE) {
            seq_of[code] = s;
            sequences.push_back(s);
        }
    };
    for (const char* s : {"\033[A", "\033[B", "\033[C", "\033[D", "\033OP", "\033OQ", "\033[2~",
                          "\033[15~", "\033[1;5A", "\033[H", "\033[F"})
        add(s);

    size_t i = 1;
    for (int n = data[0] % 8; n > 0 && i < size; --n) {
        size_t len = data[i++] % 32;
        std::string s = "\033";
        for (; len > 0 && i < size; --len, ++i) s += (char)data[i];
        // a NUL cannot stand in a sequence given as text
        bool usable = s.size() >= 2 && s[1] != '[' && s[1] != 'O' &&
                      s.find('\0') == std::string::npos && s.find('\033', 1) == std::string::npos;
        if (usable) add(s);
    }

    std::string typed;          // the bytes, without the pauses
    std::vector<bool> pause_before;   // per byte of typed: a pause came just before it
    bool pause = false;
    for (; i < size; ++i) {
        unsigned char b = data[i];
        if (b == TIMER) {
            term.stream.push_back(-1);
            pause = true;
            continue;
        }
        if (b == LITERAL && i + 1 < size) b = data[++i];
        term.stream.push_back(b);
        typed += (char)b;
        pause_before.push_back(pause);
        pause = false;
    }

    auto unbroken_at = [&](size_t at, size_t n) {
        for (size_t j = at + 1; j < at + n; ++j)
            if (pause_before[j]) return false;
        return true;
    };
    std::string back;
    std::vector<size_t> plain_at;   // offsets in typed where a plain key came
    for (int guard = 0; term.bytes_left() || term.input_waiting(); ++guard) {
        if (guard > 100000) abort();
        KeyCode k = term.read_key();
        size_t pos = back.size();
        // mouse reports dropped whole up to the end of what was typed leave
        // the driver nothing to read: it says so with the no-key code, as
        // at a hang-up
        if (k == Terminal::NO_KEY && !term.bytes_left()) {
            size_t at = pos;
            for (int len; (len = dropped_mouse_report(typed, at)) > 0 && unbroken_at(at, (size_t)len);)
                at += (size_t)len;
            if (at == typed.size() && at > pos) {
                back += typed.substr(pos);
                break;
            }
        }
        // mouse reports of events that have no key are passed over
        for (int len; (len = dropped_mouse_report(typed, pos)) > 0 && unbroken_at(pos, (size_t)len);) {
            back += typed.substr(pos, (size_t)len);
            pos = back.size();
        }
        std::string b;
        if (key_bytes(k, seq_of, b) && typed.compare(pos, b.size(), b) == 0) {
            if (!seq_of.count(k)) plain_at.push_back(pos);
            back += b;
            continue;
        }
        // else a complete control sequence, read whole
        int len = whole_control_sequence(typed, pos);
        if (len == 0) {
            std::fprintf(stderr, "key %#x at %zu stands for no typed bytes\n", (unsigned)k, pos);
            abort();
        }
        back += typed.substr(pos, (size_t)len);
    }
    if (back != typed) {
        std::fprintf(stderr, "keys lost or changed: typed %zu bytes, read back %zu\n", typed.size(),
                     back.size());
        abort();
    }
    auto unbroken = [&](size_t at, size_t n) {
        for (size_t j = at + 1; j < at + n; ++j)
            if (pause_before[j]) return false;
        return true;
    };
    for (size_t at : plain_at) {
        for (const std::string& s : sequences)
            if (typed.compare(at, s.size(), s) == 0 && unbroken(at, s.size())) {
                std::fprintf(stderr, "a sequence of %zu bytes at %zu was read as text\n", s.size(), at);
                abort();
            }
        int len = whole_control_sequence(typed, at);
        if (len > 0 && unbroken(at, (size_t)len)) {
            std::fprintf(stderr, "a control sequence of %d bytes at %zu was read as text\n", len, at);
            abort();
        }
    }
    return 0;
}
