#include "SimStream.h"

#include "SimFpga.h"

#include <algorithm>

namespace usbsim::detail {

namespace {

constexpr uint16_t RUNNING = 0x4000;
constexpr uint16_t LAST = 0x8000;
// The packet that ends a sweep cut off by a stop (header and the two time
// words) always finds room: a packet goes into the FIFO only with this much
// left over behind it.
constexpr std::size_t CLOSING_WORDS = 3;
static_assert(UNIT_FIFO_WORDS > 8191 + 2 + CLOSING_WORDS, "the largest packet fits in the FIFO");

} // namespace

void SimStream::reset()
{
    physics = StreamPhysics{};
    shape = StreamShape{};
    layout = StreamLayout::Blocks;
    injections.clear();
    shortReads.clear();
    unitStopAt = UINT64_MAX;
    lockLossReadBacks = 0;
    lockLost = false;
    stats = StreamStats{};
    fifo_.clear();
    running_ = false;
    stopped_ = true;
    payload_.clear();
    released_ = 0;
    inSweep_ = false;
    cutShort_ = false;
    pendingPacket_ = 0;
    packetsSinceEmpty_ = 0;
    physicsRng_.seed(physics.seed);
    shapeRng_.seed(shape.seed);
}

SweepPlan SimStream::planFor(const UnitBlock& block, const SimFpga& fpga) const
{
    SweepPlan plan;
    plan.synchronised = block.syncMode;
    plan.period = ttlPeriod;
    plan.countMHz = (fpga.firmwareId == 0xACF1 || fpga.firmwareId <= 0xACDF) ? 192.0 : 384.0;
    plan.sweepUs = std::max(1.0, sweepMicroseconds(block, plan.period, plan.countMHz));
    return plan;
}

void SimStream::onBlock(const UnitBlock& before, const SimFpga& fpga)
{
    const UnitBlock& now = fpga.block;
    if (now.readCsr)
        return; // a read-back request changes nothing in the sweep
    if (now.cmdReset) {
        fifo_.clear();
        inSweep_ = false;
        running_ = false;
        stopped_ = true;
    }
    if (before.run && !now.run && running_) {
        if (inSweep_)
            closeSweep();
        running_ = false;
        stopped_ = true;
    }
    if (now.cmdClearFifo) {
        fifo_.clear();
        inSweep_ = false; // the sweep in progress is dropped with the words
    }
    const bool restart = now.cmdClearFifo || now.cmdReset;
    if (now.run && (!before.run || restart)) {
        running_ = true;
        stopped_ = false;
        block_ = now;
        startSweep(now, fpga, Clock::now());
    } else if (now.run && running_) {
        block_ = now; // settings take effect with the next sweep
    }
}

void SimStream::beforeReadBack(SimFpga& fpga)
{
    if (!lockLost)
        return;
    if (lockLossReadBacks == 0) {
        lockLost = false;
        fpga.syncLocked = true;
        return;
    }
    fpga.syncLocked = false;
    if (lockLossReadBacks != ~0u)
        --lockLossReadBacks;
}

void SimStream::startSweep(const UnitBlock& block, const SimFpga& fpga, Clock::time_point at)
{
    const SweepPlan plan = planFor(block, fpga);
    const auto found = injections.find(stats.sweepsStarted);
    const SweepInjection* injection = found != injections.end() ? &found->second : nullptr;
    bool cut = false;
    payload_ = buildSweep(block, plan, physics, layout, injection, physicsRng_, cut);
    cutShort_ = cut || (injection && injection->runningClear);
    if (injection && injection->runningClear && injection->lockLossReadBacks > 0) {
        lockLost = true;
        lockLossReadBacks = injection->lockLossReadBacks;
    }
    released_ = 0;
    pendingPacket_ = 0;
    inSweep_ = true;
    sweepStart_ = at;
    sweepUs_ = plan.sweepUs;
    ++stats.sweepsStarted;
}

unsigned SimStream::nextPacketSize()
{
    const unsigned most = std::min(8191u, std::max(1u, shape.maxPayload));
    if (!shape.randomSplits)
        return most;
    return std::uniform_int_distribution<unsigned>(1, most)(shapeRng_);
}

void SimStream::noteFill() { stats.fifoMostWords = std::max<uint64_t>(stats.fifoMostWords, fifo_.size()); }

void SimStream::emitPacket(std::size_t count, bool last, bool running)
{
    fifo_.push(static_cast<uint16_t>(count | (running ? RUNNING : 0) | (last ? LAST : 0)));
    fifo_.push(payload_.data() + released_, count);
    stats.wordsSent += count + 1;
    if (shape.emptyPacketEvery > 0 && ++packetsSinceEmpty_ >= shape.emptyPacketEvery) {
        fifo_.push(RUNNING);
        packetsSinceEmpty_ = 0;
        ++stats.wordsSent;
    }
    noteFill();
}

bool SimStream::release(std::size_t due)
{
    while (released_ < payload_.size()) {
        if (pendingPacket_ == 0)
            pendingPacket_ = nextPacketSize();
        std::size_t count = std::min<std::size_t>(pendingPacket_, payload_.size() - released_);
        if (shape.splitTrailer && payload_.size() - released_ > 1 && released_ + count >= payload_.size())
            count = payload_.size() - 1 - released_;
        if (released_ + count > due)
            return true; // the packet's words are not all measured yet
        if (fifo_.room() < count + 2 + CLOSING_WORDS)
            return false; // the FIFO is full: the unit waits for the host
        const bool last = released_ + count == payload_.size();
        emitPacket(count, last, !(last && cutShort_));
        released_ += count;
        pendingPacket_ = 0;
    }
    return true;
}

// The unit ends a sweep cut off by a stop with what it measured and a last
// packet holding its time count, the running bit clear. Every packet leaves
// room for it; only a second stop before the host has read anything since
// the first can find the FIFO full, and then the sweep ends unannounced.
void SimStream::closeSweep()
{
    if (payload_.size() >= 2 && released_ + 2 <= payload_.size() && fifo_.room() >= CLOSING_WORDS) {
        const uint16_t packet[CLOSING_WORDS] = {static_cast<uint16_t>(LAST | 2), payload_[payload_.size() - 2],
                                                payload_[payload_.size() - 1]};
        fifo_.push(packet, CLOSING_WORDS);
        stats.wordsSent += CLOSING_WORDS;
        noteFill();
    }
    inSweep_ = false;
    ++stats.sweepsClosed;
}

void SimStream::produce(const SimFpga& fpga, Clock::time_point now, bool instant, std::size_t wanted)
{
    while (running_) {
        if (!inSweep_) {
            if (instant && fifo_.size() >= wanted)
                return;
            if (instant)
                startSweep(block_, fpga, now);
            else
                startSweep(block_, fpga,
                           sweepStart_ + std::chrono::microseconds(static_cast<long long>(sweepUs_)));
        }
        std::size_t due = payload_.size();
        if (!instant) {
            const double elapsed = std::chrono::duration<double, std::micro>(now - sweepStart_).count();
            due = elapsed <= 0 ? 0 : static_cast<std::size_t>(std::min(1.0, elapsed / sweepUs_) * payload_.size());
        }
        if (!release(due)) {
            if (!instant) {
                // The unit waits for the host: the sweep goes on from where
                // it stopped once the FIFO has room.
                const double doneUs = sweepUs_ * double(released_) / double(payload_.size());
                sweepStart_ = now - std::chrono::microseconds(static_cast<long long>(doneUs));
            }
            return;
        }
        if (released_ < payload_.size())
            return; // waiting for the unit
        inSweep_ = false;
        if (cutShort_) {
            ++stats.sweepsClosed;
            running_ = false;
            stopped_ = true;
            return;
        }
    }
}

SimStream::Clock::time_point SimStream::nextDue(const SimFpga& fpga, Clock::time_point now, bool instant)
{
    if (instant || !running_)
        return now;
    produce(fpga, now, false, 0);
    if (!fifo_.empty() || !running_)
        return now;
    const auto end = sweepStart_ + std::chrono::microseconds(static_cast<long long>(sweepUs_) + 1);
    return std::min(end, now + std::chrono::milliseconds(5));
}

unsigned long SimStream::take(uint16_t* out, unsigned long bytes, const SimFpga& fpga, bool instant)
{
    ++stats.reads;
    for (auto it = shortReads.begin(); it != shortReads.end(); ++it)
        if (it->first == stats.reads) {
            bytes = std::min(bytes, it->second);
            shortReads.erase(it);
            break;
        }
    const std::size_t words = bytes / 2;
    // The host's read drains the FIFO while the unit goes on filling it, so
    // a read may carry more words than the FIFO holds.
    std::size_t n = 0;
    while (n < words) {
        produce(fpga, Clock::now(), instant, words - n);
        std::size_t most = words - n;
        if (unitStopAt != UINT64_MAX)
            most = static_cast<std::size_t>(std::min<uint64_t>(most, unitStopAt));
        const std::size_t got = fifo_.pop(out + n, most);
        n += got;
        if (unitStopAt != UINT64_MAX) {
            unitStopAt -= got;
            if (unitStopAt == 0) {
                unitStopAt = UINT64_MAX;
                running_ = false;
                stopped_ = true;
                inSweep_ = false;
                fifo_.clear();
                break;
            }
        }
        if (got == 0)
            break;
    }
    const uint16_t filler = running_ ? RUNNING : 0x0000;
    std::fill(out + n, out + words, filler);
    return bytes;
}

std::vector<uint16_t> SimStream::capture(const UnitBlock& block, const SimFpga& fpga, unsigned sweeps)
{
    SimStream copy;
    copy.physics = physics;
    copy.shape = shape;
    copy.layout = layout;
    copy.ttlPeriod = ttlPeriod;
    copy.physicsRng_.seed(physics.seed);
    copy.shapeRng_.seed(shape.seed);
    copy.block_ = block;
    copy.running_ = true;
    copy.stopped_ = false;
    std::vector<uint16_t> words;
    for (unsigned s = 0; s < sweeps; ++s) {
        copy.startSweep(block, fpga, Clock::now());
        // A sweep longer than the FIFO passes through it in parts.
        do {
            copy.release(copy.payload_.size());
            copy.fifo_.drainInto(words);
        } while (copy.released_ < copy.payload_.size());
    }
    return words;
}

} // namespace usbsim::detail
