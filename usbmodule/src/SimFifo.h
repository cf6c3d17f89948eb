// The simulated unit's measured-data FIFO: a ring of a fixed number of
// 16-bit words that the sweeps fill and the host's bulk reads drain. Its
// storage is taken with the first word and kept, so a long session holds
// the same memory from its first sweep to its last.
#ifndef USBSIM_SIMFIFO_H
#define USBSIM_SIMFIFO_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace usbsim::detail {

class SimFifo {
public:
    explicit SimFifo(std::size_t capacity) : capacity_(capacity) {}

    std::size_t size() const { return count_; }
    std::size_t room() const { return capacity_ - count_; }
    bool empty() const { return count_ == 0; }

    // Stores what fits of the words; returns how many that was.
    std::size_t push(const uint16_t* words, std::size_t n);
    std::size_t push(uint16_t word) { return push(&word, 1); }
    // Moves up to n of the oldest words to out; returns how many.
    std::size_t pop(uint16_t* out, std::size_t n);
    // Appends every word held to out and empties the FIFO.
    void drainInto(std::vector<uint16_t>& out);
    void clear()
    {
        head_ = 0;
        count_ = 0;
    }

private:
    std::vector<uint16_t> words_;
    std::size_t capacity_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

} // namespace usbsim::detail

#endif
