// The file cipher and the key command.
#include "files/cipher.h"

#include <cstring>

#include "core/editor.h"
#include "core/report.h"
#include "display/message.h"
#include "files/fileio.h"

constexpr int ALPHABET = 95;   // bytes 32 (space) .. 126 (tilde)

void cipher_reset(uint32_t v) {
    ed->files.cipher_acc = v;
    ed->files.cipher_count = v;
}

void cipher_apply(unsigned char* text, int len) {
    FilesState& fs = ed->files;
    uint32_t acc = fs.cipher_acc;
    uint32_t count = fs.cipher_count;
    for (int i = 0; i < len; ++i) {
        unsigned c = text[i];
        if (c < 32 || c > 126) continue;
        acc = ((acc >> CIPHER_FOLD_SHIFT) & CIPHER_HIGH_MASK) ^ (acc & CIPHER_LOW_MASK);
        unsigned k = acc % ALPHABET;
        // k - (c - 32) taken modulo 95 without going negative
        unsigned out = (k + ALPHABET - (c - 32)) % ALPHABET + 32;
        if (++count > CIPHER_COUNT_LIMIT) count = 0;
        acc = CIPHER_MULTIPLIER * acc + (c ^ out) + count;
        text[i] = (unsigned char)out;
    }
    fs.cipher_acc = acc;
    fs.cipher_count = count;
}

// The stored form of a typed key into out (NKEYLEN bytes).
static void stored_key(char* out, const char* typed) {
    size_t len = std::strlen(typed);
    if (len > NKEYLEN - 1) len = NKEYLEN - 1;
    std::memcpy(out, typed, len);
    std::memset(out + len, 0, NKEYLEN - len);
    cipher_reset(0);
    cipher_apply(reinterpret_cast<unsigned char*>(out), (int)len);
}

void cipher_store_key(Buffer* bp, const char* typed) { stored_key(bp->crypt_key, typed); }

namespace {

// Reads a key without echo into key (CIPHER_KEY_MAX + 1 bytes).
int read_key_text(const char* prompt, char* key) {
    int echo = ed->set.disinp;
    ed->set.disinp = FALSE;
    int s = take_argument(prompt, key, CIPHER_KEY_MAX + 1, CTRL | 'M');
    ed->set.disinp = echo;
    // an empty reply is no key: the buffer keeps the one it has
    if (s == TRUE && !key[0]) s = FALSE;
    return s;
}

// Whether typed is the key bp holds already.
bool is_current_key(const Buffer* bp, const char* typed) {
    char probe[NKEYLEN];
    stored_key(probe, typed);
    bool same = bp->crypt_key[0] && std::memcmp(probe, bp->crypt_key, NKEYLEN) == 0;
    std::memset(probe, 0, sizeof probe);
    return same;
}

// Asks for the current buffer's key and stores it. A typed key that will
// encipher a file (new_key), other than the one held, is asked twice, and
// refused when the two differ: a mistyped key would make the file
// unreadable. A command line gives its key once.
int ask_buffer_key(bool new_key) {
    char key[CIPHER_KEY_MAX + 1];
    int s = read_key_text("Encryption String: ", key);
    Buffer* bp = ed->cur_buffer;
    if (s == TRUE && new_key && !ed->macro.executing_line && !is_current_key(bp, key)) {
        char again[CIPHER_KEY_MAX + 1];
        s = read_key_text("Encryption String again: ", again);
        if (s == TRUE && std::strcmp(key, again) != 0) {
            msg_write("%s", "%The two keys differ: no key set");
            s = FALSE;
        } else if (s == FALSE) {
            msg_write("%s", "[No key set]");
        }
        std::memset(again, 0, sizeof again);
    }
    if (s == TRUE) {
        cipher_store_key(bp, key);
        msg_write("%s", " ");
    }
    std::memset(key, 0, sizeof key);
    return s;
}

}  // namespace

int set_encryption_key(int, int) { return ask_buffer_key(true); }

int reset_file_cipher(bool reading) {
    FilesState& fs = ed->files;
    fs.crypt_active = false;
    Buffer* bp = ed->cur_buffer;
    if (!bp || !(bp->modes & CRYPT)) return TRUE;
    if (!bp->crypt_key[0]) {
        int s = ask_buffer_key(!reading);
        if (s != TRUE) return s;
    }
    // the pass over the stored key sets the starting state; the key itself
    // stays as it is
    unsigned char copy[NKEYLEN];
    int len = (int)strnlen(bp->crypt_key, sizeof bp->crypt_key);
    std::memcpy(copy, bp->crypt_key, (size_t)len);
    cipher_reset(0);
    cipher_apply(copy, len);
    std::memset(copy, 0, sizeof copy);
    fs.crypt_active = true;
    return TRUE;
}
