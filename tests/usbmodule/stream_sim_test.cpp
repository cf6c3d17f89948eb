// The simulated unit's measured-data stream seen from the module library
// only: packets, sweeps, padding, stops and clears, the physics in the
// words, and the injected faults.
#include "usbmodule.h"
#include "usbmodule_control.h"
#include "usbmodule_fpga_control.h"
#include "usbmodule_stream_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

struct Packet {
    bool running, last;
    std::vector<uint16_t> words;
};

// Splits a buffer into packets; stops at the first filler word.
std::vector<Packet> packets(const std::vector<uint16_t>& words, std::size_t* end = nullptr)
{
    std::vector<Packet> out;
    std::size_t at = 0;
    while (at < words.size()) {
        const uint16_t h = words[at];
        const unsigned n = h & 0x1FFF;
        if (n == 0) {
            if (h == 0x4000 && at + 1 < words.size() && (words[at + 1] & 0x1FFF) != 0) {
                ++at; // an empty packet between packets
                continue;
            }
            break;
        }
        if (at + 1 + n > words.size())
            break;
        out.push_back({(h & 0x4000) != 0, (h & 0x8000) != 0,
                       std::vector<uint16_t>(words.begin() + at + 1, words.begin() + at + 1 + n)});
        at += 1 + n;
    }
    if (end)
        *end = at;
    return out;
}

// Payloads of the complete sweeps among the packets.
std::vector<std::vector<uint16_t>> sweeps(const std::vector<Packet>& list)
{
    std::vector<std::vector<uint16_t>> out;
    std::vector<uint16_t> current;
    for (const Packet& p : list) {
        current.insert(current.end(), p.words.begin(), p.words.end());
        if (p.last) {
            out.push_back(current);
            current.clear();
        }
    }
    return out;
}

class StreamSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        usbsim::reset();
        usbsim::recordJournal(true);
        usbsim::setInstantPacing(true);
        char names[64] = {};
        ASSERT_TRUE(QuickUsbFindModules(names, sizeof names));
        ASSERT_TRUE(QuickUsbOpen(&h, names));
    }
    void TearDown() override { usbsim::reset(); }

    // A block in the unit's wire layout, built by hand.
    void write(bool run, bool clear, unsigned steps = 8, unsigned samples = 32, bool sync = false,
               unsigned vaStart = 400, unsigned vaInc = 80, unsigned nextStepDelayUs = 200)
    {
        uint8_t p[64] = {};
        p[3] = static_cast<uint8_t>((sync ? 2 : 0) | 8 | (run ? 16 : 0)); // gain on
        p[4] = steps & 0xFF;
        p[5] = (steps >> 8) & 0x0F;
        p[6] = samples & 0xFF;
        p[7] = (samples >> 8) & 0xFF;
        p[8] = (samples >> 16) & 0x0F;
        p[10] = 1000 & 0xFF;
        p[11] = 1000 >> 8;
        p[12] = 1000 & 0xFF;
        p[13] = 1000 >> 8;
        p[14] = nextStepDelayUs & 0xFF;
        p[15] = (nextStepDelayUs >> 8) & 0xFF;
        p[16] = 4;
        p[17] = (nextStepDelayUs >> 16) & 0x0F;
        p[19] = 24;
        p[28] = vaInc & 0xFF;
        p[29] = (vaInc >> 8) & 0x1F;
        p[30] = vaStart & 0xFF;
        p[31] = (vaStart >> 8) & 0x0F;
        p[48] = clear ? 2 : 0;
        ASSERT_TRUE(QuickUsbWriteData(h, p, 64));
    }
    std::vector<uint16_t> read(unsigned long words, unsigned long* got = nullptr)
    {
        std::vector<uint16_t> buf(words);
        unsigned long bytes = words * 2;
        EXPECT_TRUE(QuickUsbReadData(h, reinterpret_cast<unsigned char*>(buf.data()), &bytes));
        if (got)
            *got = bytes;
        return buf;
    }

    UsbModuleHandle h = 0;
};

// The current words of one sweep in amperes (range 0), per point of the
// sweep and per sample: in a free-running sweep the samples of a point, in a
// synchronised one its time bins.
std::vector<std::vector<double>> currents(const std::vector<uint16_t>& sweep, unsigned steps, bool synchronised,
                                          const usbsim::StreamPhysics& phys)
{
    const std::size_t head = synchronised ? 2 : 0;
    const std::size_t perPoint = (sweep.size() - head - 2) / steps / 2;
    std::vector<std::vector<double>> out(steps);
    for (unsigned j = 0; j < steps; ++j)
        for (std::size_t q = 0; q < perPoint; ++q) {
            const int16_t code = static_cast<int16_t>(sweep[head + (2 * j + 1) * perPoint + q]);
            out[j].push_back(phys.adcIPair[0][0] + phys.adcIPair[0][1] * code);
        }
    return out;
}

// The lead channel's DAC code for a voltage, by the unit's own pair.
unsigned leadCode(const usbsim::StreamPhysics& phys, double volts)
{
    return static_cast<unsigned>(std::lround(phys.dacPair[1] * volts + phys.dacPair[0]));
}

double mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return sum / v.size();
}

} // namespace

TEST_F(StreamSim, FreeRunningSweepsFollowEachOtherWithThePhysicsInTheirWords)
{
    write(true, true);
    const auto words = read(8192);
    const auto list = packets(words);
    ASSERT_FALSE(list.empty());
    for (const Packet& p : list)
        EXPECT_TRUE(p.running);
    const auto all = sweeps(list);
    ASSERT_GE(all.size(), 3u);
    const usbsim::StreamPhysics phys = usbsim::streamPhysics();
    for (const auto& s : all) {
        ASSERT_EQ(s.size(), 2u * 8 * 32 + 2);
        EXPECT_EQ(s[s.size() - 2] | (s[s.size() - 1] << 16), 1000 + 8 * (4 + 64) + 7 * 200);
        for (std::size_t k = 0; k + 2 < s.size(); ++k) {
            EXPECT_NE(s[k], 0x7FFE);
            EXPECT_NE(s[k], 0x4000);
        }
        for (unsigned j = 0; j < 8; ++j) {
            double v = 0, i = 0;
            for (unsigned q = 0; q < 32; ++q) {
                v += static_cast<int16_t>(s[j * 64 + q]);
                i += static_cast<int16_t>(s[j * 64 + 32 + q]);
            }
            const double volts = usbsim::leadVolts(phys, 400 + 80 * j);
            EXPECT_NEAR(phys.adcVPair[0] + v / 32 * phys.adcVPair[1], volts, 0.02);
            const double amps = usbsim::collectorCurrent(phys, volts, -1);
            EXPECT_NEAR(i / 32, (amps - phys.adcIPair[0][0]) / phys.adcIPair[0][1] + 3.0, 2.0);
        }
    }
    // The journal keeps the byte counts of stream reads, not their words.
    const auto log = usbsim::journal();
    ASSERT_EQ(log.back().op, usbsim::Op::ReadData);
    EXPECT_TRUE(log.back().data.empty());
    EXPECT_EQ(log.back().args, (std::vector<long>{16384, 16384}));
}

TEST_F(StreamSim, PacketShapes)
{
    usbsim::StreamShape shape;
    shape.randomSplits = true;
    shape.maxPayload = 50;
    shape.emptyPacketEvery = 3;
    shape.splitTrailer = true;
    usbsim::setStreamShape(shape);
    write(true, true);
    const auto words = read(20000);
    std::size_t empties = 0;
    for (std::size_t k = 0; k + 1 < words.size(); ++k)
        empties += words[k] == 0x4000 && (words[k + 1] & 0x1FFF) != 0;
    EXPECT_GT(empties, 10u);
    const auto list = packets(words);
    std::size_t lasts = 0;
    for (const Packet& p : list) {
        EXPECT_LE(p.words.size(), 50u);
        if (p.last) {
            EXPECT_EQ(p.words.size(), 1u) << "the second time word alone";
            ++lasts;
        }
    }
    EXPECT_GE(lasts, 2u);
    for (const auto& s : sweeps(list))
        EXPECT_EQ(s.size(), 2u * 8 * 32 + 2);
}

TEST_F(StreamSim, StoppedUnitSendsZeroWordsAndAStopMidSweepClosesIt)
{
    EXPECT_EQ(read(16), std::vector<uint16_t>(16, 0x0000));
    usbsim::setInstantPacing(false);
    write(true, true, 100, 1000); // a long sweep
    write(false, false, 100, 1000);
    const auto words = read(64);
    std::size_t end = 0;
    const auto list = packets(words, &end);
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(list.back().last);
    EXPECT_FALSE(list.back().running) << "a stopped sweep ends with the running bit clear";
    EXPECT_EQ(list.back().words.size(), 2u);
    for (std::size_t k = end; k < words.size(); ++k)
        EXPECT_EQ(words[k], 0x0000);
    EXPECT_EQ(usbsim::streamStats().sweepsClosed, 1u);
}

TEST_F(StreamSim, PacedUnitPadsWithEmptyPacketsWhileRunning)
{
    // Ten steps of one sample, each after 1.05 s of settling: a sweep of 22
    // words takes 10.5 s. However long the machine takes between the block
    // and the read, the read finds at most the few words measured by then
    // and pads the rest of its 65536 words with empty packets.
    usbsim::setInstantPacing(false);
    const auto before = std::chrono::steady_clock::now();
    write(true, true, 10, 1, false, 400, 80, 0xFFFFF);
    const auto words = read(65536);
    const double elapsedUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count();
    std::size_t end = 0;
    const auto list = packets(words, &end);
    ASSERT_LT(end, words.size());
    for (std::size_t k = end; k < words.size(); ++k)
        ASSERT_EQ(words[k], 0x4000) << k;

    // The unit hands out no word before it has measured it: within a sweep
    // its words are due in proportion to the time gone by.
    const double sweepUs = 10.0 * (4 + 2 * 1 + 0xFFFFF);
    const double sweepWords = 2 * 10 * 1 + 2;
    std::size_t measured = 0;
    for (const Packet& p : list)
        measured += p.words.size();
    EXPECT_LE(measured, sweepWords * elapsedUs / sweepUs) << "after " << elapsedUs << " us";
}

TEST_F(StreamSim, ClearFifoStartsAfreshAtASweepBoundary)
{
    write(true, true);
    read(1000); // leaves the FIFO mid-sweep
    write(true, true);
    const auto list = packets(read(4000));
    const auto all = sweeps(list);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().size(), 2u * 8 * 32 + 2) << "the first sweep after the clear is whole";
}

TEST_F(StreamSim, InjectedFaults)
{
    usbsim::SweepInjection shortSweep;
    shortSweep.dataDelta = -10;
    usbsim::injectSweep(0, shortSweep);
    usbsim::SweepInjection codes;
    codes.codes = {{3, 0x7FFE}};
    usbsim::injectSweep(1, codes);
    usbsim::SweepInjection quit;
    quit.runningClear = true;
    usbsim::injectSweep(2, quit);
    write(true, true);
    const auto words = read(4000);
    std::size_t end = 0;
    const auto list = packets(words, &end);
    const auto all = sweeps(list);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].size(), 2u * 8 * 32 + 2 - 10);
    EXPECT_EQ(all[1][3], 0x7FFE);
    EXPECT_EQ(all[2].size(), 8u * 32 + 2);
    EXPECT_FALSE(list.back().running);
    EXPECT_EQ(words[end], 0x0000) << "the unit quit";

    // Short reads and a unit that stops sending.
    SetUp();
    write(true, true);
    usbsim::injectShortRead(1, 101);
    unsigned long got = 0;
    read(1000, &got);
    EXPECT_EQ(got, 101u);
    usbsim::injectUnitStop(5);
    const auto tail = read(20);
    EXPECT_EQ(std::vector<uint16_t>(tail.begin() + 5, tail.end()), std::vector<uint16_t>(15, 0));
}

TEST_F(StreamSim, SynchronisedSweepsCarryThePeriodAndTheirBins)
{
    usbsim::forceTtlStatus(usbsim::TtlStatus{true, false, false, 192000});
    write(true, true, 3, 0xFFFFF, true);
    const auto all = sweeps(packets(read(20000)));
    ASSERT_GE(all.size(), 2u);
    // A 1 ms period acquires 996 slots, leaving 5 us of slack: the first
    // step's 1000 us and each next step's 200 us of settling cost a whole
    // period each on top of the two halves of 1 ms per point.
    const unsigned sweepUs = 48 * 1000 / 24 * 3 + 1 + 1000 + 2 * 1000;
    for (const auto& s : all) {
        ASSERT_EQ(s.size(), 2u + 2 * 3 * 996 + 2);
        EXPECT_EQ(s[0] | (s[1] << 16), 192000);
        EXPECT_EQ(s[s.size() - 2] | (s[s.size() - 1] << 16), sweepUs);
    }
    // The read-back still answers while the stream runs.
    uint8_t p[64] = {};
    p[3] = 0x80 | 0x10 | 2;
    ASSERT_TRUE(QuickUsbWriteData(h, p, 64));
    unsigned long n = 64;
    uint8_t back[64] = {};
    ASSERT_TRUE(QuickUsbReadData(h, back, &n));
    EXPECT_EQ(back[54] | (back[55] << 8) | (back[56] << 16), 192000);
    EXPECT_EQ(back[52] & 8, 8) << "locked";
}

TEST_F(StreamSim, ASweepTooLongToHoldEndsAsAUnitThatQuit)
{
    write(true, true, 4095, 0xFFFFF); // 8.6e9 data words
    std::vector<uint16_t> all;
    for (int k = 0; k < 80 && (all.empty() || all.back() != 0x0000); ++k) {
        const auto words = read(1 << 20);
        all.insert(all.end(), words.begin(), words.end());
    }
    std::size_t end = 0;
    const auto list = packets(all, &end);
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(list.back().last);
    EXPECT_FALSE(list.back().running);
    std::size_t total = 0;
    for (const Packet& p : list)
        total += p.words.size();
    EXPECT_LE(total, std::size_t(1) << 25);
    EXPECT_EQ(all[end], 0x0000);
}

// The unit's FIFO holds a fixed number of words, as a real unit's does. At
// instant pacing a read larger than the FIFO still comes back full of data,
// the unit refilling the FIFO while the host drains it, and a sweep longer
// than the FIFO arrives whole across reads.
TEST_F(StreamSim, ASweepLongerThanTheFifoPassesThroughItWhole)
{
    const std::size_t sweepWords = 2u * 100 * 4000 + 2;
    ASSERT_GT(sweepWords, 2 * usbsim::UNIT_FIFO_WORDS);
    write(true, true, 100, 4000);
    std::vector<uint16_t> all;
    for (int k = 0; k < 3; ++k) {
        const auto words = read(1 << 20);
        all.insert(all.end(), words.begin(), words.end());
    }
    std::size_t end = 0;
    const auto list = packets(all, &end);
    EXPECT_GT(end + 8192, all.size()) << "no padding: the unit kept up with the host";
    const auto whole = sweeps(list);
    ASSERT_GE(whole.size(), 2u);
    for (const auto& sweep : whole)
        EXPECT_EQ(sweep.size(), sweepWords);
    EXPECT_LE(usbsim::streamStats().fifoMostWords, usbsim::UNIT_FIFO_WORDS);
    // Captured apart from the stream, the same block gives the same words.
    const auto captured = sweeps(packets(usbsim::captureSweeps(usbsim::currentBlock(), 2)));
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0], whole[0]);
    EXPECT_EQ(captured[1], whole[1]);
}

// Paced, a host that does not read lets the FIFO fill up to its size and
// no further: the unit waits, and the words it had measured wait with it,
// in order, for the next read.
TEST_F(StreamSim, APacedUnitWaitsForTheHostWhenItsFifoIsFull)
{
    usbsim::setInstantPacing(false);
    // About a word a microsecond: the pause below measures more words than
    // the FIFO holds.
    write(true, true, 100, 4000, false, 400, 80, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const auto words = read(2 * usbsim::UNIT_FIFO_WORDS);
    std::size_t end = 0;
    const auto list = packets(words, &end);
    EXPECT_LE(usbsim::streamStats().fifoMostWords, usbsim::UNIT_FIFO_WORDS);
    EXPECT_GT(end + 8192, usbsim::UNIT_FIFO_WORDS) << "the FIFO had filled";
    EXPECT_LT(end, usbsim::UNIT_FIFO_WORDS + 8192) << "and held no more";
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(usbsim::streamStats().sweepsStarted, 1u) << "the unit waited inside its first sweep";
}

TEST_F(StreamSim, CapturedSweepsMatchTheStreamOfTheSameBlock)
{
    usbsim::forceTtlStatus(usbsim::TtlStatus{true, false, false, 192000});
    write(false, false, 3, 0xFFFFF, true);
    usbsim::UnitBlock block = usbsim::currentBlock();
    block.run = true;
    const auto captured = sweeps(packets(usbsim::captureSweeps(block, 2)));
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0].size(), 2u + 2 * 3 * 996 + 2);
    EXPECT_EQ(captured[0][0] | (captured[0][1] << 16), 192000);
}

// The collector sits behind an inverting current amplifier: collected ions
// read as a negative current that rises through each peak of the
// distribution to about zero above the highest ion energy, so dI/dV of the
// reported current is the (positive) distribution. Sweeps of 0 to 100 V.
TEST_F(StreamSim, CurrentReadsNegativeAndRisesWithTheRetardingVoltage)
{
    struct Case {
        const char* name;
        bool synchronised;
        unsigned steps, samples;
        double voltsPerStep;
    } cases[] = {{"time-averaged", false, 51, 32, 2.0}, {"synchronised", true, 26, 0xFFFFF, 4.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        usbsim::forceTtlStatus(usbsim::TtlStatus{true, false, false, 192000});
        const usbsim::StreamPhysics phys = usbsim::streamPhysics();
        write(true, true, k.steps, k.samples, k.synchronised, leadCode(phys, 0.0),
              leadCode(phys, k.voltsPerStep) - leadCode(phys, 0.0));
        const auto all = sweeps(packets(read(200000)));
        ASSERT_GE(all.size(), 2u);
        const double code = phys.adcIPair[0][1];
        for (const auto& sweep : all) {
            const auto amps = currents(sweep, k.steps, k.synchronised, phys);
            const std::size_t n = amps[0].size();
            ASSERT_GE(n, k.synchronised ? 900u : 32u);
            // Noise bounds: offset and six sigma of one word; six sigma of
            // the difference of two words and of two points' means.
            const double above = (phys.currentOffsetCodes + 6 * phys.currentNoiseCodes) * code;
            const double wordDip = 6 * phys.currentNoiseCodes * std::sqrt(2.0) * code;
            const double meanDip = wordDip / std::sqrt(double(n));
            for (unsigned j = 0; j < k.steps; ++j) {
                for (std::size_t q = 0; q < n; ++q)
                    ASSERT_LE(amps[j][q], above) << "point " << j << " sample " << q;
                if (j == 0)
                    continue;
                ASSERT_GE(mean(amps[j]) - mean(amps[j - 1]), -meanDip) << "point " << j;
                // A time bin lies at the same moment of the period at every point.
                for (std::size_t q = 0; k.synchronised && q < n; ++q)
                    ASSERT_GE(amps[j][q] - amps[j - 1][q], -wordDip) << "time bin " << q << ", point " << j;
            }
            // Every ion collected at 0 V, none above both peaks.
            EXPECT_NEAR(mean(amps.front()), -phys.ionCurrent, 0.01 * phys.ionCurrent);
            EXPECT_NEAR(mean(amps.back()), phys.currentOffsetCodes * code, 2 * code);
            if (!k.synchronised) {
                EXPECT_NEAR(mean(amps[19]), -0.5 * phys.ionCurrent, 0.02 * phys.ionCurrent)
                    << "about 38 V, between the peaks";
            }
        }
    }
}

TEST_F(StreamSim, ACollectedCurrentBeyondTheRangeSaturatesAtNegativeFullScale)
{
    usbsim::StreamPhysics phys = usbsim::streamPhysics();
    phys.ionCurrent = 2.5 * phys.fullScale[0];
    usbsim::setStreamPhysics(phys);
    write(true, true, 51, 32, false, leadCode(phys, 0.0), leadCode(phys, 2.0) - leadCode(phys, 0.0));
    const auto all = sweeps(packets(read(20000)));
    ASSERT_FALSE(all.empty());
    const double code = phys.adcIPair[0][1];
    const auto amps = currents(all.front(), 51, false, phys);
    const double rail = -phys.fullScale[0] + phys.currentOffsetCodes * code;
    for (unsigned j = 0; j < 51; ++j)
        for (double a : amps[j])
            ASSERT_GE(a, rail - 6 * phys.currentNoiseCodes * code) << "point " << j;
    EXPECT_NEAR(mean(amps.front()), rail, 2 * code) << "0 V: every ion, clipped at the rail";
    EXPECT_NEAR(mean(amps[19]), rail, 2 * code) << "about 38 V: half the ions still exceed the range";
    EXPECT_NEAR(mean(amps.back()), phys.currentOffsetCodes * code, 2 * code) << "above the peaks: about zero";
}
