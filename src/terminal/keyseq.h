// The map of multi-byte key sequences (function and cursor keys) to key
// codes: a trie in a fixed pool of nodes, plus a table of the bytes that
// begin some sequence so that ordinary keys never enter the trie.
#pragma once

#include <cstdint>

constexpr int NKEYSEQ_NODES = 300;

struct KeySeqNode {
    int sibling;    // next alternative at the same position, -1 for none
    int child;      // first node for the following byte, -1 for none
    unsigned char ch;
    int32_t code;   // code of the sequence that added this node
};

enum class KeySeqResult {
    added,
    exists,        // already present (or a prefix of a present sequence)
    ignored,       // null or shorter than two bytes
    full,          // not enough nodes left; the map is unchanged
    unreachable,   // continues a complete sequence; not added
};

class KeySeqMap {
public:
    KeySeqResult add(const unsigned char* s, int len, int32_t code);

    // Whether byte c begins some sequence.
    bool starts_sequence(unsigned char c) const { return first_byte_table_[c]; }
    // First node of the first level, -1 while the map is empty.
    int root() const { return used_ > 0 ? 0 : -1; }
    // The node matching c among `level` and its siblings, -1 when none.
    int match(int level, unsigned char c) const;
    const KeySeqNode& node(int i) const { return key_seq_nodes_[i]; }
    int nodes_used() const { return used_; }

private:
    KeySeqNode key_seq_nodes_[NKEYSEQ_NODES] = {};
    int used_ = 0;
    bool first_byte_table_[256] = {};
};
