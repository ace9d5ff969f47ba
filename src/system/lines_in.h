// Output of a command read into a chain of new lines, apart from any
// buffer, in constant time per line: a line feed, a carriage return, or a
// carriage return and a line feed end a line, as in a file read.
#pragma once

#include <string>

#include "core/records.h"
#include "text/linepool.h"

class LineCollector {
public:
    LineCollector() = default;
    ~LineCollector();   // frees the lines not taken
    LineCollector(const LineCollector&) = delete;
    LineCollector& operator=(const LineCollector&) = delete;

    // Takes the next bytes of the output; false when memory ran out (the
    // lines are then incomplete and should be discarded).
    bool feed(const unsigned char* p, size_t n);
    // The output ended: a last line without its terminator is kept.
    bool finish();
    // Reads descriptor fd to its end; false on a read error or a memory
    // shortage (shown on the message line).
    bool read_all(int fd);

    long count() const { return count_; }
    long long chars() const { return chars_; }   // bytes plus one per line end
    TextLine* first() const { return first_; }
    TextLine* last() const { return last_; }
    // Hands the chain over (first's pred and last's succ are null); the
    // collector is empty afterwards.
    void release();

private:
    bool add(const unsigned char* p, size_t n);

    TextLine* first_ = nullptr;
    TextLine* last_ = nullptr;
    long count_ = 0;
    long long chars_ = 0;
    std::string partial_;     // a line begun in an earlier piece
    bool after_cr_ = false;   // the last piece ended in a carriage return
    bool failed_ = false;
    LinePack pack_;
};
