/*
 * Checks what a RaftonCntrl holds right after construction, before a connect, and what building
 * one costs in library calls. The fixture resets the simulation and turns on its journal, from
 * which the last test reads that the version query was the only call. None of the tests opens a
 * module.
 */
#include "RaftonCntrl.h"
#include "usbmodule_control.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ControllerObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        usbsim::reset();
        usbsim::recordJournal(true);
    }
};

TEST_F(ControllerObjectTest, FreshObjectHoldsItsConstructorValues)
{
    auto c = std::make_unique<RaftonCntrl>();
    EXPECT_FALSE(c->connected);
    EXPECT_FALSE(c->i2cMemValid);
    EXPECT_EQ(c->qHandle, 0u);
    for (const char* text : {c->qDevName, c->qusbMake, c->qusbModel, c->qusbSerial, c->qusbHWRev, c->devName})
        EXPECT_STREQ(text, "-");
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(c->vRange[ch][0], -65536.0);
        EXPECT_EQ(c->vRange[ch][1], 65536.0);
    }
    EXPECT_EQ(c->avgSweeps, 1u);
    EXPECT_TRUE(c->settlingAuto);
    EXPECT_FALSE(c->vFromAdc);
    EXPECT_EQ(c->fifoSize, 0x10000u);
    EXPECT_EQ(c->fifoReadBytes, 0x20000u);
    // A position equal to the size means no words are buffered yet. The byte count is twice the
    // word count: 0x10000 words are 0x20000 bytes.
    EXPECT_EQ(c->fifoPos, 0x10000u);
    EXPECT_EQ(c->scanSweepFreq, -1.0);
    EXPECT_EQ(c->scanTimeDuration, -1.0);
    EXPECT_EQ(c->scanSyncFreq, -1.0);
    EXPECT_EQ(c->dataBuf, nullptr);
    EXPECT_EQ(c->vTable, nullptr);
    EXPECT_EQ(c->qusbDriverVer[0], 0u);
    EXPECT_FALSE(c->run_en.load());
    EXPECT_GT(c->scanStartTime.load(), 0);
    // The library version is fetched, and is not a cleared triple.
    EXPECT_NE(c->qusbDllVer[0] | c->qusbDllVer[1] | c->qusbDllVer[2], 0);
    // Later members read these before any connect: the block has its defaults.
    EXPECT_EQ(c->relays, 0x20);
    EXPECT_EQ(c->iv_steps, 8u);
    EXPECT_EQ(c->fpgaFirmwareID, 0u);
}

TEST_F(ControllerObjectTest, StaticDataAndCalibrationProgress)
{
    EXPECT_STREQ(RaftonCntrl::API_VERSION, "2.5.0");
    EXPECT_EQ(RaftonCntrl::I2C_MAGIC_STRING, 0xB070AAA0u);
    RaftonCntrl c;
    EXPECT_EQ(c.getCalibrationProgress(), 0);
}

TEST_F(ControllerObjectTest, ConstructorTouchesNoModuleBeyondTheLibraryVersion)
{
    // Cleared right before construction, so the journal holds the constructor's calls alone.
    usbsim::clearJournal();
    RaftonCntrl c;
    const auto calls = usbsim::journal();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, usbsim::Op::GetDllVersion);
}

} // namespace
