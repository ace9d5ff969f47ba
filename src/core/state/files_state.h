// State of file input and output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "core/records.h"
#include "core/state/lock_state.h"
#include "core/state/tags_state.h"

// How the lines of a file end. A buffer read from a file whose lines end in
// CR LF or a lone CR is written back the same way while $lterm is empty.
// The plan of a failing system call for the write failure tests (files/sysio).
struct FaultPlan {
    long fail_at = 0;   // the call that fails, counting from 1; 0 for none
    int error = 0;      // the errno it fails with
    long calls = 0;     // calls made so far
};

enum : int { LINE_END_LF = 0, LINE_END_CRLF = 1, LINE_END_CR = 2 };

// A file as last read or saved: identity, size and modification time.
struct DiskState {
    unsigned long long dev = 0, ino = 0;
    long long size = 0;
    long long mtime_sec = 0;
    long mtime_nsec = 0;
    bool warned = false;   // its change has been reported on a visit
    bool absent = false;   // there was no file (a new file)
    bool link = false;     // the name was a symbolic link
};

class StreamHash;

struct FilesState {
    FilesState() = default;
    FilesState(const FilesState&) = delete;
    FilesState& operator=(const FilesState&) = delete;
    ~FilesState();   // closes a stream left open, frees the line buffer

    // the one open file
    std::FILE* stream = nullptr;
    bool crypt_active = false;
    uint32_t cipher_acc = 0;          // the cipher runs on over one file
    uint32_t cipher_count = 0;
    bool at_eof = false;              // the last line had no terminator
    unsigned char* line_buf = nullptr;
    int line_size = 0;                // bytes allocated in line_buf
    int read_line_end = -1;           // the line ends of the file being read, -1 not yet decided
    // Read-ahead: bytes [block_pos, block_end) of block are read and not yet
    // taken.
    unsigned char* block = nullptr;
    int block_pos = 0;
    int block_end = 0;
    bool stream_done = false;         // the stream has given its last byte
    StreamHash* read_hash = nullptr;  // while set, the bytes read are hashed into it
    StreamHash* write_hash = nullptr; // while set, the bytes written are hashed into it
    uint64_t written_hash = 0;        // hash of the bytes of the last file written whole
    char write_term[128] = "\n";      // written after each line
    int write_term_len = -1;          // its length, -1 until the first line
    // the file being written (fio_open_stream): its bytes are gathered in
    // write_out (write_buf once it has one, else write_small) and handed
    // to the system a block at a time
    bool write_open = false;
    char* write_buf = nullptr;
    char write_small[8192];
    char* write_out = nullptr;
    size_t write_cap = 0;
    size_t write_pos = 0;
    int write_fd = -1;
    long long write_bytes = 0;        // bytes the system has taken
    int write_error = 0;              // errno of the first failure, 0 none
    FaultPlan faults;                 // tests: the system call that fails

    // The threaded reader (files/threadread.h): files of at least
    // thread_min_bytes take it; thread_count, when positive, is the number
    // of slices whatever the CPUs, read by up to 4 threads (tests);
    // thread_fail_chunk, when
    // positive, makes the chunk of that number (counting from 1 over all
    // workers) fail as if memory were out (tests). read_slices is the
    // number of slices the last read was made of, 0 for the serial reader.
    long long thread_min_bytes = 8LL << 20;
    int thread_count = 0;
    long thread_fail_chunk = 0;
    int read_slices = 0;

    // line ending of each buffer whose file does not end lines with LF alone
    std::unordered_map<const Buffer*, int> line_ends;

    LockState locks;
    TagsState tags;
    // what each buffer's file was when last read or saved
    std::unordered_map<const Buffer*, DiskState> disk;
};
