// The controller's side of the measured-data stream: the word buffer, its
// refills through the USB module, and the rules the readers share with the
// GUI thread (who moves fifoPos, when a stop wins, the result buffers).
#ifndef RAFTON_FIFOSTREAM_H
#define RAFTON_FIFOSTREAM_H

#include "RaftonCntrl.h"
#include "stream/SweepFramer.h"

#include <cstddef>
#include <cstdint>

namespace rafton {

// Marks a reading call for its whole duration; nests (getDataFromOneScan
// around a reader). Taken under cfgMutex so a block write from the other
// thread either sees the read or happened before it.
class ReadScope {
public:
    explicit ReadScope(RaftonCntrl& c);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    RaftonCntrl& c_;
    bool outer_;
};

// Ends a read running on another thread before the module or the buffers it
// uses go: a stop as from stopScan, then a wait until the read has returned
// (it returns its stop code). Returns at once when no read runs.
void endRunningRead(RaftonCntrl& c);
// endRunningRead, then, with no read running, clears connected under
// cfgMutex, so a read that starts later finds the object disconnected and
// touches neither the module nor the buffers. Returns whether it was
// connected.
bool disconnectFromReads(RaftonCntrl& c);

// A stop from stopScan, or the run flag cleared.
inline bool stopWanted(const RaftonCntrl& c) { return c.stopRequested.load() || !c.run_en.load(); }

// Words of fifoBuf in use: fifoSize, kept within the buffer.
uint32_t fifoCapacity(const RaftonCntrl& c);

// Result buffers dataBuf and avgBuf of at least M doubles; grown, never
// shrunk. Logs and frees both on failure.
bool ensureResultBuffers(RaftonCntrl& c, uint64_t M);

enum class PumpResult { Ended, ReadFailed, Stopped };

// Refills fifoBuf: the words a successful read delivered end at fifoSize, so
// fifoPos == fifoSize keeps meaning "used up" also after a short read.
bool refillFifo(RaftonCntrl& c);

// Words handed to the framer per batch; the stop request is tested between
// batches.
constexpr std::size_t READ_BATCH_WORDS = 4096;

// Feeds framer from the word buffer until it reports anything but
// NeedWords (Ended, with result set), the USB read fails, or a stop is
// wanted. Data words taken are added to scanSamplesAcquired; counted tracks
// how many of the framer's have been added.
template <class Framer>
PumpResult pumpSweep(RaftonCntrl& c, Framer& framer, FeedResult& result, uint64_t& counted)
{
    const uint32_t size = fifoCapacity(c);
    for (;;) {
        if (stopWanted(c))
            return PumpResult::Stopped;
        if (c.fifoDiscard.exchange(false))
            c.fifoPos = size;
        if (c.fifoPos >= size) {
            if (!refillFifo(c))
                return PumpResult::ReadFailed;
            continue; // test the stop and the discard again before the first word
        }
        std::size_t avail = size - c.fifoPos;
        if (avail > READ_BATCH_WORDS)
            avail = READ_BATCH_WORDS;
        std::size_t used = 0;
        result = framer.feed(c.fifoBuf + c.fifoPos, avail, used);
        c.fifoPos += static_cast<uint32_t>(used);
        const uint64_t taken = framer.dataTaken();
        if (taken > counted) {
            c.scanSamplesAcquired += static_cast<uint32_t>(taken - counted);
            counted = taken;
        }
        if (result != FeedResult::NeedWords)
            return PumpResult::Ended;
    }
}

} // namespace rafton

#endif
