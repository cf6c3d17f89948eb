// Framing of the unit's measured-data stream: packets of a header word and
// as many payload words as it counts, grouped into sweeps that end with the
// two words of the unit's time count. The framer only walks the words it is
// handed; what a sweep's data words mean is the decoder's business, so the
// time-averaged and the time-resolved layouts share one packet walker. No
// I/O, no allocation: the controller feeds it the FIFO buffer in batches.
#ifndef RAFTON_SWEEPFRAMER_H
#define RAFTON_SWEEPFRAMER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace rafton {

// ADC codes the unit sends for a sample it could not take.
constexpr uint16_t INVALID_SAMPLE_CODE_A = 0x7FFE;
constexpr uint16_t INVALID_SAMPLE_CODE_B = 0x4000;
inline bool isInvalidSample(uint16_t word) { return word == INVALID_SAMPLE_CODE_A || word == INVALID_SAMPLE_CODE_B; }

constexpr uint16_t HEADER_COUNT_MASK = 0x1FFF;
constexpr uint16_t HEADER_RUNNING = 0x4000;
constexpr uint16_t HEADER_LAST_PACKET = 0x8000;

enum class FeedResult {
    NeedWords,     // every word handed in was taken; the sweep goes on
    PreambleReady, // the sweep's leading words (period count) are in
    Complete,      // the last packet ended exactly with the second time word
    Failed         // see fault()
};

enum class SweepFault {
    None,
    UnitStopped, // header with count 0 and the running bit clear
    NotRunning,  // the last packet ended early and the unit no longer runs
    Truncated    // the last packet ended early, or the sweep ran long
};

template <class Decoder>
class SweepFramer {
public:
    Decoder decoder;

    // A new sweep of dataWords data words, preceded by preambleWords leading
    // words (the period count of a synchronised sweep). Packet state starts
    // afresh: a sweep consists of whole packets.
    void begin(uint64_t dataWords, unsigned preambleWords)
    {
        rem_ = 0;
        last_ = false;
        running_ = true;
        w_ = 0;
        D_ = dataWords;
        pre_ = std::min(preambleWords, 2u);
        preTaken_ = 0;
        preamble_[0] = preamble_[1] = 0;
        tail_[0] = tail_[1] = 0;
        timeLow_ = timeHigh_ = 0;
        fault_ = SweepFault::None;
        announced_ = false;
        announcedSize_ = 0;
    }
    // The data word count once the preamble has made it known.
    void setDataWords(uint64_t dataWords) { D_ = dataWords; }

    // Takes words from words[0, count); used tells how many were taken.
    // Stops early at PreambleReady, Complete and Failed.
    FeedResult feed(const uint16_t* words, std::size_t count, std::size_t& used)
    {
        const uint16_t* p = words;
        const uint16_t* const end = words + count;
        FeedResult result = FeedResult::NeedWords;
        while (p < end) {
            if (rem_ == 0) {
                const uint16_t header = *p++;
                const uint32_t n = header & HEADER_COUNT_MASK;
                if (n == 0) {
                    if (header & HEADER_RUNNING)
                        continue; // filler while the unit has nothing ready
                    fault_ = SweepFault::UnitStopped;
                    result = FeedResult::Failed;
                    break;
                }
                rem_ = n;
                last_ = (header & HEADER_LAST_PACKET) != 0;
                running_ = (header & HEADER_RUNNING) != 0;
                if (last_) {
                    announced_ = true;
                    announcedSize_ = w_ + n;
                }
                continue;
            }
            const std::size_t run = std::min<std::size_t>(rem_, static_cast<std::size_t>(end - p));
            if (pre_ > preTaken_) {
                const std::size_t k = std::min<std::size_t>(run, pre_ - preTaken_);
                for (std::size_t q = 0; q < k; ++q)
                    preamble_[preTaken_++] = p[q];
                take(p, k);
                if (rem_ == 0 && last_) {
                    endElsewhere();
                    result = FeedResult::Failed;
                    break;
                }
                if (preTaken_ == pre_) {
                    result = FeedResult::PreambleReady;
                    break;
                }
                continue;
            }
            if (w_ < D_) {
                const std::size_t k = static_cast<std::size_t>(std::min<uint64_t>(run, D_ - w_));
                decoder.consume(p, k);
                take(p, k);
                w_ += k;
            } else {
                // Time words; anything beyond them is never stored.
                const uint16_t word = *p;
                take(p, 1);
                if (w_ == D_)
                    timeLow_ = word;
                else if (w_ == D_ + 1)
                    timeHigh_ = word;
                ++w_;
            }
            if (rem_ == 0 && last_) {
                if (w_ == D_ + 2) {
                    result = FeedResult::Complete;
                } else {
                    endElsewhere();
                    result = FeedResult::Failed;
                }
                break;
            }
        }
        used = static_cast<std::size_t>(p - words);
        return result;
    }

    SweepFault fault() const { return fault_; }
    bool running() const { return running_; }
    uint32_t timeOfScan() const { return static_cast<uint32_t>(timeLow_) | (static_cast<uint32_t>(timeHigh_) << 16); }
    uint32_t preambleValue() const
    {
        return static_cast<uint32_t>(preamble_[0]) | (static_cast<uint32_t>(preamble_[1]) << 16);
    }
    uint64_t dataWords() const { return D_; }
    // Data words taken so far (at most D).
    uint64_t dataTaken() const { return std::min(w_, D_); }
    // Words of the sweep after the preamble, data and time words alike.
    uint64_t wordsTaken() const { return w_; }
    // Data words of a sweep whose last packet ended early: all but its two
    // final words, which the unit sent as the time count.
    uint64_t received() const { return w_ >= 2 ? w_ - 2 : 0; }
    // The last packet's header was seen: the sweep's size as the unit tells it.
    bool takeAnnouncement(uint64_t& size)
    {
        if (!announced_)
            return false;
        announced_ = false;
        size = announcedSize_;
        return true;
    }

private:
    void take(const uint16_t*& p, std::size_t k)
    {
        if (k >= 2) {
            tail_[0] = p[k - 2];
            tail_[1] = p[k - 1];
        } else if (k == 1) {
            tail_[0] = tail_[1];
            tail_[1] = p[0];
        }
        p += k;
        rem_ -= static_cast<uint32_t>(k);
    }
    // The unit closes a cut sweep with its time count in the packet's last
    // two words.
    void endElsewhere()
    {
        timeLow_ = tail_[0];
        timeHigh_ = tail_[1];
        fault_ = running_ ? SweepFault::Truncated : SweepFault::NotRunning;
    }

    uint32_t rem_ = 0;
    bool last_ = false;
    bool running_ = true;
    uint64_t w_ = 0;
    uint64_t D_ = 0;
    unsigned pre_ = 0;
    unsigned preTaken_ = 0;
    uint16_t preamble_[2] = {0, 0};
    uint16_t tail_[2] = {0, 0};
    uint16_t timeLow_ = 0, timeHigh_ = 0;
    SweepFault fault_ = SweepFault::None;
    bool announced_ = false;
    uint64_t announcedSize_ = 0;
};

} // namespace rafton

#endif
