// abortAll from another thread at random moments of a connect: before, during
// and after the FPGA load. Run under ThreadSanitizer by `scripts/test --tsan`:
// the abort flag is shared between the two threads. A connect either ends
// connected, or failed in its load and disconnected; nothing else.
#include "FakeClock.h"
#include "LogWatch.h"
#include "RaftonCntrl.h"
#include "usbmodule_fpga_control.h"
#include "usbmodule_unit_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <vector>

namespace {

TEST(ConnectAbortConcurrency, AbortDuringAConnectEndsOnlyTheLoad)
{
    // A bitstream of many chunks, so that aborts land inside the load too.
    const std::vector<char> image(64 * 400, '\x3C');
    for (const char* name : {"KV347.rbf", "KV358.rbf"})
        std::ofstream(name, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    FakeClock clock;
    std::mt19937 rng(77);
    int connected = 0, failedLoads = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        usbsim::reset();
        usbsim::setInstantPacing(true);
        RaftonCntrl c;
        LogWatch log;
        auto connect = std::async(std::launch::async, [&c] { return c.connectTo(false); });
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(rng() % 3000);
        while (std::chrono::steady_clock::now() < until)
            (void)c.abortFlag.load();
        EXPECT_EQ(c.abortAll(), 1);
        const int result = connect.get();
        if (result == 1) {
            ++connected;
            EXPECT_TRUE(c.connected);
            EXPECT_TRUE(usbsim::fpgaConfigured());
            c.disconnect();
        } else {
            ++failedLoads;
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(log.contains("Failed to program FPGA\n"));
            EXPECT_FALSE(c.connected);
            EXPECT_EQ(usbsim::handleOf("QUSB-0"), 0u);
        }
    }
    // Both outcomes occur over the rounds; which one a round gets is chance.
    RecordProperty("connected", connected);
    RecordProperty("failedLoads", failedLoads);
}

} // namespace
