// Moving text between files and buffers: the line-level file layer, reading,
// visiting, inserting and writing files.
#pragma once

#include "core/records.h"

// ---- the file layer (one file open at a time) -------------------------------
enum : int {
    FIO_OK = 0,
    FIO_NOT_FOUND = 1,   // cannot be opened for reading
    FIO_EOF = 2,         // no more lines
    FIO_ERROR = 3,       // I/O error (message shown)
    FIO_MEMORY = 4,      // out of memory
};

// Bytes read from a file at a time: a line that fits within one such block
// is handed out where it lies, a longer one is gathered in the line buffer.
constexpr int FIO_BLOCK = 128 * 1024;

int fio_open_read(const char* fname);
// Writing: a stream on fd (owned from now on) whose bytes reach the system
// through files/sysio in plain writes; the first failure's errno is kept.
int fio_open_stream(int fd);
int fio_flush();                 // FIO_OK when every byte so far was taken
int fio_error();                 // errno of the first failure (EIO if none known)
int fio_stream_fd();
long long fio_stream_bytes();    // bytes the system has taken
int fio_close_stream();          // closes stream and file: 0, or the errno
int fio_close();
// Next line (NUL-terminated); *line and *len describe it until the next
// call. A line feed, a carriage return, or a carriage return followed by a
// line feed ends a line.
int fio_get_line(unsigned char** line, int* len);
// The line fio_get_line just gave, as a line of its own (linked to
// itself), when it was read into a block of its own (a long line): no copy
// is made and its room fits it. Null for any other line.
TextLine* fio_take_line(const unsigned char* text, int len);
// The next line, searched for and copied into dst in one pass when it lies
// whole in the read-ahead and fits in room bytes: its length (the bytes
// past it in dst are scratch). -1 leaves everything as it was: the line
// must then come from fio_get_line.
int fio_copy_line(unsigned char* dst, size_t room);
// Writing: fio_buffer_writes (before the first line) gives the stream a
// block of FIO_WRITE_BUFFER bytes; fio_put_line only gathers lines into
// it, each full block goes out in one write, and fio_flush, after the
// last line, is the one error check of the write.
constexpr int FIO_WRITE_BUFFER = 1024 * 1024;
void fio_buffer_writes();
int fio_put_line(const unsigned char* bytes, int len);
bool fio_exists(const char* fname);

// ---- reading and writing buffers ----------------------------------------------
// Prepares the cipher for one file operation on the current buffer, asking
// for the key of a CRYPT buffer that has none (files/cipher.cpp): once when
// reading an existing file with it, else twice (the key will encipher a
// file). Any status but TRUE ends the operation.
int reset_file_cipher(bool reading = false);
// Clears bp (the current buffer) and reads file fname into it. lock: take a
// lock first.
int file_read_into(Buffer* bp, const char* fname, bool lock);
int file_visit(const char* fname, bool lock);
int file_insert(const char* fname);
int file_write(const char* fname, const char* mode);   // the current buffer
// Sets the terminator written after each line of bp: $lterm, else the line
// ending of the file bp was read from.
void choose_line_terminator(const Buffer* bp);

// Buffer name from a file name: the part after the last '/', up to a ';',
// at most NBUFN - 1 characters. bname holds at least NBUFN bytes.
void make_buffer_name(char* bname, const char* fname);
// Changes bname (x, x0, x1 ... x9, x90 ...) until no buffer has it; false
// when no free name could be made within NBUFN - 1 characters.
bool make_unique_name(char* bname);

// The line ending remembered for bp's file (LINE_END_*).
int buffer_line_end(const Buffer* bp);
void forget_buffer_file_state(const Buffer* bp);   // bp is being freed
