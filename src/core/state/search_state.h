// State of searching: the search and replacement strings, their compiled
// forms, the skip tables of the fast literal scan, the last match and its
// groups, and the scratch records of a running scan.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/records.h"

constexpr int NPAT = 128;     // a pattern string holds at most NPAT - 1 characters
constexpr int NGROUPS = 10;   // group 0 is the whole match, 1..9 the groups

// Pattern element kinds (low byte) and closure bits.
enum : int16_t {
    PE_END = 0,
    PE_SCAN = 1,
    PE_STRING = 2,
    PE_CHAR = 3,
    PE_ANY = 4,
    PE_CLASS = 5,
    PE_NOT_CLASS = 6,
    PE_LINE_START = 7,
    PE_LINE_END = 8,
    PE_WORD_START = 9,
    PE_WORD_END = 10,
    PE_GROUP_OPEN = 11,
    PE_GROUP_CLOSE = 12,
};
enum : int16_t {
    CL_STAR = 0x100,
    CL_PLUS = 0x200,
    CL_QUESTION = 0x400,
    CL_ANY = CL_STAR | CL_PLUS | CL_QUESTION,
};

// Replacement element kinds.
enum : int16_t { RE_END = 0, RE_STRING = 2, RE_GROUP = 13, RE_MATCH = 14 };

struct SkipTable {
    int32_t jump = 0;
    int32_t last_index = -1;   // -1: the empty string, which matches nowhere
    int32_t skip[256] = {};
    unsigned char text[NPAT] = {};
    // In UTF-8 text a literal holding bytes past ASCII is compared a
    // character at a time (by_char): the table is made over a key, the
    // longest part of the literal from its first character (its last in
    // reverse) whose characters and case variants have one byte length each,
    // and every candidate is checked against the whole literal. Without such
    // a key (slow) each character position is tried.
    bool by_char = false;
    bool slow = false;
    bool reverse = false;
    bool utf8 = false;                // the locale the table was made for
    int32_t lit_len = 0;
    unsigned char lit[NPAT] = {};     // the literal in text order
};

struct PatternElement {
    int16_t kind = PE_END;
    int32_t value = 0;               // PE_CHAR: the character; groups: the number
    unsigned char* str = nullptr;    // PE_STRING: heap text of len bytes
    int32_t len = 0;
    unsigned char* bitmap = nullptr; // classes: 32 bytes, owned by the forward list
    uint32_t* ranges = nullptr;      // classes in UTF-8 text: code point ranges past
    int32_t nranges = 0;             // ASCII, lo and hi in pairs, owned as bitmap is
    SkipTable* table = nullptr;      // PE_SCAN: owned by the compiled list; null
                                     // in a plain list (the search string's tables)
};

struct ReplaceElement {
    int16_t kind = RE_END;
    int32_t value = 0;               // RE_GROUP: the number
    char* str = nullptr;             // RE_STRING: heap text
};

struct GroupRecord {
    TextLine* line = nullptr;        // where the group begins in buffer order
    int32_t off = 0;
    int64_t start = 0;               // match_len at the open and at the close
    int64_t end = 0;
};

// A failed (element, position) interval set of one element, positions being
// character indexes counted from the start of the running scan.
using FailIntervals = std::vector<std::pair<int64_t, int64_t>>;

// The run a closure element read last: from index lo to index hi, ending at
// (line, off).
struct ClosureRun {
    bool valid = false;
    int64_t lo = 0, hi = 0;
    TextLine* line = nullptr;
    int32_t off = 0;
    TextLine* start_line = nullptr;   // where index lo is
    int32_t start_off = 0;
};

struct SearchState {
    char search_pattern[NPAT] = "";
    char reversed_pattern[NPAT] = "";
    char replace_pattern[NPAT] = "";

    PatternElement forward_list[NPAT];
    PatternElement reverse_list[NPAT];
    PatternElement plain_forward[2] = {{PE_SCAN}, {PE_END}};
    PatternElement plain_reverse[2] = {{PE_SCAN}, {PE_END}};
    SkipTable forward_table;
    SkipTable reverse_table;
    ReplaceElement replace_list[NPAT];

    int16_t pattern_is_magic = 0;
    int16_t replace_is_magic = 0;
    int32_t group_count = 0;

    TextLine* match_line = nullptr;
    int32_t match_off = 0;
    int64_t match_len = 0;
    char* match_text = nullptr;            // $match; null reads as ""
    char* group_text[NGROUPS] = {};        // [0] is match_text
    int32_t saved_groups = 0;              // groups saved with the last match
    GroupRecord groups[NGROUPS];

    // query-replace: the copy of the text the last replacement took away
    char* undo_text = nullptr;

    // a running scan
    unsigned char fold[256] = {};          // char_equal's map for this scan
    int fold_exact = -1;                   // the EXACT setting (1) and UTF-8 (2) fold was made for
    bool memo_on = false;
    std::vector<FailIntervals> failed;     // per element index
    std::vector<size_t> fail_hint;         // per element index: the interval touched last
    std::vector<ClosureRun> runs;          // per element index
    std::vector<unsigned char> pass;       // per element index: 256 answers of its test
    std::vector<char> pass_ready;          // that element's answers are filled in
    bool lead_run_known = false;           // the leading closure read its run
    long poll_count = 0;
    bool aborted = false;
    // The abort key counts once a search has run this long, so that an
    // abort typed ahead of a quick search is left to the command after it.
    int abort_grace_ms = 50;
    int64_t clock_start_ns = 0;            // when the search (or replace) began
    bool clock_held = false;               // a replace holds one start for all its scans

    // incremental search
    KeyCode isearch_keys[256] = {};
    int isearch_key_count = 0;
    int isearch_replay = -1;
};
