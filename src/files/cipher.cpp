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

void cipher_store_key(Buffer* bp, const char* typed) {
    size_t len = std::strlen(typed);
    if (len > NKEYLEN - 1) len = NKEYLEN - 1;
    std::memcpy(bp->crypt_key, typed, len);
    std::memset(bp->crypt_key + len, 0, sizeof bp->crypt_key - len);
    cipher_reset(0);
    cipher_apply(reinterpret_cast<unsigned char*>(bp->crypt_key), (int)len);
}

int set_encryption_key(int, int) {
    char key[CIPHER_KEY_MAX + 1];
    int echo = ed->set.disinp;
    ed->set.disinp = FALSE;
    int s = take_argument("Encryption String: ", key, sizeof key, CTRL | 'M');
    ed->set.disinp = echo;
    // an empty reply is no key: the buffer keeps the one it has
    if (s == TRUE && !key[0]) s = FALSE;
    if (s == TRUE) {
        cipher_store_key(ed->cur_buffer, key);
        msg_write("%s", " ");
    }
    std::memset(key, 0, sizeof key);
    return s;
}

int reset_file_cipher() {
    FilesState& fs = ed->files;
    fs.crypt_active = false;
    Buffer* bp = ed->cur_buffer;
    if (!bp || !(bp->modes & CRYPT)) return TRUE;
    if (!bp->crypt_key[0]) {
        int s = set_encryption_key(FALSE, 0);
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
