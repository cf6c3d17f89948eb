/*
 * Moves words into and out of a ring in at most two runs, one up to the end of the storage and one
 * from its start.
 */
#include "SimFifo.h"

#include <algorithm>

namespace usbsim::detail {

std::size_t SimFifo::push(const uint16_t* words, std::size_t n)
{
    if (words_.empty())
        words_.resize(capacity_);
    n = std::min(n, room());
    // With capacity 8, head 6 and 1 word held, the tail is 7: of 3 new words, one goes to 7 and
    // two wrap to 0 and 1.
    std::size_t tail = (head_ + count_) % capacity_;
    for (std::size_t done = 0; done < n;) {
        const std::size_t part = std::min(n - done, capacity_ - tail);
        std::copy(words + done, words + done + part, words_.begin() + tail);
        done += part;
        tail = (tail + part) % capacity_;
    }
    count_ += n;
    return n;
}

std::size_t SimFifo::pop(uint16_t* out, std::size_t n)
{
    n = std::min(n, count_);
    for (std::size_t done = 0; done < n;) {
        const std::size_t part = std::min(n - done, capacity_ - head_);
        std::copy(words_.begin() + head_, words_.begin() + head_ + part, out + done);
        done += part;
        head_ = (head_ + part) % capacity_;
    }
    count_ -= n;
    if (count_ == 0)
        head_ = 0;
    return n;
}

void SimFifo::drainInto(std::vector<uint16_t>& out)
{
    const std::size_t at = out.size();
    out.resize(at + count_);
    pop(out.data() + at, count_);
}

} // namespace usbsim::detail
