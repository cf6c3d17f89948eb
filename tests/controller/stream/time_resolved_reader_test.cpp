// readFpgaFifoDataTRM against the simulated unit: bins of one and of four
// passes, grouping, the pulse of the plasma in the frame where it belongs,
// the period check, every result code and the recovery with a new lock.
#include "block/ConfigEcho.h"
#include "ReaderFixture.h"
#include "stream/ReadResults.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <regex>
#include <thread>

namespace {

class TimeResolvedReader : public ReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        c->iv_steps = 4;
        c->v_a_start = 1400; // 35 V, between the two peaks
        c->v_a_inc = 400;    // 10 V a step
        synchronised();
    }
    int read() { return c->readFpgaFifoDataTRM(data, x, y, timeOfScan); }
    double current(unsigned row, unsigned point) const { return data[row * 2 * y + y + point]; }
    double voltage(unsigned row, unsigned point) const { return data[row * 2 * y + point]; }

    double* data = nullptr;
    unsigned x = 0, y = 0, timeOfScan = 0;
};

} // namespace

TEST_F(TimeResolvedReader, OnePassBinsFollowThePulseAndTheDelay)
{
    for (unsigned delay : {0u, 200u}) {
        SetUp();
        c->sync_delay = delay;
        run();
        ASSERT_EQ(read(), 1) << delay;
        ASSERT_EQ(x, 996u);
        ASSERT_EQ(y, 4u);
        EXPECT_EQ(c->sync_frq8, 192000u);
        for (unsigned t = 0; t < x; ++t)
            for (unsigned j = 0; j < y; ++j) {
                const unsigned code = 1400 + 400 * j;
                const double after = std::fmod(t + delay, 1000.0);
                ASSERT_NEAR(current(t, j), expectedCurrentCode(code, after), 10.0) << "row " << t << " point " << j;
                ASSERT_NEAR(voltage(t, j), expectedVoltageCode(code), 5.0);
            }
        // The pulse lifts the ions past the 35 V point, so its current reads
        // further below zero: the frames inside the pulse stand out.
        const unsigned inside = delay == 0 ? 100 : 50, outside = delay == 0 ? 500 : 150;
        EXPECT_GT(current(outside, 0) - current(inside, 0), 1000.0) << delay;
    }
}

TEST_F(TimeResolvedReader, FourPassesGiveQuarterMicrosecondFrames)
{
    c->iv_steps = 2;
    c->sync_smpl_mult = 6;
    run();
    ASSERT_EQ(read(), 1);
    ASSERT_EQ(x, 996u * 4);
    // The pulse ends 300 us after the edge: frame 1200 at 0.25 us a frame.
    EXPECT_NEAR(current(1190, 0), expectedCurrentCode(1400, 10.0), 10.0);
    EXPECT_NEAR(current(1210, 0), expectedCurrentCode(1400, 900.0), 10.0);
    EXPECT_GT(current(1201, 0) - current(1199, 0), 1000.0) << "the negative current rises as the pulse ends";
}

TEST_F(TimeResolvedReader, GroupsWithARemainderRowAndSweepAverage)
{
    c->trmAvg = true;
    c->trmAvgGroup = 4;
    c->sync_f_smpl_d = 2; // R' = 994: 248 groups of 4 and one of 2
    c->avgSweeps = 2;
    run();
    ASSERT_EQ(read(), 1);
    ASSERT_EQ(x, 249u);
    // Row t groups the slots 2 + 4t .. 5 + 4t us after the edge. Rows 70 to
    // 76 lie on the pulse's trailing edge (300 us), where a group's mean
    // depends on the edge's shape rather than on one instant: left out.
    for (unsigned t = 0; t + 1 < x; t += 7) {
        if (t < 70 || t > 76) {
            EXPECT_NEAR(current(t, 3), expectedCurrentCode(1400 + 1200, 3.5 + 4 * t), 4.0) << t;
        }
    }
    EXPECT_NEAR(current(248, 3), expectedCurrentCode(1400 + 1200, 994), 4.0) << "the last row is divided by 2";
    // Two halves of a 1 ms period per point, and a whole period of
    // settling for the first step (1000 us) and for each next one (200 us),
    // both longer than the 5 us the period leaves unacquired.
    const unsigned sweepUs = static_cast<unsigned>(48.0 * 1000 / 24 * 4 + 1) + 1000 + 3 * 1000;
    EXPECT_EQ(timeOfScan, 2 * sweepUs) << "the sum of the sweeps' time counts";
}

TEST_F(TimeResolvedReader, InvalidCodeInTheFirstSweepTakesThePreviousBin)
{
    usbsim::SweepInjection j;
    j.codes = {{5, 0x7FFE}}; // point 0, voltage half, row 5
    usbsim::injectSweep(0, j);
    run();
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(voltage(5, 0), voltage(4, 0));
}

// A sweep half of nothing but invalid-sample codes has no value to repair
// it from: the read goes on, and the log reports the fault as one.
TEST_F(TimeResolvedReader, HalfOfOnlyInvalidCodesIsLoggedAsAFailure)
{
    c->sync_smpl_num = 10; // R' = 10 words a half
    usbsim::SweepInjection j;
    for (uint64_t w = 0; w < 10; ++w) // point 0, voltage half
        j.codes.emplace_back(w, w % 2 ? 0x7FFE : 0x4000);
    usbsim::injectSweep(0, j);
    run();
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(tagOfLine(newLog(), "Every sample of a sweep half was an invalid-sample code\n"), "[ERROR:  ")
        << newLog();
}

// A stop while a sweep is read ends the read with -7, after the line that
// every failed sweep gets.
TEST_F(TimeResolvedReader, StopDuringASweepIsLoggedAsTheSweepsError)
{
    c->avgSweeps = 1000000; // far more than the read could take before the stop
    run();
    auto reader = std::async(std::launch::async, [this] { return read(); });
    while (c->scanSamplesAcquired.load() == 0 && reader.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        std::this_thread::yield();
    stopLikeTheGui();
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(reader.get(), rafton::TimeResolvedResult::STOPPED);
    const std::string log = newLog();
    EXPECT_TRUE(std::regex_search(log, std::regex("error #0 happened in iteration #[0-9]+ with code -7\n"))) << log;
    EXPECT_EQ(blocksWritten(), (std::vector<std::pair<bool, bool>>{{false, true}}))
        << "the stop's own block, no recovery";
}

TEST_F(TimeResolvedReader, ChangedPeriodEndsTheReadAtOnce)
{
    c->avgSweeps = 3;
    usbsim::SweepInjection j;
    j.periodOverride = true;
    j.period = 190000;
    usbsim::injectSweep(1, j);
    run();
    EXPECT_EQ(read(), rafton::TimeResolvedResult::PERIOD_CHANGED);
    EXPECT_EQ(c->sync_frq8, 190000u);
    EXPECT_NE(newLog().find("Sync frequency changed during the averaging (old:192000 new:190000)\n"),
              std::string::npos);
    EXPECT_NE(newLog().find("error #0 happened in iteration #1 with code -8\n"), std::string::npos) << newLog();
    EXPECT_EQ(x, 0u);
    EXPECT_EQ(y, 0u);
    EXPECT_TRUE(blocksWritten().empty()) << "no recovery";
}

TEST_F(TimeResolvedReader, FirstPeriodFailuresAreNotRetried)
{
    usbsim::failOnCall(usbsim::Op::ReadData, 1);
    run();
    EXPECT_EQ(read(), rafton::TimeResolvedResult::READ_FAILED);
    EXPECT_NE(newLog().find("Failed to read fifo data from Fpga\n"), std::string::npos);

    SetUp();
    usbsim::injectUnitStop(0);
    run();
    EXPECT_EQ(read(), rafton::TimeResolvedResult::UNIT_STOPPED);
    EXPECT_NE(newLog().find("Either device lost USB connection or scan doesn't run anymore\n"), std::string::npos);
    EXPECT_TRUE(blocksWritten().empty());
}

TEST_F(TimeResolvedReader, UnitStoppingBeforeALaterPeriodCountIsRecovered)
{
    c->avgSweeps = 2;
    // One sweep: period, 2 * 4 * 996 data and two time words in packets of
    // at most 1024 payload words; the unit stops right after it.
    const uint64_t payload = 2 + 2 * 4 * 996 + 2;
    usbsim::injectUnitStop(payload + (payload + 1023) / 1024);
    run();
    ASSERT_EQ(read(), 1) << newLog();
    const std::string log = newLog();
    EXPECT_NE(log.find("Either device lost USB connection or scan doesn't run anymore\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Either device lost USB connection to PC"), std::string::npos) << log;
    EXPECT_NE(log.find("error #0 happened in iteration #1 with code -2\n"), std::string::npos) << log;
}

TEST_F(TimeResolvedReader, SweepFaultsAreRecoveredWithANewLock)
{
    const unsigned N = 2 * 4 * 996;
    struct Case {
        const char* name;
        usbsim::SweepInjection injection;
        int code;
        std::string line;
    };
    std::vector<Case> cases(4);
    cases[0] = {"lost lock", {}, -4, "Scan doesn't run anymore (probably it lost synchronization to TTL signal)\n"};
    cases[0].injection.runningClear = true;
    cases[0].injection.lockLossReadBacks = 3;
    cases[1] = {"short", {}, -5, ""};
    cases[1].injection.dataDelta = -long(N * 3 / 4);
    cases[2] = {"three quarters", {}, -6, "Received packet size of 5978 samples is too short (should be 7968)\n"};
    cases[2].injection.dataDelta = -long(N / 4);
    cases[3] = {"long", {}, -6, "Received packet size of 7972 samples is too short (should be 7968)\n"};
    cases[3].injection.dataDelta = 2;
    for (const Case& k : cases) {
        SetUp();
        usbsim::injectSweep(0, k.injection);
        run();
        ASSERT_EQ(read(), 1) << k.name << "\n" << newLog();
        const std::string log = newLog();
        if (!k.line.empty()) {
            EXPECT_NE(log.find(k.line), std::string::npos) << k.name << "\n" << log;
        }
        EXPECT_NE(log.find("error #0 happened in iteration #0 with code " + std::to_string(k.code) + "\n"),
                  std::string::npos)
            << k.name << "\n"
            << log;
        const auto blocks = blocksWritten();
        ASSERT_GE(blocks.size(), 2u);
        EXPECT_EQ(blocks.front(), std::make_pair(false, true)) << k.name;
        EXPECT_EQ(blocks.back(), std::make_pair(true, false)) << k.name;
        EXPECT_NEAR(current(500, 1), expectedCurrentCode(1800, 500), 10.0) << k.name;
    }
}

TEST_F(TimeResolvedReader, NoLockAfterFiveSecondsGivesUp)
{
    usbsim::SweepInjection j;
    j.runningClear = true;
    j.lockLossReadBacks = ~0u;
    j.codes.clear();
    usbsim::injectSweep(0, j);
    usbsim::forceTtlStatus(usbsim::TtlStatus{true, false, true, 192000}); // the FPGA reports the signal too slow
    run();
    EXPECT_EQ(read(), rafton::TimeResolvedResult::RECOVERY_NO_LOCK);
    const std::string log = newLog();
    EXPECT_NE(log.find("Rafton is not synchronized"), std::string::npos);
    EXPECT_NE(log.find(" (SYNC frequency is too low to synchronize CNVST to it)\n"), std::string::npos);
    EXPECT_EQ(log.find("too high"), std::string::npos);
    EXPECT_GE(clock->elapsedMs(), 4000u);
    EXPECT_LE(clock->elapsedMs(), 6000u);
    EXPECT_FALSE(usbsim::currentBlock().run);
}

TEST_F(TimeResolvedReader, WindowWithoutBinsIsAFailureNotAnEmptyResult)
{
    c->sync_f_smpl_d = 996; // R' = 0
    run();
    EXPECT_EQ(read(), rafton::TimeResolvedResult::BROKEN_SWEEP);
    EXPECT_NE(newLog().find("Period count 192000 gives no time bin within the result limit\n"), std::string::npos);
    EXPECT_EQ(x, 0u);
}

namespace {

class StopOnWallClock final : public rafton::Clock {
public:
    explicit StopOnWallClock(std::function<void()> stop) : stop_(std::move(stop)) { rafton::setClock(this); }
    ~StopOnWallClock() override { rafton::setClock(nullptr); }
    void sleepMs(unsigned) override { }
    uint32_t tickMs() override { return 0; }
    std::time_t wallSeconds() override
    {
        if (stop_) {
            auto stop = std::move(stop_);
            stop_ = nullptr;
            stop();
        }
        return 0;
    }

private:
    std::function<void()> stop_;
};

} // namespace

TEST_F(TimeResolvedReader, StopDuringAStreamErrorGivesMinusSevenAndNoRunBlock)
{
    usbsim::SweepInjection j;
    j.dataDelta = -10;
    usbsim::injectSweep(0, j);
    run();
    StopOnWallClock stopClock([this] { stopLikeTheGui(); });
    EXPECT_EQ(read(), rafton::TimeResolvedResult::STOPPED);
    for (const auto& b : blocksWritten())
        EXPECT_FALSE(b.first);
    EXPECT_FALSE(usbsim::currentBlock().run);
}

TEST_F(TimeResolvedReader, RecoveryWritesFail)
{
    usbsim::SweepInjection j;
    j.dataDelta = -10;
    usbsim::injectSweep(0, j);
    run();
    usbsim::failOnCall(usbsim::Op::WriteData, 1);
    EXPECT_EQ(read(), rafton::TimeResolvedResult::RECOVERY_STOP_FAILED);
    EXPECT_NE(newLog().find("Failed to stop running scan\n"), std::string::npos);

    SetUp();
    usbsim::injectSweep(0, j);
    run();
    usbsim::failOnCall(usbsim::Op::ReadData, 2); // the read-back of the lock wait
    EXPECT_EQ(read(), rafton::TimeResolvedResult::RECOVERY_RUN_FAILED);
    EXPECT_NE(newLog().find("Failed to read FPGA config parameters from Fpga\n"), std::string::npos);
}

TEST(ConfigEcho, ReadBackKeepsTheHostConfigurationAndLogsDifferences)
{
    usbsim::reset();
    RaftonCntrl c;
    c.setDefaultConfigParameters();
    c.sync_smpl_mult = 6;
    c.sync_delay = 0x312345;
    rafton::ConfigEcho echo;
    echo.capture(c);
    c.sync_smpl_mult = 0; // as a corrupted echo would leave it
    c.iv_steps = 9;
    c.sync_delay = 0x012345; // bits above the 20 read back do not count
    c.sync_frq8 = 1234;      // status: kept
    const std::size_t before = logText().size();
    EXPECT_EQ(echo.restore(c), 2);
    EXPECT_EQ(c.sync_smpl_mult, 6);
    EXPECT_EQ(c.iv_steps, 8);
    EXPECT_EQ(c.sync_frq8, 1234u);
    EXPECT_EQ(c.sync_delay, 0x312345u);
    EXPECT_NE(logText().substr(before).find("Unit echoed sync_smpl_mult = 0, host copy 6 kept\n"), std::string::npos);
    // The unit did not hold what it was sent: a failure of the unit.
    EXPECT_EQ(tagOfLine(logText().substr(before), "Unit echoed sync_smpl_mult"), "[ERROR:  ");
}
