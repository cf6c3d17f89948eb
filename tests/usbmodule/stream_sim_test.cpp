// The simulated unit's measured-data stream seen from the module library
// only: packets, sweeps, padding, stops and clears, the physics in the
// words, and the injected faults.
#include "usbmodule.h"
#include "usbmodule_control.h"
#include "usbmodule_fpga_control.h"
#include "usbmodule_stream_control.h"

#include <gtest/gtest.h>

#include <cmath>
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
               unsigned vaStart = 400, unsigned vaInc = 80)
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
        p[14] = 200;
        p[16] = 4;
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
            EXPECT_NEAR(v / 32 * phys.adcVPair[1], volts, 0.02);
            EXPECT_NEAR(i / 32, usbsim::collectorCurrent(phys, volts, -1) / phys.adcIPair[0][1] + 3.0, 2.0);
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
    usbsim::setInstantPacing(false);
    write(true, true, 10, 20000); // 0.4 s a sweep: only its first packets are ready at once
    const auto words = read(65536);
    std::size_t end = 0;
    packets(words, &end);
    ASSERT_LT(end, words.size());
    for (std::size_t k = end; k < words.size(); ++k)
        ASSERT_EQ(words[k], 0x4000) << k;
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
    for (const auto& s : all) {
        ASSERT_EQ(s.size(), 2u + 2 * 3 * 996 + 2);
        EXPECT_EQ(s[0] | (s[1] << 16), 192000);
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
