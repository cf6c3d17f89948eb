// A long scan session against the simulated unit: 2,000 reads of a running
// scan, as the acquisition thread makes them one after the other. Nothing
// the controller or the simulated unit keeps may grow with the number of
// reads: the resident memory after the last read stays within 2 MB of where
// it was after the first 100. A memory test, not a timing one.
#include "FakeClock.h"
#include "RaftonCntrl.h"
#include "usbmodule_control.h"
#include "standin_bitstreams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Freed blocks go back to use at once instead of into quarantine, so the
// resident size shows what the program holds rather than what it freed.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0"; }
#endif

namespace {

long residentBytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

TEST(ScanSessionMemory, TwoThousandReadsKeepTheResidentSizeFlat)
{
    writeStandInBitstreams();
    FakeClock clock;
    usbsim::reset();
    usbsim::setInstantPacing(true);
    RaftonCntrl c;
    ASSERT_EQ(c.connectTo(false), 1);
    double start[3] = {0, -10, -20}, end[3] = {200, -10, -20}, step = 2;
    int lead = 0;
    ASSERT_EQ(c.setScanVoltages(start, end, lead, step), 1);
    ASSERT_EQ(c.startScan(), 1);

    long afterFirst = 0;
    for (int read = 1; read <= 2000; ++read) {
        double* data = nullptr;
        unsigned x = 0, y = 0, acqStart = 0, time = 0;
        double timeRes = 0;
        ASSERT_EQ(c.getDataFromOneScan(data, x, y, timeRes, acqStart, time, true), 1) << "read " << read;
        if (read == 100)
            afterFirst = residentBytes();
    }
    const long afterAll = residentBytes();
    ASSERT_GT(afterFirst, 0) << "no resident size from /proc/self/statm";
    EXPECT_LE(afterAll - afterFirst, 2l << 20) << "grew from " << afterFirst << " to " << afterAll << " bytes";
    c.stopScan();
    c.disconnect();
}

// What the program does around its reads when the user changes settings:
// stop, set the sweep, the range, the averaging and the scan type, start,
// read, for 1,000 rounds. Some 13,000 block writes and read-backs keep no
// trace in the simulated unit unless a test asks for its journal (which
// would hold about 3 MB of them by the end).
TEST(ScanSessionMemory, AThousandSettingRoundsKeepTheResidentSizeFlat)
{
    writeStandInBitstreams();
    FakeClock clock;
    usbsim::reset();
    usbsim::setInstantPacing(true);
    RaftonCntrl c;
    ASSERT_EQ(c.connectTo(false), 1);

    long afterFirst = 0;
    for (int round = 1; round <= 1000; ++round) {
        ASSERT_EQ(c.stopScan(), 1);
        double start[3] = {0, -10, -20}, end[3] = {100.0 + round % 7, -10, -20}, step = 2;
        int lead = 0;
        ASSERT_EQ(c.setScanVoltages(start, end, lead, step), 1);
        ASSERT_EQ(c.setMeasuringRange(round % 4), 1);
        ASSERT_EQ(c.setAverageHW(8 + round % 8, 0), 1);
        const bool synchronised = round % 2 == 0;
        ASSERT_EQ(c.setScanType(false, synchronised, true), 1);
        if (synchronised) {
            double timeRes = 4;
            unsigned acqStart = 0, acqEnd = 200, delay = 0;
            ASSERT_EQ(c.setSyncScanParameters(timeRes, acqStart, acqEnd, delay, false), 1);
        }
        ASSERT_EQ(c.startScan(), 1);
        double* data = nullptr;
        unsigned x = 0, y = 0, acqStart = 0, time = 0;
        double timeRes = 0;
        ASSERT_EQ(c.getDataFromOneScan(data, x, y, timeRes, acqStart, time, true), 1) << "round " << round;
        if (round == 100)
            afterFirst = residentBytes();
    }
    const long afterAll = residentBytes();
    ASSERT_GT(afterFirst, 0);
    EXPECT_LE(afterAll - afterFirst, 2l << 20) << "grew from " << afterFirst << " to " << afterAll << " bytes";
    c.stopScan();
    c.disconnect();
}

} // namespace
