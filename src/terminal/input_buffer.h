// Bytes read from the terminal ahead of the key decoder. One read takes
// whatever has arrived, up to the buffer's size, and the decoder then takes
// the bytes one at a time: typed-ahead text and whole escape sequences cost
// one system call instead of one per byte.
#pragma once

#include <cerrno>
#include <cstring>

#include <sys/types.h>
#include <unistd.h>

class InputBuffer {
public:
    static constexpr int SIZE = 4096;

    bool empty() const { return head_ == tail_; }
    int count() const { return tail_ - head_; }
    // The next byte; only when not empty.
    unsigned char take() { return buf_[head_++]; }
    // Up to size of the bytes held, in order, into out: how many.
    int take_some(unsigned char* out, int size) {
        int n = count() < size ? count() : size;
        std::memcpy(out, buf_ + head_, static_cast<size_t>(n));
        head_ += n;
        return n;
    }
    // One read of fd into the (empty) buffer: the bytes read, 0 at the end
    // of input or when the line's timer ran out, -1 with errno on an error.
    ssize_t fill(int fd) {
        head_ = tail_ = 0;
        ssize_t r = read(fd, buf_, SIZE);
        if (r > 0) tail_ = static_cast<int>(r);
        return r;
    }

private:
    unsigned char buf_[SIZE];
    int head_ = 0, tail_ = 0;
};
