#include "terminal/keyseq.h"

int KeySeqMap::match(int level, unsigned char c) const {
    for (int n = level; n >= 0; n = key_seq_nodes_[n].sibling)
        if (key_seq_nodes_[n].ch == c) return n;
    return -1;
}

KeySeqResult KeySeqMap::add(const unsigned char* s, int len, int32_t code) {
    if (!s || len < 2) return KeySeqResult::ignored;

    int i = 0;          // bytes of s already in the map
    int link = -1;      // last node of the level where matching stopped
    if (used_ > 0) {
        int level = 0;
        for (;;) {
            int prev = -1, n = level;
            while (n >= 0 && key_seq_nodes_[n].ch != s[i]) {
                prev = n;
                n = key_seq_nodes_[n].sibling;
            }
            if (n < 0) {
                link = prev;
                break;
            }
            if (++i == len) return KeySeqResult::exists;
            // The node completes a shorter sequence: a longer one could
            // never be read without breaking it, so the old key wins.
            if (key_seq_nodes_[n].child < 0) return KeySeqResult::unreachable;
            level = key_seq_nodes_[n].child;
        }
    }

    if (len - i > NKEYSEQ_NODES - used_) return KeySeqResult::full;
    if (i == 0) first_byte_table_[s[0]] = true;

    int prev = -1;
    for (int k = i; k < len; ++k) {
        int n = used_++;
        key_seq_nodes_[n] = KeySeqNode{-1, -1, s[k], code};
        if (k == i) {
            if (link >= 0) key_seq_nodes_[link].sibling = n;
        } else {
            key_seq_nodes_[prev].child = n;
        }
        prev = n;
    }
    return KeySeqResult::added;
}
