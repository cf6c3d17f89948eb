// The simulated unit's I2C memory, bitstream loading and serial ports, driven
// through the module operations as a controller would.
#include "RecordBuilder.h"
#include "usbmodule_stream_control.h"
#include "usbmodule_unit_control.h"

#include <gtest/gtest.h>

#include <cstring>

using usbsim::Op;

namespace {

// Calls the module operations and compares their results with the simulator's own view of its
// memory, FPGA and serial ports. The I2C helpers share one address pointer inside the unit:
// write() sets it with the first two bytes it sends and read() carries on from there, so a test
// writes an address before it reads. usbsim::i2cMemory takes an explicit address instead. The
// simulator is reset before the module is opened for a test.
class UnitSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        usbsim::reset();
        ASSERT_TRUE(QuickUsbOpen(&h, "QUSB-0"));
    }
    // The first two bytes are the memory address, high byte first, and further ones are data:
    // {0x10, 0x00, 0x55} stores 0x55 at 0x1000. Two bytes alone just set the pointer.
    int write(std::vector<uint8_t> bytes, uint16_t device = 0x51)
    {
        return QuickUsbWriteI2C(h, device, bytes.data(), static_cast<uint16_t>(bytes.size()));
    }
    std::vector<uint8_t> read(uint16_t count)
    {
        // The count goes in as the space available and comes back as the number delivered; cutting
        // the vector to it lets a test see a short read.
        std::vector<uint8_t> bytes(count);
        uint16_t got = count;
        EXPECT_TRUE(QuickUsbReadI2C(h, 0x51, bytes.data(), &got));
        bytes.resize(got);
        return bytes;
    }
    UsbModuleHandle h = 0;
};

TEST_F(UnitSimTest, DefaultRecordIsAValidFirstVariantFormat12Record)
{
    // The figures are written out here rather than taken from the simulator's constants, so a
    // change to the default calibration shows up as a difference.
    RecordValues v;
    v.serial = "KV3-0412";
    v.created = 1710374400;
    v.calibrated = 1748822400;
    const double vRange[3][2] = {{-100.0, 400.0}, {-60.0, 60.0}, {-80.0, 0.0}};
    std::memcpy(v.vRange, vRange, sizeof vRange);
    const double iRange[4] = {6e-6, 6e-5, 2.4e-4, 2.4e-3};
    std::memcpy(v.iRange, iRange, sizeof iRange);
    v.rCurrent[0] = 470.0;
    v.rCurrent[1] = 22000.0;
    v.rFilter = 180000.0;
    const double dac[3][2] = {{838.7, 8.1093}, {2043.4, 33.71}, {118.9, -812.45}};
    std::memcpy(v.dac, dac, sizeof dac);
    v.adcV[0] = -1.82;
    v.adcV[1] = 0.0091734;
    const double adcI[4][2] = {{-2.1e-9, 1.8342e-10}, {-1.9e-8, 1.8297e-9}, {-7.7e-8, 7.3301e-9}, {-8.3e-7, 7.3188e-8}};
    std::memcpy(v.adcI, adcI, sizeof adcI);
    const double settling[3][2][2] = {{{1.5, 0.2228}, {1.2, 0.25}}, {{1.45, 0.21}, {1.1, 0.3}}, {{1.6, 0.19}, {1.3, 0.27}}};
    std::memcpy(v.settling, settling, sizeof settling);
    EXPECT_EQ(usbsim::defaultCalibrationRecord(), buildFormat12(v));
    EXPECT_EQ(usbsim::i2cMemory(0x2000, 368), buildFormat12(v));
}

// Both variants' records describe a sensor on a grounded electrode: grid 2
// reaches 60 V below ground and more, so the collector can sit 60 V below a
// DC bias of 0 V, and every channel's whole range lies inside its DAC's
// codes (12 bits on channels a and b, 16 on c), so the limits the window
// offers are voltages the unit can set.
TEST_F(UnitSimTest, BothVariantsSetEveryVoltageOfTheirRangesAndGridTwoGoesBelowGround)
{
    const struct {
        const char* name;
        const usbsim::UnitCalibration* cal;
        unsigned gridTwo;
    } variants[] = {{"first", &usbsim::DEFAULT_CALIBRATION, 0}, {"second", &usbsim::SECOND_VARIANT_CALIBRATION, 2}};
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.name);
        const usbsim::UnitCalibration& cal = *variant.cal;
        EXPECT_EQ(usbsim::leadChannelOf(cal.hwFlags), variant.gridTwo);
        EXPECT_LE(cal.vRange[variant.gridTwo][0] + 60.0, 0.0);
        EXPECT_GE(cal.vRange[variant.gridTwo][1], 100.0);
        for (unsigned ch = 0; ch < 3; ++ch) {
            SCOPED_TRACE(ch);
            const double top = ch == 2 ? 65535.0 : 4095.0;
            for (double volts : cal.vRange[ch]) {
                // The code is linear in the voltage, so testing both ends covers the range. The
                // default record's channel 0 gives 8.1093 * -100 + 838.7 = 27.77 and 8.1093 * 400
                // + 838.7 = 4082.42, inside 0 to 4095. Its channel 2 has a negative slope, so
                // there the lowest voltage gives the highest code.
                const double code = cal.dac[ch][1] * volts + cal.dac[ch][0];
                EXPECT_GE(code, 0.0) << volts << " V";
                EXPECT_LE(code, top) << volts << " V";
            }
        }
    }
}

TEST_F(UnitSimTest, AddressWritesSetThePointerAndReadsAdvanceIt)
{
    ASSERT_TRUE(write({0x20, 0x00}));
    const std::vector<uint8_t> record = usbsim::defaultCalibrationRecord();
    EXPECT_EQ(read(8), std::vector<uint8_t>(record.begin(), record.begin() + 8));
    EXPECT_EQ(read(8), std::vector<uint8_t>(record.begin() + 8, record.begin() + 16));

    // Two data bytes from 0xFFFE fill the last two addresses and end exactly at a page end, so no
    // violation is recorded. The address is then written again to bring the pointer back to 0xFFFE
    // for the read.
    ASSERT_TRUE(write({0xFF, 0xFE, 1, 2}));
    ASSERT_TRUE(write({0xFF, 0xFE}));
    EXPECT_EQ(read(3), (std::vector<uint8_t>{1, 2, 0xFF}));  // wraps to address 0
    EXPECT_TRUE(usbsim::i2cPageViolations().empty());

    EXPECT_FALSE(write({0x20, 0x00}, 0x50));  // nobody answers at 0x50
    EXPECT_FALSE(write({0x20}));
}

TEST_F(UnitSimTest, WriteAcrossAPageIsRecordedAndWrapsLikeTheChip)
{
    // Pages are 64 bytes: 0xA1 and 0xA2 go to 0x203E and 0x203F, and 0xA3 returns to the page
    // start 0x2000 instead of reaching 0x2040.
    ASSERT_TRUE(write({0x20, 0x3E, 0xA1, 0xA2, 0xA3}));
    const auto violations = usbsim::i2cPageViolations();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].address, 0x203E);
    EXPECT_EQ(violations[0].length, 3);
    EXPECT_EQ(usbsim::i2cMemory(0x203E, 2), (std::vector<uint8_t>{0xA1, 0xA2}));
    EXPECT_EQ(usbsim::i2cMemory(0x2000, 1), std::vector<uint8_t>{0xA3});
    EXPECT_NE(usbsim::i2cMemory(0x2040, 1), std::vector<uint8_t>{0xA3});
}

TEST_F(UnitSimTest, InjectedMemoryFaults)
{
    usbsim::setI2cReadCap(5);
    ASSERT_TRUE(write({0x20, 0x00}));
    EXPECT_EQ(read(8).size(), 5u);
    usbsim::setI2cReadCap(usbsim::I2C_NO_READ_CAP);

    usbsim::ignoreI2cDataWrites(1);
    // The dropped write still reports success, so it takes a look at the memory to notice it. The
    // count of one is then used up, and the same write takes effect.
    ASSERT_TRUE(write({0x10, 0x00, 0x55}));
    EXPECT_EQ(usbsim::i2cMemory(0x1000, 1), std::vector<uint8_t>{0xFF});
    ASSERT_TRUE(write({0x10, 0x00, 0x55}));
    EXPECT_EQ(usbsim::i2cMemory(0x1000, 1), std::vector<uint8_t>{0x55});

    usbsim::failOnCall(Op::ReadI2C, 1);
    uint8_t byte = 0;
    uint16_t count = 1;
    EXPECT_FALSE(QuickUsbReadI2C(h, 0x51, &byte, &count));
    EXPECT_TRUE(QuickUsbReadI2C(h, 0x51, &byte, &count));
    usbsim::fillI2cMemory(0);
    EXPECT_EQ(usbsim::i2cMemory(0x2000, 4), std::vector<uint8_t>(4, 0));
}

TEST_F(UnitSimTest, FpgaTakesAnyImageUnlessRefusing)
{
    uint8_t image[70];
    for (int i = 0; i < 70; ++i)
        image[i] = static_cast<uint8_t>(i);
    // Starting from 7 shows that the query itself stores the 0.
    int configured = 7;
    ASSERT_TRUE(QuickUsbStartFpgaConfiguration(h));
    ASSERT_TRUE(QuickUsbIsFpgaConfigured(h, &configured));
    EXPECT_EQ(configured, 0);
    ASSERT_TRUE(QuickUsbWriteFpgaData(h, image, 64));
    ASSERT_TRUE(QuickUsbWriteFpgaData(h, image + 64, 6));
    ASSERT_TRUE(QuickUsbIsFpgaConfigured(h, &configured));
    EXPECT_EQ(configured, 1);
    EXPECT_EQ(usbsim::fpgaBitstream(), std::vector<uint8_t>(image, image + 70));
    // One write takes at most 64 bytes, which is why the image went over as 64 + 6.
    EXPECT_FALSE(QuickUsbWriteFpgaData(h, image, 65));

    usbsim::setFpgaRefusesConfiguration(true);
    ASSERT_TRUE(QuickUsbStartFpgaConfiguration(h));
    // The start and the write succeed even when the FPGA refuses; the configured query is what
    // shows it.
    ASSERT_TRUE(QuickUsbWriteFpgaData(h, image, 64));
    ASSERT_TRUE(QuickUsbIsFpgaConfigured(h, &configured));
    EXPECT_EQ(configured, 0);
    EXPECT_FALSE(usbsim::fpgaConfigured());
}

TEST_F(UnitSimTest, SerialPortsLoopBackSeparately)
{
    char a[] = "abc", b[] = "XY";
    ASSERT_TRUE(QuickUsbWriteRS232(h, 0, a, 3));
    ASSERT_TRUE(QuickUsbWriteRS232(h, 1, b, 2));
    uint16_t count = 0;
    ASSERT_TRUE(QuickUsbGetNumRS232(h, 0, &count));
    EXPECT_EQ(count, 3);
    // Zero-filled and one byte longer than the text, so the three bytes received are followed by
    // the terminator EXPECT_STREQ needs.
    char in[4] = {};
    uint16_t len = 4;
    ASSERT_TRUE(QuickUsbReadRS232(h, 0, in, &len));
    EXPECT_EQ(len, 3);
    EXPECT_STREQ(in, "abc");
    EXPECT_EQ(usbsim::rs232Pending(1), "XY");
    ASSERT_TRUE(QuickUsbFlushRS232(h, 1));
    EXPECT_EQ(usbsim::rs232Pending(1), "");
    EXPECT_EQ(usbsim::rs232BaudRate(), usbsim::RS232_DEFAULT_BAUD);
    ASSERT_TRUE(QuickUsbSetRS232BaudRate(h, 115200));
    EXPECT_EQ(usbsim::rs232BaudRate(), 115200u);
    EXPECT_FALSE(QuickUsbSetRS232BaudRate(h, 0));
    EXPECT_FALSE(QuickUsbWriteRS232(h, 2, a, 1));
    EXPECT_FALSE(QuickUsbWriteRS232(0, 0, a, 1));
}

} // namespace
