// State of tag lookups: the tags files opened, newest first.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>

constexpr int TAG_CLASSES = 53;   // '_', 'A'..'Z', 'a'..'z'
constexpr int NTAG = 256;         // a tag name holds at most NTAG - 1 bytes

struct TagsFile {
    TagsFile* link;
    char dir_prefix[256];   // the tags file's directory, ending in "/"
    std::FILE* file;        // open for reading while the record lives
    char wanted_tag[NTAG];
    char return_file[256];  // empty: nothing to return to
    bool indexed;
    // Per class: the offset of its first line and the end of its last
    // line (-1: no line of the class).
    int64_t index[TAG_CLASSES];
    int64_t class_end[TAG_CLASSES];
    bool sorted;            // lines in byte order of their names
    // the file as it was indexed: another one there means indexing again
    dev_t dev;
    ino_t ino;
    off_t size;
    int64_t mtime_ns;
    // where re-tag-word reads on, and the end of the class it reads in
    int64_t next_pos;
    int64_t scan_end;
};

struct TagsState {
    TagsFile* tag_files = nullptr;
    TagsFile* cur_tags = nullptr;
    bool tag_same_file = false;
    bool last_tag_found = false;
};
