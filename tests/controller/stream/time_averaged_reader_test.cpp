// readFpgaFifoData and readFpgaFifoData2 against the simulated unit: the
// measured values, averaging over sweeps, every result code with its log
// line and the recovery writes.
#include "ReaderFixture.h"
#include "stream/ReadResults.h"

#include <cmath>

namespace {

// Scans of the simulated unit are read through the controller's two free-scan readers, and the
// values, log lines, written blocks and waits are checked. A test first changes settings and
// injects faults, then starts the scan with run(), then reads; newLog() and blocksWritten() show
// afterwards what the read did. The results v and i point into the controller's dataBuf, so a test
// that compares two reads copies the first before the second overwrites it. Tests that need a
// fresh unit call SetUp() again and must then repeat their settings and injections.
class TimeAveragedReader : public ReaderTest {
protected:
    int read(bool avg = true)
    {
        return c->readFpgaFifoData(v, i, avg, len, timeOfScan);
    }
    double* v = nullptr;
    double* i = nullptr;
    unsigned len = 0;
    unsigned timeOfScan = 0;
};

} // namespace

TEST_F(TimeAveragedReader, MeansMatchTheUnitsPhysics)
{
    run();
    ASSERT_EQ(read(), 1);
    ASSERT_EQ(len, 40u);
    EXPECT_EQ(v, c->dataBuf);
    EXPECT_EQ(i, c->dataBuf + 40);
    for (unsigned j = 0; j < 40; ++j) {
        const unsigned code = 400 + 80 * j;
        EXPECT_NEAR(v[j], expectedVoltageCode(code), 1.0) << "point " << j;
        EXPECT_NEAR(i[j], expectedCurrentCode(code), 2.0) << "point " << j;
    }
    // The controller's sweep-time model of this sweep, sent as the unit's time count.
    EXPECT_EQ(timeOfScan, 1000u + 40 * (4 + 64) + 39 * 200);
    // The counter runs in words, not points: 40 points of 32 samples, for voltage and current,
    // make 2560.
    EXPECT_EQ(c->scanSamplesAcquired.load(), 2u * 40 * 32);
}

TEST_F(TimeAveragedReader, WhateverThePacketsTheSweepReadsTheSame)
{
    c->iv_samples = 4;
    run();
    ASSERT_EQ(read(), 1);
    const std::vector<double> reference(c->dataBuf, c->dataBuf + 80);
    for (int shapeCase = 0; shapeCase < 3; ++shapeCase) {
        // The unit is reset for each packet shape, so pacing, physics and the module handle have
        // to be set up again before the scan starts.
        usbsim::reset();
        usbsim::setInstantPacing(true);
        usbsim::setStreamPhysics(physics);
        char names[128] = {};
        ASSERT_TRUE(QuickUsbFindModules(names, sizeof names));
        ASSERT_TRUE(QuickUsbOpen(&c->qHandle, names));
        usbsim::StreamShape shape;
        // Case 0 splits at random into packets of up to 7 words, case 1 sends single words without
        // random splits, and case 2 adds empty packets and a split trailer to single words.
        shape.randomSplits = shapeCase != 1;
        shape.maxPayload = shapeCase == 0 ? 7 : 1;
        shape.emptyPacketEvery = shapeCase == 2 ? 2 : 0;
        shape.splitTrailer = shapeCase == 2;
        shape.seed = 11 + shapeCase;
        usbsim::setStreamShape(shape);
        // Buffers of odd sizes put headers and time words last in a buffer.
        c->fifoSize = 61 + 17 * shapeCase;
        // A word is two bytes, so the read size has to follow the buffer size. The 320 data words
        // of a sweep then span several buffers.
        c->fifoReadBytes = 2 * c->fifoSize;
        run();
        ASSERT_EQ(read(), 1) << shapeCase;
        EXPECT_EQ(std::vector<double>(c->dataBuf, c->dataBuf + 80), reference) << shapeCase;
    }
}

TEST_F(TimeAveragedReader, AveragesSweepsAndTheirTimeCounts)
{
    c->avgSweeps = 3;
    run();
    ASSERT_EQ(read(), 1);
    for (unsigned j = 0; j < 40; ++j)
        EXPECT_NEAR(i[j], expectedCurrentCode(400 + 80 * j), 1.5);
    // The time is the mean over the sweeps, 11520, and not their sum of 34560.
    EXPECT_EQ(timeOfScan, 1000u + 40 * (4 + 64) + 39 * 200);
    // The unit may already have begun another sweep when the read ends, so only a lower bound
    // holds.
    EXPECT_GE(usbsim::streamStats().sweepsStarted, 3u);
    EXPECT_EQ(c->scanSamplesAcquired.load(), 3u * 2 * 40 * 32);
}

TEST_F(TimeAveragedReader, RawWordsDoubleEnded)
{
    c->iv_steps = 3;
    c->iv_samples = 2;
    c->up_down_scan = true;
    run();
    ASSERT_EQ(read(false), 1);
    ASSERT_EQ(len, 12u); // 6 points of 2 samples
    EXPECT_NEAR(v[0], expectedVoltageCode(400), 4.0);
    EXPECT_NEAR(v[11], expectedVoltageCode(400), 4.0) << "the way back ends where the sweep began";
    // Index 5 is the second sample of the third point, the top of the sweep: 400 + 2 * 80 = 560.
    EXPECT_NEAR(v[5], expectedVoltageCode(560), 4.0);
}

TEST_F(TimeAveragedReader, RefusesWithoutARunningFreeScan)
{
    EXPECT_EQ(read(), 0);
    EXPECT_NE(newLog().find("Scan wasn't started\n"), std::string::npos);
    c->run_en = true;
    c->sync_mode = true;
    EXPECT_EQ(read(), 0);
    EXPECT_NE(newLog().find("Scan synchronized to TTL signal is running\n\t(you should use readFpgaFifoDataTRM(...) "
                            "to read data from this type of scan)\n"),
              std::string::npos);
    // Both refusals come before any USB read, so a refused call takes no words from the stream.
    EXPECT_EQ(usbsim::callCount(usbsim::Op::ReadData), 0u);
}

// Each fault of a sweep is logged, answered by a stop with FIFO clear, 100 ms
// and a restart, and the sweep is read again.
TEST_F(TimeAveragedReader, EveryStreamFaultIsLoggedAndRecovered)
{
    struct Case {
        const char* name;
        // Held as a function so that the fault is injected after SetUp() has prepared the unit for
        // its case, not while the table is built.
        std::function<void()> inject;
        int code;
        std::string line;
    };
    // D is 2560 words. Taking away 3/4 leaves 640 and gives -3, while taking away 1/4 leaves 1920
    // and gives -4. A sweep two words too long shares the code -4.
    const unsigned D = 2 * 40 * 32;
    std::vector<Case> cases = {
        {"read failure", [] { usbsim::failOnCall(usbsim::Op::ReadData, 1); }, -1,
         "Failed to read fifo data from Fpga\n"},
        {"unit stopped", [] { usbsim::injectUnitStop(100); }, -2,
         "Either device lost USB connection to PC or scan doesn't run anymore\n"},
        {"running bit clear",
         [] {
             usbsim::SweepInjection j;
             j.runningClear = true;
             usbsim::injectSweep(0, j);
         },
         -2, "Scan doesn't run anymore (probably Rafton lost USB connection to PC)\n"},
        {"a quarter",
         [&] {
             usbsim::SweepInjection j;
             j.dataDelta = -long(D * 3 / 4);
             usbsim::injectSweep(0, j);
         },
         -3, "Unexpected termination of measured data block (rxd 640 of 2560 expected)\n"},
        {"three quarters",
         [&] {
             usbsim::SweepInjection j;
             j.dataDelta = -long(D / 4);
             usbsim::injectSweep(0, j);
         },
         -4, "Unexpected termination of measured data block (rxd 1920 of 2560 expected)\n"},
        {"two extra words",
         [] {
             usbsim::SweepInjection j;
             j.dataDelta = 2;
             usbsim::injectSweep(0, j);
         },
         -4, "Unexpected termination of measured data block (rxd 2562 of 2560 expected)\n"},
    };
    for (const Case& k : cases) {
        SetUp();
        k.inject();
        run();
        // Waits made while starting the scan are dropped here, so the list checked below holds
        // only those of the read.
        clock->clearSleeps();
        ASSERT_EQ(read(), 1) << k.name;
        const std::string log = newLog();
        EXPECT_NE(log.find(k.line), std::string::npos) << k.name << "\n" << log;
        EXPECT_NE(log.find("error #0 happened in iteration #0 with code " + std::to_string(k.code) + "\n"),
                  std::string::npos)
            << k.name;
        // Each pair holds the run flag, then the FIFO clear flag. Exactly two blocks are expected,
        // so a second recovery would fail the case.
        const auto blocks = blocksWritten();
        ASSERT_EQ(blocks.size(), 2u) << k.name;
        EXPECT_EQ(blocks[0], std::make_pair(false, true)) << k.name << ": stop with FIFO clear";
        EXPECT_EQ(blocks[1], std::make_pair(true, false)) << k.name << ": restart without clear";
        EXPECT_EQ(clock->sleeps(), std::vector<unsigned>{100}) << k.name;
        for (unsigned j = 0; j < 40; ++j)
            ASSERT_NEAR(i[j], expectedCurrentCode(400 + 80 * j), 2.0) << k.name;
        TearDown();
    }
}

TEST_F(TimeAveragedReader, ElevenErrorsInOneSweepEndTheRead)
{
    usbsim::failAlways(usbsim::Op::ReadData);
    run();
    EXPECT_EQ(read(), rafton::TimeAveragedResult::READ_FAILED);
    // Errors are numbered from 0, so #10 is the eleventh. It ends the read without another
    // recovery, which is why 11 failures go with only 20 written blocks.
    const std::string log = newLog();
    EXPECT_NE(log.find("error #10 happened in iteration #0 with code -1\n"), std::string::npos);
    EXPECT_EQ(log.find("error #11 happened"), std::string::npos);
    EXPECT_EQ(countOf(log, "Failed to read fifo data from Fpga\n"), 11u);
    EXPECT_EQ(blocksWritten().size(), 20u) << "ten recoveries of two writes";
}

TEST_F(TimeAveragedReader, FailedRecoveryWrites)
{
    usbsim::failOnCall(usbsim::Op::ReadData, 1);
    run();
    // Set after run(), so that write number 1 is the recovery's stop block and not one that starts
    // the scan. Below, number 2 is the restart block, reached only once the stop has succeeded.
    usbsim::failOnCall(usbsim::Op::WriteData, 1);
    EXPECT_EQ(read(), rafton::TimeAveragedResult::RECOVERY_STOP_FAILED);
    EXPECT_NE(newLog().find("Failed to stop running scan\n"), std::string::npos);

    SetUp();
    usbsim::failOnCall(usbsim::Op::ReadData, 1);
    run();
    usbsim::failOnCall(usbsim::Op::WriteData, 2);
    EXPECT_EQ(read(), rafton::TimeAveragedResult::RECOVERY_RUN_FAILED);
    EXPECT_NE(newLog().find("Failed to run scan\n"), std::string::npos);
}

namespace {

// Raises the GUI's stop when the reader's recovery first waits.
class StopOnSleepClock final : public rafton::Clock {
public:
    // The object installs itself as the clock for the whole program, so it has to live until the
    // read is over.
    explicit StopOnSleepClock(std::function<void()> stop) : stop_(std::move(stop)) { rafton::setClock(this); }
    ~StopOnSleepClock() override { rafton::setClock(nullptr); }
    void sleepMs(unsigned) override
    {
        if (stop_) {
            // The callback is moved out and the member cleared before the call, so the stop is
            // raised once only. If the stop itself sleeps, the nested call finds nothing to run
            // and returns.
            auto stop = std::move(stop_);
            stop_ = nullptr;
            stop();
        }
    }
    uint32_t tickMs() override { return 0; }
    std::time_t wallSeconds() override { return 0; }

private:
    std::function<void()> stop_;
};

} // namespace

TEST_F(TimeAveragedReader, StopDuringRecoveryWinsAndNoRunBlockFollows)
{
    usbsim::failOnCall(usbsim::Op::ReadData, 1);
    run();
    // Created after run(), so the first sleep it sees is the recovery's, between the stop block
    // and the restart.
    StopOnSleepClock stopClock([this] { stopLikeTheGui(); });
    EXPECT_EQ(read(), rafton::TimeAveragedResult::STOPPED);
    const auto blocks = blocksWritten();
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(blocks.empty());
    for (const auto& b : blocks)
        EXPECT_FALSE(b.first) << "no block with the run flag after the stop";
    EXPECT_FALSE(usbsim::currentBlock().run);
}

TEST_F(TimeAveragedReader, ShortReadsYieldOnlyTheWordsReceived)
{
    c->iv_samples = 8;
    run();
    ASSERT_EQ(read(), 1);
    const std::vector<double> reference(c->dataBuf, c->dataBuf + 80);
    SetUp();
    c->iv_samples = 8;
    // 301 bytes hold 150 whole words. Taking the requested length instead of the received one
    // would mix words left in the buffer into the sweep.
    usbsim::injectShortRead(1, 301); // an odd count: the last byte is dropped
    usbsim::injectShortRead(2, 64);
    run();
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(std::vector<double>(c->dataBuf, c->dataBuf + 80), reference);

    SetUp();
    usbsim::injectShortRead(1, 0);
    run();
    ASSERT_EQ(read(), 1);
    EXPECT_NE(newLog().find("Failed to read fifo data from Fpga\n"), std::string::npos)
        << "0 bytes is a failed read";
}

TEST_F(TimeAveragedReader, PointWithOnlyInvalidSamplesTakesItsNeighbour)
{
    c->iv_samples = 2;
    usbsim::SweepInjection j;
    // point 3's two current words: data words 3*4 + 2 and + 3
    j.codes = {{14, 0x7FFE}, {15, 0x4000}};
    usbsim::injectSweep(0, j);
    run();
    ASSERT_EQ(read(), 1);
    // The neighbour is the previous point, and its mean is copied exactly, although point 3 was
    // measured at another code.
    EXPECT_EQ(i[3], i[2]);
    EXPECT_EQ(countOf(newLog(), "Sweep point without a valid sample took its neighbour's value\n"), 1u);
    EXPECT_EQ(tagOfLine(newLog(), "Sweep point without a valid sample"), "[MESSAGE:") << "a result, no failure";
}

TEST_F(TimeAveragedReader, InterleavedBenchLayoutWithParity)
{
    usbsim::setStreamLayout(usbsim::StreamLayout::Interleaved);
    c->iv_steps2 = 2;
    c->iv_samples2 = 8;
    usbsim::SweepInjection j;
    j.parityErrors = true;
    usbsim::injectSweep(0, j);
    run();
    // Parity errors are logged but do not fail the sweep: the read returns 1 and the values stay
    // within the tolerance.
    ASSERT_EQ(c->readFpgaFifoData2(v, i, true, len, timeOfScan), 1);
    ASSERT_EQ(len, 40u);
    for (unsigned k = 0; k < 40; ++k) {
        EXPECT_NEAR(v[k], expectedVoltageCode(400 + 80 * k), 2.0);
        EXPECT_NEAR(i[k], expectedCurrentCode(400 + 80 * k), 3.0);
    }
    EXPECT_NE(newLog().find("Sample parity error:"), std::string::npos);
    EXPECT_NE(newLog().find(", scan:000, sample:000\n"), std::string::npos);

    SetUp();
    usbsim::setStreamLayout(usbsim::StreamLayout::Interleaved);
    usbsim::SweepInjection shortSweep;
    // 100 words fewer leave 2460 of 2560. The read still returns 1 because the sweep is read again
    // after the recovery.
    shortSweep.dataDelta = -100;
    usbsim::injectSweep(0, shortSweep);
    run();
    ASSERT_EQ(c->readFpgaFifoData2(v, i, true, len, timeOfScan), 1);
    EXPECT_NE(newLog().find("Unexpected termination of measured data block (rxd 2460 of 2560 expected) in scan 0"),
              std::string::npos);
    EXPECT_NE(newLog().find("error #0 happened in scan #0 with code -4\n"), std::string::npos);
}
