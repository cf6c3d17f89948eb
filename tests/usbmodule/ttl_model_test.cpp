// The simulated unit's TTL input: lock search, limits, period count per
// firmware clock, faults, and the run flag switching the sweep.
#include "usbmodule_control.h"
#include "usbmodule_fpga_control.h"
#include "usbmodule_ttl_control.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Drives the simulated unit with 64-byte blocks and checks what it reports about its TTL input. A
// test sets the input up through usbsim, sends a block whose flags choose synchronised mode, run
// and reset, then decodes the answer into a Status. The simulator's state outlives a single test,
// so the fixture resets it before opening a handle. The order of calls matters, because a
// read-back in synchronised mode also advances the lock search.
struct Status {
    bool locked, high, low;
    uint32_t period;
};

class TtlModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        usbsim::reset();
        char names[128] = {};
        ASSERT_TRUE(QuickUsbFindModules(names, sizeof names));
        ASSERT_TRUE(QuickUsbOpen(&handle, names));
    }

    // A block with only the flags these tests need; byte 3 bit 1 sync mode,
    // bit 4 run, bit 7 read-back request; byte 48 bit 0 reset.
    bool send(bool sync, bool run, bool reset = false, bool readBack = false)
    {
        std::array<unsigned char, 64> p{};
        p[3] = static_cast<unsigned char>((sync ? 0x02 : 0) | (run ? 0x10 : 0) | (readBack ? 0x80 : 0));
        p[48] = reset ? 1 : 0;
        return QuickUsbWriteData(handle, p.data(), 64) != 0;
    }

    // Sends the block with the read-back request, fetches the answer, then sends the block again
    // with the request cleared. Both blocks carry the mode flags, so they must match the state
    // under test: run left at false would end a running sweep. EXPECT is used because gtest's
    // ASSERT macros need a function returning void.
    Status readBack(bool sync, bool run = false)
    {
        EXPECT_TRUE(send(sync, run, false, true));
        std::array<unsigned char, 64> in{};
        unsigned long length = 64;
        EXPECT_TRUE(QuickUsbReadData(handle, in.data(), &length));
        EXPECT_TRUE(send(sync, run));
        Status s;
        s.locked = in[52] & 8;
        s.high = in[52] & 2;
        s.low = in[52] & 4;
        // The period comes lowest byte first: 96000 is 0x17700, so bytes 54 to 57 read 00 77 01
        // 00.
        s.period = static_cast<uint32_t>(in[54] | in[55] << 8 | in[56] << 16 | in[57] << 24);
        return s;
    }

    UsbModuleHandle handle = 0;
};

TEST_F(TtlModelTest, LocksAfterTheConfiguredReadBacksOnceInSynchronisedMode)
{
    Status s = readBack(false);
    EXPECT_FALSE(s.locked);
    EXPECT_EQ(s.period, 96000u);  // 2 kHz at the 192 MHz counter of 0xACDC
    ASSERT_TRUE(send(true, false));
    // By default two read-backs report no lock and the third reports it; the fourth shows that the
    // lock holds.
    EXPECT_FALSE(readBack(true).locked);
    EXPECT_FALSE(readBack(true).locked);
    EXPECT_TRUE(readBack(true).locked);
    EXPECT_TRUE(readBack(true).locked);

    usbsim::setTtlLockReads(0);
    ASSERT_TRUE(send(true, false, true));  // a reset searches again
    EXPECT_TRUE(readBack(true).locked);
    ASSERT_TRUE(send(false, false));
    EXPECT_FALSE(readBack(false).locked);  // free-running: no lock held
}

TEST_F(TtlModelTest, LimitsAbsenceAndFirmwareClock)
{
    usbsim::setTtlLockReads(0);
    usbsim::setTtlFrequency(5);
    ASSERT_TRUE(send(true, false));
    Status s = readBack(true);
    EXPECT_FALSE(s.locked);
    EXPECT_TRUE(s.low);
    EXPECT_FALSE(s.high);
    usbsim::setTtlFrequency(200000);
    ASSERT_TRUE(send(true, false, true));
    s = readBack(true);
    EXPECT_FALSE(s.locked);
    EXPECT_TRUE(s.high);
    usbsim::setTtlLimits(10, 500000);
    ASSERT_TRUE(send(true, false, true));
    EXPECT_TRUE(readBack(true).locked);
    usbsim::setTtlPresent(false);
    s = readBack(true);
    EXPECT_FALSE(s.locked || s.high || s.low);
    EXPECT_EQ(s.period, 0u);

    usbsim::setTtlPresent(true);
    usbsim::setTtlFrequency(1000);
    usbsim::setFirmwareId(0xACE0);
    // The count is the counter clock divided by the frequency: 384 MHz / 1000 Hz here, 192 MHz /
    // 1000 Hz for the next identifier.
    EXPECT_EQ(readBack(true).period, 384000u);
    usbsim::setFirmwareId(0xACF1);
    EXPECT_EQ(readBack(true).period, 192000u);
}

TEST_F(TtlModelTest, LockFaults)
{
    usbsim::setTtlLockReads(0);
    // With zero lock reads the first read-back would lock, so the five failures come from the
    // fault.
    usbsim::setTtlFault(usbsim::TtlFault::NeverLock);
    ASSERT_TRUE(send(true, false, true));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(readBack(true).locked);
    usbsim::setTtlFault(usbsim::TtlFault::ZeroPeriod);
    ASSERT_TRUE(send(true, false, true));
    Status s = readBack(true);
    EXPECT_TRUE(s.locked);
    EXPECT_EQ(s.period, 0u);
    usbsim::setTtlFault(usbsim::TtlFault::None);
    ASSERT_TRUE(send(true, false, true));
    EXPECT_TRUE(readBack(true).locked);
    usbsim::loseTtlLock();
    EXPECT_FALSE(readBack(true).locked);
    EXPECT_FALSE(usbsim::ttlStatus().locked);
}

TEST_F(TtlModelTest, ForcedStatusOverridesTheModelUntilReleased)
{
    usbsim::forceTtlStatus({true, false, true, 1234});
    Status s = readBack(false);
    EXPECT_TRUE(s.locked && s.low && !s.high);
    EXPECT_EQ(s.period, 1234u);
    // The forced lock counts for the sweep too: it starts at once, without the read-backs the
    // default search needs.
    ASSERT_TRUE(send(true, true));
    EXPECT_TRUE(usbsim::sweeping());
    usbsim::releaseTtlStatus();
    s = readBack(true, true);
    EXPECT_FALSE(s.low);
    EXPECT_EQ(s.period, 96000u);
}

TEST_F(TtlModelTest, RunFlagStartsAndEndsTheSweep)
{
    ASSERT_TRUE(send(false, true));
    EXPECT_TRUE(usbsim::sweeping());
    ASSERT_TRUE(send(false, true));
    EXPECT_EQ(usbsim::sweepStarts(), 1u);
    ASSERT_TRUE(send(false, false));
    EXPECT_FALSE(usbsim::sweeping());

    // Synchronised: the sweep waits for the lock.
    usbsim::setTtlLockReads(1);
    ASSERT_TRUE(send(true, true));
    EXPECT_FALSE(usbsim::sweeping());
    // With one lock read configured, the first read-back still finds no lock; the second finds it,
    // and the waiting sweep starts.
    readBack(true, true);
    EXPECT_FALSE(usbsim::sweeping());
    readBack(true, true);
    EXPECT_TRUE(usbsim::sweeping());
    EXPECT_EQ(usbsim::sweepStarts(), 2u);
    usbsim::loseTtlLock();
    EXPECT_FALSE(usbsim::sweeping());
}

} // namespace
