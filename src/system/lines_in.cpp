// Reading a command's output into new lines.
#include "system/lines_in.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "core/report.h"
#include "text/line.h"
#include "text/mem.h"

// Cuts a stream of bytes into a doubly linked chain of lines, wherever the pieces happen to break.
// read_all hands each read to feed, which passes ended lines to add and keeps an unended tail in
// partial_; finish adds that tail at the end of input. Once failed_ is set, feed and finish refuse
// further work. Destruction frees whatever chain release has not let go.
LineCollector::~LineCollector() {
    TextLine* lp = first_;
    while (lp) {
        TextLine* next = lp->succ();
        mem_free(lp);
        lp = next;
    }
    linepool_finish(&pack_);
}

// Nothing is freed here, so the caller must have fetched first() before the call or the chain is
// lost. failed_ stays as it was.
void LineCollector::release() {
    first_ = last_ = nullptr;
    count_ = 0;
    chars_ = 0;
    partial_.clear();
    after_cr_ = false;
}

bool LineCollector::add(const unsigned char* p, size_t n) {
    if (n > (size_t)INT32_MAX - 15) {
        failed_ = true;
        msg_write("%%Line too long");
        return false;
    }
    TextLine* lp = line_alloc_packed(&pack_, (int)n);
    if (!lp) {
        failed_ = true;
        return false;
    }
    if (n) std::memcpy(lp->text(), p, n);
    lp->set_succ(nullptr);
    lp->set_pred(last_);
    if (last_)
        last_->set_succ(lp);
    else
        first_ = lp;
    last_ = lp;
    ++count_;
    // The text "ab", "" and "cd" counts 3 + 1 + 3 = 7.
    chars_ += (long long)n + 1;
    return true;
}

bool LineCollector::feed(const unsigned char* p, size_t n) {
    if (failed_) return false;
    size_t i = 0;
    // a line feed right after a carriage return ends nothing more
    if (after_cr_ && n > 0) {
        after_cr_ = false;
        if (p[0] == '\n') i = 1;
    }
    while (i < n) {
        const unsigned char* s = p + i;
        size_t left = n - i;
        const void* lf = std::memchr(s, '\n', left);
        size_t k = lf ? (size_t)((const unsigned char*)lf - s) : left;
        // The search stops at the line feed, so k is the earlier of the two ends: in "ab\rcd\n" it
        // drops from 5 to 2.
        if (const void* cr = std::memchr(s, '\r', k)) k = (size_t)((const unsigned char*)cr - s);
        if (k == left) {
            // no end in this piece: the line goes on in the next one
            if (partial_.size() + k > (size_t)INT32_MAX) {
                failed_ = true;
                msg_write("%%Line too long");
                return false;
            }
            partial_.append((const char*)s, k);
            return true;
        }
        bool ok;
        if (partial_.empty()) {
            ok = add(s, k);
        } else {
            partial_.append((const char*)s, k);
            ok = add((const unsigned char*)partial_.data(), partial_.size());
            partial_.clear();
            // clear alone may keep the capacity a very long line needed.
            partial_.shrink_to_fit();
        }
        if (!ok) return false;
        i += k + 1;
        if (s[k] == '\r') {
            // A pair counts as one end. When the piece stops between the two bytes, after_cr_
            // makes the next feed skip the line feed.
            if (i < n) {
                if (p[i] == '\n') ++i;
            } else {
                after_cr_ = true;
            }
        }
    }
    return true;
}

bool LineCollector::finish() {
    if (failed_) return false;
    after_cr_ = false;
    // Output that ended in a terminator gets no extra empty line, and empty output gives no line.
    if (partial_.empty()) return true;
    bool ok = add((const unsigned char*)partial_.data(), partial_.size());
    partial_.clear();
    return ok;
}

bool LineCollector::read_all(int fd) {
    constexpr size_t PIECE = 128 * 1024;
    std::string buf(PIECE, '\0');
    for (;;) {
        ssize_t r = read(fd, buf.data(), PIECE);
        if (r > 0) {
            if (!feed((const unsigned char*)buf.data(), (size_t)r)) return false;
            continue;
        }
        if (r == 0) return finish();
        if (errno == EINTR) continue;
        msg_write("%%Cannot read the command's output: %s", std::strerror(errno));
        return false;
    }
}
