// The file cipher of CRYPT buffers: a keyed stream scrambling of the
// printable bytes that is its own inverse. It keeps casual readers out of a
// file and nothing more: it is no protection against an attacker.
#pragma once

#include <cstdint>

#include "core/records.h"

// Fixed forever: files written with other values cannot be read back.
constexpr int CIPHER_FOLD_SHIFT = 29;                   // the high bits folded down
constexpr uint32_t CIPHER_HIGH_MASK = 0x7u;             // 32 - 29 bits
constexpr uint32_t CIPHER_LOW_MASK = 0x1FFFFFFFu;       // the low 29 bits
constexpr uint32_t CIPHER_MULTIPLIER = 5u;
constexpr uint32_t CIPHER_COUNT_LIMIT = 1023u;          // the counter wraps past it

// Longest key typed at the prompt; a key from the command line keeps at
// most NKEYLEN - 1 bytes.
constexpr int CIPHER_KEY_MAX = 126;

void cipher_reset(uint32_t v);
// Transforms len bytes in place, advancing the state; bytes outside
// 32..126 stay as they are and leave the state alone.
void cipher_apply(unsigned char* text, int len);

// Stores a typed key into bp in its stored form (one pass from a zero
// state), at most NKEYLEN - 1 bytes of it.
void cipher_store_key(Buffer* bp, const char* typed);

// reset_file_cipher (declared with the file layer) prepares the state for
// one file operation on the current buffer.

int set_encryption_key(int f, int n);
