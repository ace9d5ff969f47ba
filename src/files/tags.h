// Jumping to the definition of a name through a "tags" file, and back.
//
// A tags line is: name, a tab, file name, a tab, and an address, which is a
// search pattern (a delimiter, "^", the defining line, "$", the delimiter;
// a backslash quotes the next character) or a line number. What follows the
// address (";\"" and further tab-separated fields) is ignored, as are the
// "!_TAG_" lines at the start of the file.
#pragma once

#include <cstdint>
#include <string>

#include "core/state/tags_state.h"

// The class of a name's first character: '_' 0, 'A'..'Z' 1..26, 'a'..'z'
// 27..52, -1 for any other.
int tag_class(unsigned char c);

// One tags line taken apart.
struct TagEntry {
    std::string name, file;
    std::string pattern;   // the defining text, quotes removed; empty for a line number
    long line = 0;         // the line number, 0 for a pattern
};
// False when the line has no usable address.
bool parse_tag_line(const std::string& line, TagEntry* out);

// Indexes tf's file (the lines by class, whether it is sorted).
void tags_index(TagsFile* tf);
// Looks for the first line of name in tf: the line (without its line end),
// leaving next_pos after it. again: the next line of the same name after
// the last one found.
bool tags_find(TagsFile* tf, const std::string& name, bool again, std::string* line);

// Closes every tags file (the editor is going).
void tags_free_all();
