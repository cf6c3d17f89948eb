// The system descriptions as golden text (TZ is UTC in the test sandbox),
// the module identity in the log and the RS-232 pass-through.
#include "FakeClock.h"
#include "LogWatch.h"
#include "RaftonCntrl.h"
#include "usbmodule_unit_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

namespace {

// The library version is known without a connection; the other fields show a dash until a unit is
// connected.
const std::string SHORT_DISCONNECTED =
    "-------------------- Rafton API --------------------\n"
    "API Version: 2.5.0\n"
    "--------------------- QUICK USB ---------------------\n"
    "DLL Version: 2.15.2\n"
    "Driver Version: -\n"
    "Device Name: -\n"
    "Make: -\n"
    "Model: -\n"
    "Serial: -\n"
    "HW Revision: -\n"
    "Connection Speed: -\n"
    "----------------- Rafton  HARDWARE -----------------\n"
    "System SN: -\n";

// The long description is the short one with these lines added, so the disconnected text is tested
// as the sum of both.
const std::string LONG_DISCONNECTED_TAIL =
    "Manufacturing date: -\n"
    "Calibration date: -\n"
    "CH1: -\n"
    "CH2: -\n"
    "CH3: -\n"
    "Current ranges: -\n"
    "Current measuring resistors: -\n"
    "Filter inline resistor: -\n"
    "Firmware Version: -\n";

// The part before the manufacturing date is also the expected short description. The channel
// limits are padded to one width, so a changed number format shows up here as well.
const std::string LONG_CONNECTED =
    "-------------------- Rafton API --------------------\n"
    "API Version: 2.5.0\n"
    "--------------------- QUICK USB ---------------------\n"
    "DLL Version: 2.15.2\n"
    "Driver Version: 2.15.0\n"
    "Device Name: QUSB-0\n"
    "Make: Kestrane Instruments\n"
    "Model: QUSB2 Interface Module\n"
    "Serial: 0001234\n"
    "HW Revision: CY7C68013 Rev E\n"
    "Connection Speed: USB 1.0\n"
    "----------------- Rafton  HARDWARE -----------------\n"
    "System SN: KV3-0412\n"
    "Manufacturing date: Thu Mar 14 00:00:00 2024\n"
    "Calibration date: Mon Jun  2 00:00:00 2025\n"
    "CH1: -100.0 [V] to +400.0 [V]\n"
    "CH2:  -60.0 [V] to  +60.0 [V]\n"
    "CH3:  -80.0 [V] to   +0.0 [V]\n"
    "Current ranges: [6E-06 6E-05 0.00024 0.0024] [A]\n"
    "Current measuring resistors: [470 22000] [ohm]\n"
    "Filter inline resistor: 180000 [ohm]\n"
    "Firmware Version: ACDC\n";

class DescriptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        usbsim::reset();
        usbsim::setInstantPacing(true);
        // The tests here need no particular image, just one that is not empty so that the load
        // succeeds. The temporary stream is closed at the end of the statement, before any
        // connect.
        std::ofstream("KV347.rbf", std::ios::binary) << "test image of the first variant";
        c = std::make_unique<RaftonCntrl>();
    }
    void TearDown() override
    {
        if (c->connected)
            c->disconnect();
    }
    std::string shortText(int capacity = 1000)
    {
        // Filled with a nonzero byte, so the terminator that strlen finds must have been written
        // by the call.
        std::vector<char> buf(static_cast<std::size_t>(capacity), '\x7f');
        // Goes in as the size of the buffer and comes back as the length of the text without its
        // terminator.
        int len = capacity;
        EXPECT_EQ(c->getSystemShortDescription(buf.data(), len), 1);
        EXPECT_EQ(static_cast<std::size_t>(len), std::strlen(buf.data()));
        return buf.data();
    }
    std::string longText(int capacity = 1000)
    {
        std::vector<char> buf(static_cast<std::size_t>(capacity), '\x7f');
        int len = capacity;
        EXPECT_EQ(c->getSystemDescription(buf.data(), len), 1);
        EXPECT_EQ(static_cast<std::size_t>(len), std::strlen(buf.data()));
        return buf.data();
    }

    FakeClock clock;
    std::unique_ptr<RaftonCntrl> c;
};

TEST_F(DescriptionsTest, DisconnectedTexts)
{
    EXPECT_EQ(shortText(), SHORT_DISCONNECTED);
    EXPECT_EQ(longText(), SHORT_DISCONNECTED + LONG_DISCONNECTED_TAIL);
}

TEST_F(DescriptionsTest, ConnectedTexts)
{
    ASSERT_EQ(c->connectTo(false), 1);
    EXPECT_EQ(longText(), LONG_CONNECTED);
    EXPECT_EQ(shortText(), LONG_CONNECTED.substr(0, LONG_CONNECTED.find("Manufacturing")));

    // After a disconnect the library version reads 0.0.0 and the rest dashes.
    ASSERT_EQ(c->disconnect(), 1);
    std::string expected = SHORT_DISCONNECTED;
    expected.replace(expected.find("2.15.2"), 6, "0.0.0");
    EXPECT_EQ(shortText(), expected);
}

TEST_F(DescriptionsTest, ChannelWithoutRangeAndHighSpeed)
{
    usbsim::ModuleIdentity identity;
    identity.highSpeed = true;
    usbsim::setModules({identity});
    ASSERT_EQ(c->connectTo(false), 1);
    // Set after the connect, which fills the ranges. With both limits at 0 the channel is shown as
    // a dash and not as a range.
    c->vRange[2][0] = c->vRange[2][1] = 0.0;
    const std::string text = longText();
    EXPECT_NE(text.find("Connection Speed: USB 2.0\n"), std::string::npos);
    EXPECT_NE(text.find("\nCH3: -\n"), std::string::npos);
}

TEST_F(DescriptionsTest, SmallBuffersAreRefusedUntouched)
{
    std::vector<char> buf(1000, '#');
    // One below the floor of 800, which applies although the text itself is shorter. The refusal
    // stores the size to ask for in len and leaves the buffer alone.
    int len = 799;
    EXPECT_EQ(c->getSystemShortDescription(buf.data(), len), 0);
    EXPECT_EQ(len, 800);
    EXPECT_EQ(buf[0], '#');
    len = 800;
    EXPECT_EQ(c->getSystemShortDescription(buf.data(), len), 1);
    EXPECT_EQ(static_cast<std::size_t>(len), SHORT_DISCONNECTED.size());
    // The long description has the same floor: far too small a buffer is told 800, even if the
    // text may need more.
    len = 12;
    EXPECT_EQ(c->getSystemDescription(buf.data(), len), 0);
    EXPECT_EQ(len, 800);
    len = 1000;
    EXPECT_EQ(c->getSystemDescription(nullptr, len), 0);
}

TEST_F(DescriptionsTest, LongModuleStringsNeverRunPastTheBuffer)
{
    usbsim::ModuleIdentity identity;
    identity.make = std::string(127, 'M');
    identity.model = std::string(127, 'D');
    identity.serial = std::string(127, 'S');
    usbsim::setModules({identity});
    ASSERT_EQ(c->connectTo(false), 1);

    std::vector<char> buf(1200, '#');
    // Above the floor of 800 but too small for three strings of 127 characters, so here the
    // refusal comes from the real length.
    int len = 900;
    EXPECT_EQ(c->getSystemDescription(buf.data(), len), 0);
    // Copied because the next call overwrites len with the length of the text.
    const int needed = len;
    EXPECT_GT(needed, 900);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), '#'), 1200);

    len = needed;
    EXPECT_EQ(c->getSystemDescription(buf.data(), len), 1);
    // The size asked for includes the terminator and the length returned does not, hence the
    // difference of one. The '#' right after it proves that nothing was written beyond the stated
    // size.
    EXPECT_EQ(len, needed - 1);
    EXPECT_EQ(buf[static_cast<std::size_t>(needed - 1)], '\0');
    EXPECT_EQ(buf[static_cast<std::size_t>(needed)], '#');
    EXPECT_NE(std::string(buf.data()).find("Make: " + std::string(127, 'M') + "\n"), std::string::npos);
}

TEST_F(DescriptionsTest, PrintLogsTheModuleIdentity)
{
    ASSERT_EQ(c->connectTo(false), 1);
    LogWatch log;
    c->print();
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "qDevName:     QUSB-0",
                                  "qusbMake:     Kestrane Instruments",
                                  "qusbModel:     QUSB2 Interface Module",
                                  "qusbSerial:     0001234",
                                  "qusbHWRev:     CY7C68013 Rev E",
                                  "qusbDriverVer:     v2.15.0",
                                  "qusbDllVer:     v2.15.2",
                                  "qusbHSpeed:     false",
                              }));
    // messages() gives the bare lines; the prefix is found only in the full text.
    EXPECT_NE(log.text().find("[MESSAGE:"), std::string::npos);
}

TEST_F(DescriptionsTest, SerialPortPassThrough)
{
    char data[] = "VCU?";
    unsigned short count = 0;
    EXPECT_EQ(c->writeRS232(0, data, 4), 0);  // no module open
    EXPECT_EQ(c->getNumRS232(0, &count), 0);

    ASSERT_EQ(c->connectTo(false), 1);
    EXPECT_NE(c->setRS232BaudRate(19200), 0);
    EXPECT_EQ(usbsim::rs232BaudRate(), 19200u);
    EXPECT_NE(c->writeRS232(1, data, 4), 0);
    EXPECT_NE(c->getNumRS232(1, &count), 0);
    // In the simulator, what is written to a port can be read back from the same port, and the
    // other port stays empty.
    EXPECT_EQ(count, 4);
    EXPECT_NE(c->getNumRS232(0, &count), 0);
    EXPECT_EQ(count, 0);

    char in[8] = {};
    // Goes in as the number of bytes wanted and comes back as the number read. Three of the four
    // are taken, so "?" stays pending.
    unsigned short len = 3;
    EXPECT_NE(c->readRS232(1, in, &len), 0);
    EXPECT_EQ(len, 3);
    EXPECT_STREQ(in, "VCU");
    EXPECT_EQ(usbsim::rs232Pending(1), "?");
    EXPECT_NE(c->flushRS232(1), 0);
    EXPECT_EQ(usbsim::rs232Pending(1), "");
    EXPECT_EQ(c->writeRS232(5, data, 4), 0);  // the module has two ports
}

} // namespace
