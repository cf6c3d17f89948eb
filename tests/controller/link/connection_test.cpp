// Discovery, FPGA loading, connect and disconnect against the simulated unit.
#include "FakeClock.h"
#include "LogWatch.h"
#include "link/ModuleNames.h"
#include "RaftonCntrl.h"
#include "RecordBuilder.h"
#include "usbmodule_fpga_control.h"
#include "usbmodule_unit_control.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

using usbsim::Op;

namespace {

// Bitstream fixtures of the test's own: lengths that leave a short last chunk.
std::vector<uint8_t> fixtureImage(uint8_t seed, std::size_t size)
{
    std::vector<uint8_t> bytes(size);
    // The cast keeps the low eight bits. As 7 is odd, values repeat only after 256 bytes, so
    // within a 150 or 200 byte image no two bytes are equal and a lost, doubled or swapped chunk
    // shows in a comparison.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}
// In chunks of 64 bytes this image goes out as 64, 64 and 22, the second one as three times 64 and
// 8. The seeds differ, so the two images already differ in their first byte.
const std::vector<uint8_t> FIRST_VARIANT_IMAGE = fixtureImage(0x11, 150);
const std::vector<uint8_t> SECOND_VARIANT_IMAGE = fixtureImage(0x80, 200);

void writeFile(const char* name, const std::vector<uint8_t>& bytes)
{
    // Truncating matters because the same names are written again by later tests. The stream
    // closes when the function returns, so the whole file is on disk before the controller opens
    // it.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The members are destroyed in reverse order, so the controller goes before the clock.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulator is state shared by the whole process, so it is reset before anything else
        // is set. Tests that reset it again midway and still want instant pacing have to ask for
        // it again.
        usbsim::reset();
        usbsim::recordJournal(true);
        usbsim::setInstantPacing(true);
        // Both images are written for each test, because one of the failure cases deletes the
        // first of them from the working directory.
        writeFile("KV347.rbf", FIRST_VARIANT_IMAGE);
        writeFile("KV358.rbf", SECOND_VARIANT_IMAGE);
        c = std::make_unique<RaftonCntrl>();
    }
    void TearDown() override
    {
        // Disconnecting an object that is not connected logs failures and returns 0, hence the
        // check. A test that destroys the controller must put a new one into c, since this
        // dereferences it.
        if (c->connected)
            c->disconnect();
    }
    // Looks at both sides of the link: the object's own fields, and what the simulator last
    // received. A disconnect that only cleared the fields would leave the module's handle or the
    // supply bits set and fail here.
    void expectDisconnected()
    {
        EXPECT_FALSE(c->connected);
        EXPECT_FALSE(c->i2cMemValid);
        EXPECT_EQ(c->qHandle, 0u);
        EXPECT_EQ(usbsim::handleOf("QUSB-0"), 0u);
        EXPECT_STREQ(c->devName, "-");
        EXPECT_STREQ(c->qDevName, "-");
        const usbsim::UnitBlock b = usbsim::currentBlock();
        EXPECT_FALSE(b.hvpsEn || b.hvpsPos || b.hvpsNeg);
        EXPECT_EQ(b.hvpsCtl[1] | b.hvpsCtl[2], 0u);
    }

    FakeClock clock;
    std::unique_ptr<RaftonCntrl> c;
};

TEST_F(ConnectionTest, DefaultUnitConnects)
{
    LogWatch log;
    ASSERT_EQ(c->connectTo(false), 1);
    EXPECT_TRUE(c->connected);
    EXPECT_TRUE(c->i2cMemValid);
    EXPECT_STREQ(c->devName, "KV3-0412");
    EXPECT_STREQ(c->qDevName, "QUSB-0");
    EXPECT_STREQ(c->qusbMake, "Kestrane Instruments");
    EXPECT_STREQ(c->qusbModel, "QUSB2 Interface Module");
    EXPECT_STREQ(c->qusbSerial, "0001234");
    EXPECT_STREQ(c->qusbHWRev, "CY7C68013 Rev E");
    EXPECT_EQ(c->qusbDriverVer[0], 2);
    EXPECT_EQ(c->qusbDriverVer[1], 15);
    EXPECT_FALSE(c->qusbHSpeed);
    // A link that is not high speed gets a fifoSize of 0x10000, a high speed one 0x4000. In both
    // cases fifoReadBytes is twice that and fifoPos starts equal to fifoSize.
    EXPECT_EQ(c->fifoSize, 0x10000u);
    EXPECT_EQ(c->fifoReadBytes, 0x20000u);
    EXPECT_EQ(c->fifoPos, 0x10000u);
    EXPECT_EQ(usbsim::fpgaBitstream(), FIRST_VARIANT_IMAGE);
    EXPECT_TRUE(usbsim::fpgaConfigured());
    EXPECT_NE(usbsim::handleOf("QUSB-0"), 0u);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Connecting to Veltor KV3-0412"});
    // The defaults with the record's codes of 0 V, soft_adc back to false.
    const usbsim::UnitBlock b = usbsim::currentBlock();
    EXPECT_EQ(b.vaDef, 838u);
    EXPECT_EQ(b.vbDef, 2043u);
    EXPECT_EQ(b.vcDef, 118u);
    EXPECT_FALSE(b.softAdc);
    // With this firmware id a first-variant unit keeps its supplies off after the connect; tests
    // that need them on set 0xACDD.
    EXPECT_EQ(c->fpgaFirmwareID, 0xACDC);
}

// The whole conversation of a connect, in order.
TEST_F(ConnectionTest, ConnectSequenceGoldenJournal)
{
    // Cleared just before the connect, so the first entry compared is the connect's own first
    // call.
    usbsim::clearJournal();
    ASSERT_EQ(c->connectTo(false), 1);
    std::vector<std::string> got;
    // Turns each recorded call into a short line of its name and the arguments that matter here.
    // Handles are left out, so the expectation does not depend on their values.
    for (const auto& e : usbsim::journal()) {
        std::string line = usbsim::opName(e.op);
        if (e.op == Op::Open)
            line += " " + e.text;
        // A written setting shows its number and value, as in "WriteSetting 3=250"; a read setting
        // or a descriptor shows its number alone.
        if (e.op == Op::GetStringDescriptor || e.op == Op::WriteSetting || e.op == Op::ReadSetting)
            line += " " + std::to_string(e.args[0]) + (e.op == Op::WriteSetting ? "=" + std::to_string(e.args[1]) : "");
        // The last argument is the length of the transfer, which gives lines such as
        // "WriteFpgaData 22".
        if (e.op == Op::WriteFpgaData || e.op == Op::ReadI2C)
            line += " " + std::to_string(e.args.back());
        if (e.op == Op::WriteI2C)
            line += " " + std::to_string(e.data.size());
        // A block write is reduced to the four flags that tell the steps apart, in a fixed order.
        // The first one of a connect carries the two commands and reads "WriteData reset clear".
        if (e.op == Op::WriteData) {
            usbsim::Packet p{};
            // The packet starts zeroed, and the copy has no bounds check of its own: it relies on
            // the block being no longer than a Packet.
            std::copy(e.data.begin(), e.data.end(), p.begin());
            const usbsim::UnitBlock b = usbsim::decodeBlock(p);
            line += std::string(b.readCsr ? " csr" : "") + (b.softAdc ? " adc" : "") + (b.cmdReset ? " reset" : "") +
                    (b.cmdClearFifo ? " clear" : "");
        }
        got.push_back(line);
    }
    // One reading of the record: a two-byte address, then 8 bytes, then 360 more as five times 64
    // and 40, together 368.
    const std::vector<std::string> recordRead = {"WriteI2C 2",  "ReadI2C 8",  "ReadI2C 64", "ReadI2C 64",
                                                 "ReadI2C 64", "ReadI2C 64", "ReadI2C 64", "ReadI2C 40"};
    // The record is read twice. Discovery opens the module, reads it and closes again; the connect
    // then opens the chosen module anew and reads the record for itself.
    std::vector<std::string> expected = {"FindModules", "Open QUSB-0"};
    expected.insert(expected.end(), recordRead.begin(), recordRead.end());
    for (const char* s : {"Close", "GetDriverVersion", "Open QUSB-0", "GetStringDescriptor 1", "GetStringDescriptor 2",
                          "GetStringDescriptor 3", "ReadSetting 17"})
        expected.push_back(s);
    expected.insert(expected.end(), recordRead.begin(), recordRead.end());
    // The three settings are the port width, the GPIF master mode and the configuration scheme,
    // all made before the FPGA load starts. The data writes add up to the 150 bytes of the image.
    for (const char* s : {"WriteSetting 1=1", "WriteSetting 3=250", "WriteSetting 4=0", "StartFpgaConfiguration",
                          "WriteFpgaData 64", "WriteFpgaData 64", "WriteFpgaData 22", "IsFpgaConfigured",
                          "WriteData reset clear"})
        expected.push_back(s);
    // Four inversions of soft_adc; the link is busy for two read-backs after each.
    for (int i = 0; i < 4; ++i) {
        // Even rounds raise soft_adc and odd rounds lower it, so after four rounds it is back at
        // false. A round takes seven block writes: this one and two for each of three polls.
        expected.push_back(i % 2 == 0 ? "WriteData adc" : "WriteData");
        for (int poll = 0; poll < 3; ++poll) {
            // A poll raises the csr flag, reads, and lowers the flag again, with soft_adc kept at
            // the round's value throughout. The first two polls find the link busy, the third
            // finds it free.
            expected.push_back(std::string("WriteData csr") + (i % 2 == 0 ? " adc" : ""));
            expected.push_back("ReadData");
            expected.push_back(i % 2 == 0 ? "WriteData adc" : "WriteData");
        }
    }
    // The 30th block write, after 1 + 4 * 7 others, is the high voltage step. It carries none of
    // the four flags.
    expected.push_back("WriteData");
    EXPECT_EQ(got, expected);
    // Fourteen equals the seven ReadI2C calls of one record reading, made twice.
    EXPECT_EQ(clock.sleeps(), std::vector<unsigned>(14, 10));
}

TEST_F(ConnectionTest, DiscoveryChoosesTheFirstModuleWithAValidRecord)
{
    usbsim::ModuleIdentity a, b;
    a.name = "QUSB-0";
    b.name = "QUSB-1";
    usbsim::setModules({a, b});
    // The first module opens normally but its memory is erased, so its record is not valid and
    // discovery has to go on to the second.
    usbsim::fillI2cMemory(0xFF, "QUSB-0");
    char* name = nullptr;
    bool recognized = false;
    ASSERT_TRUE(c->findVeltorDevice(name, recognized));
    EXPECT_STREQ(name, "QUSB-1");
    EXPECT_TRUE(recognized);
    // The name is not a fresh allocation for the caller: it is expected at or beyond the start of
    // the object's own fifoBuf.
    EXPECT_EQ(static_cast<void*>(name) >= static_cast<void*>(c->fifoBuf), true);
    // Each comparison adds 0 or 1. Closes count only when they succeeded, so two opens and two
    // closes show that discovery leaves no module open behind it.
    int opens0 = 0, opens1 = 0, closes = 0;
    for (const auto& e : usbsim::journal()) {
        opens0 += e.op == Op::Open && e.text == "QUSB-0";
        opens1 += e.op == Op::Open && e.text == "QUSB-1";
        closes += e.op == Op::Close && e.result == 1;
    }
    EXPECT_EQ(opens0, 1);
    EXPECT_EQ(opens1, 1);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(c->qHandle, 0u);

    ASSERT_EQ(c->connectTo(false), 1);
    EXPECT_STREQ(c->qDevName, "QUSB-1");

    // Without any valid record the last module that opened is offered.
    c->disconnect();
    // QUSB-0 is still erased from above, so now neither module holds a valid record. The call
    // still succeeds, and only recognized tells the caller about it.
    usbsim::fillI2cMemory(0xFF, "QUSB-1");
    ASSERT_TRUE(c->findVeltorDevice(name, recognized));
    EXPECT_STREQ(name, "QUSB-1");
    EXPECT_FALSE(recognized);

    // The identity keeps at most 8 characters of a longer module name.
    usbsim::reset();
    usbsim::setInstantPacing(true);
    a.name = "QUSB-0-LONGNAME";
    usbsim::setModules({a});
    ASSERT_EQ(c->connectTo(false), 1);
    EXPECT_STREQ(c->qDevName, "QUSB-0-L");
}

// One read of the scan running on obj, as the acquisition thread makes it.
int readOneScan(RaftonCntrl& obj)
{
    // The outputs are dropped; callers look at the return value alone, where 1 means that a scan
    // was read.
    double* data = nullptr;
    unsigned x = 0, y = 0, acqStart = 0, time = 0;
    double timeRes = 0;
    return obj.getDataFromOneScan(data, x, y, timeRes, acqStart, time, true);
}

// A second controller object's discovery passes by the module the first
// holds: it neither opens nor closes it, so the first's scan goes on.
TEST_F(ConnectionTest, SecondObjectsConnectLeavesTheFirstsScanAlone)
{
    usbsim::ModuleIdentity a, b;
    a.name = "QUSB-0";
    b.name = "QUSB-1";
    usbsim::setModules({a, b});
    ASSERT_EQ(c->connectTo(false), 1);
    ASSERT_STREQ(c->qDevName, "QUSB-0");
    ASSERT_EQ(c->startScan(), 1);
    ASSERT_EQ(readOneScan(*c), 1);
    // Kept from before the second object appears, so that a close and reopen of the module in
    // between would show up as a different handle.
    const uint32_t firstHandle = c->qHandle;

    // From here on the journal holds the second object's connect, and the loop below can blame any
    // call on QUSB-0 on it.
    usbsim::clearJournal();
    auto second = std::make_unique<RaftonCntrl>();
    ASSERT_EQ(second->connectTo(false), 1);
    EXPECT_STREQ(second->qDevName, "QUSB-1");
    for (const auto& e : usbsim::journal()) {
        EXPECT_FALSE(e.op == Op::Open && e.text == "QUSB-0");
        EXPECT_FALSE(e.op == Op::Close && e.handle == firstHandle);
    }
    EXPECT_EQ(usbsim::handleOf("QUSB-0"), firstHandle);
    EXPECT_EQ(readOneScan(*c), 1);
    EXPECT_TRUE(usbsim::currentBlock("QUSB-0").run);

    // TearDown only knows c, so a further object that connected has to be disconnected by the test
    // itself.
    ASSERT_EQ(second->disconnect(), 1);
    ASSERT_EQ(c->disconnect(), 1);
}

TEST_F(ConnectionTest, SecondObjectFindsNoFreeModuleWithItsUsualLine)
{
    ASSERT_EQ(c->connectTo(false), 1);
    ASSERT_EQ(c->startScan(), 1);
    auto second = std::make_unique<RaftonCntrl>();
    LogWatch log;
    EXPECT_EQ(second->connectTo(false), 0);
    // contains() is given the text with its line end, while messages() returns the lines without
    // it.
    EXPECT_TRUE(log.contains("None of Veltor devices are found to be connected to USB.\n"));
    EXPECT_EQ(usbsim::handleOf("QUSB-0"), c->qHandle);
    EXPECT_EQ(readOneScan(*c), 1);

    // Once the first has let go, the module is found again.
    ASSERT_EQ(c->disconnect(), 1);
    EXPECT_EQ(second->connectTo(false), 1);
    EXPECT_STREQ(second->qDevName, "QUSB-0");
    second->disconnect();
}

// Objects that name their own modules keep working side by side; a module
// left open by a destroyed object is free for discovery again.
TEST_F(ConnectionTest, ObjectsNamingTheirOwnModulesWorkSideBySide)
{
    usbsim::ModuleIdentity a, b;
    a.name = "QUSB-0";
    b.name = "QUSB-1";
    usbsim::setModules({a, b});
    // These are arrays and not literals because this overload takes the name as a writable char
    // pointer.
    char name0[] = "QUSB-0", name1[] = "QUSB-1";
    auto second = std::make_unique<RaftonCntrl>();
    ASSERT_EQ(c->connectTo(name0, false, true), 1);
    ASSERT_EQ(second->connectTo(name1, false, true), 1);
    ASSERT_EQ(c->startScan(), 1);
    ASSERT_EQ(second->startScan(), 1);
    EXPECT_EQ(readOneScan(*c), 1);
    EXPECT_EQ(readOneScan(*second), 1);

    second.reset(); // leaves QUSB-1 open, held by nobody
    auto third = std::make_unique<RaftonCntrl>();
    // QUSB-1 is still open in the simulator at this point. It is offered all the same, so what
    // makes discovery pass a module by is an object holding it, not the module being open.
    ASSERT_EQ(third->connectTo(false), 1);
    EXPECT_STREQ(third->qDevName, "QUSB-1");
    EXPECT_EQ(readOneScan(*c), 1);
    third->disconnect();
}

TEST_F(ConnectionTest, NoModuleAttached)
{
    usbsim::setModules({});
    LogWatch log;
    EXPECT_EQ(c->connectTo(false), 0);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"None of Veltor devices are found to be connected to USB."});
    char* name = nullptr;
    // Starts as true so that the check below proves the failing call writes false, rather than
    // leaving the variable as it was.
    bool recognized = true;
    EXPECT_FALSE(c->findVeltorDevice(name, recognized));
    EXPECT_FALSE(recognized);
}

TEST_F(ConnectionTest, ErasedRecordConnectsOnlyWhenForced)
{
    usbsim::fillI2cMemory(0xFF);
    LogWatch log;
    EXPECT_EQ(c->connectTo(false), 0);
    EXPECT_TRUE(log.contains(
        "Device \"QUSB-0\" connected to USB is not recognized as Veltor compatible device.\n"));
    EXPECT_FALSE(c->connected);

    // The argument forces the connect despite the erased record. The first variant's image is
    // loaded then, and the name and the validity flag show that nothing was taken from the memory.
    ASSERT_EQ(c->connectTo(true), 1);
    EXPECT_EQ(usbsim::fpgaBitstream(), FIRST_VARIANT_IMAGE);
    EXPECT_FALSE(c->i2cMemValid);
    EXPECT_STREQ(c->devName, "-");
    // The default image's 0 V code of channel a is 0: supplies stay off.
    EXPECT_FALSE(usbsim::currentBlock().hvpsEn);
}

TEST_F(ConnectionTest, RecordResultsBecomeTheirMessages)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
        const char* line;
    };
    // Each of these starts from the builder's defaults and changes one value, so the message in
    // its case is owed to that value alone.
    RecordValues foreign;
    foreign.serial = "XY1-0001";
    RecordValues v9;
    v9.version = 9;
    RecordValues odd;
    odd.magic = 0x12345678;
    RecordValues zeroGain;
    zeroGain.dac[0][1] = 0.0;
    // The number in brackets is the record's own magic in one case and a result code in another:
    // 0xFFFFFFF8 is -8 as a signed 32-bit value.
    const std::vector<Case> cases = {
        {"zeroed", std::vector<uint8_t>(368, 0), "Device on USB is not initialized\n"},
        {"version 9", buildFormat12(v9), "Device on USB contains unknown memory format version\n"},
        {"magic", buildFormat12(odd), "Device on USB is not recognized (0x12345678)\n"},
        {"unusable", buildFormat12(zeroGain), "Device on USB is not recognized (0xFFFFFFF8)\n"},
        {"foreign", buildFormat12(foreign), "Device on USB (XY1-0001) is not compatible with driver\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        usbsim::reset();
        usbsim::setI2cMemory(0x2000, k.record);
        LogWatch log;
        char name[] = "QUSB-0";
        // Naming the module goes past discovery, which would turn an invalid record away with its
        // own general message before the specific one could be logged.
        EXPECT_EQ(c->connectTo(name, false, true), 0);
        EXPECT_TRUE(log.contains(k.line)) << log.text();
        expectDisconnected();
        // The record is judged before the FPGA load, so a rejected unit is never sent an image.
        EXPECT_EQ(usbsim::callCount(Op::StartFpgaConfiguration), 0u);
    }
}

// A second-variant unit whose record holds a fourth DAC pair it never uses
// connects whatever that pair holds.
TEST_F(ConnectionTest, SecondVariantConnectsWithAnUnusedFourthDacPairOfZeros)
{
    RecordValues v;
    v.version = 11;
    // This flag value selects the second variant and with it the other image. A zero gain in the
    // first pair makes a record unusable, so the fourth pair is the one being excused here.
    v.hwFlags = 2;
    v.dac[3][0] = 0.0;
    v.dac[3][1] = 0.0;
    usbsim::setI2cMemory(0x2000, buildOldFormat(v));
    LogWatch log;
    ASSERT_EQ(c->connectTo(false), 1) << log.text();
    EXPECT_TRUE(c->secondVariant);
    EXPECT_EQ(usbsim::fpgaBitstream(), SECOND_VARIANT_IMAGE);
    EXPECT_EQ(c->disconnect(), 1);
}

// One connect with a single step made to fail. The closing line that the connect logs in all cases
// is left out of lines and added by the test.
struct StepFailure {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> lines;  // the step's lines, in order
};

TEST_F(ConnectionTest, EachStepFailingEndsDisconnected)
{
    // Call numbers count over the whole connect, discovery included. Discovery uses up the first
    // Open and the first WriteI2C, so number 2 hits the connect's own. Of the block writes, 1 is
    // the default block, 2 raises soft_adc, 3 to 8 belong to three polls, 9 lowers soft_adc again
    // and 30 switches the supplies.
    const std::vector<StepFailure> cases = {
        // Nothing open: the disconnect's block write and close fail as well.
        {"open", [] { usbsim::failOnCall(Op::Open, 2); },
         {"Cannot open device: QUSB-0", "Failed to writeFpgaConfigParameters(0, 0)", "Failed to turn off HVPS",
          "Failed to properly close QuickUSB connection to Rafton"}},
        {"manufacturer", [] { usbsim::failOnCall(Op::GetStringDescriptor, 1); },
         {"Failed to get device descriptor (Manufacturer String) for device: QUSB-0"}},
        {"model", [] { usbsim::failOnCall(Op::GetStringDescriptor, 2); },
         {"Failed to get device descriptor (Model String) for device: QUSB-0"}},
        {"serial", [] { usbsim::failOnCall(Op::GetStringDescriptor, 3); },
         {"Failed to get device descriptor (Serial String) for device: QUSB-0"}},
        {"register 17", [] { usbsim::failOnCall(Op::ReadSetting, 1); },
         {"Failed to read settings register 17 for device: QUSB-0"}},
        {"record address", [] { usbsim::failOnCall(Op::WriteI2C, 2); },
         {"Failed to write address to I2C Memory", "Device on USB is not recognized (0xFFFFFFFD)"}},
        {"port width", [] { usbsim::failOnCall(Op::WriteSetting, 1); },
         {"Failed to set High-speed port data width to 16 bits for device: QUSB-0"}},
        {"gpif", [] { usbsim::failOnCall(Op::WriteSetting, 2); }, {"Failed to set GPIF Master mode for device: QUSB-0"}},
        {"scheme", [] { usbsim::failOnCall(Op::WriteSetting, 3); },
         {"Failed to set FPGA configuration scheme to Altera Passive Serial for device: QUSB-0"}},
        {"start configuration", [] { usbsim::failOnCall(Op::StartFpgaConfiguration, 1); },
         {"Failed to initialize FPGA configuration", "Failed to program FPGA"}},
        {"bitstream file", [] { std::remove("KV347.rbf"); },
         {"Failed to open FPGA configuration file: KV347.rbf", "Failed to program FPGA"}},
        {"bitstream write", [] { usbsim::failOnCall(Op::WriteFpgaData, 2); },
         {"Failed to write FPGA configuration data into QuickUSB", "Failed to program FPGA"}},
        {"configured query", [] { usbsim::failOnCall(Op::IsFpgaConfigured, 1); },
         {"Failed to check if FPGA was configured correctly", "Failed to program FPGA"}},
        {"refused image", [] { usbsim::setFpgaRefusesConfiguration(true); }, {"Failed to program FPGA"}},
        {"default block", [] { usbsim::failOnCall(Op::WriteData, 1); },
         {"Failed to writeFpgaConfigParameters(1, 1)", "Failed to update initial Rafton config parameters"}},
        {"set soft_adc", [] { usbsim::failOnCall(Op::WriteData, 2); },
         {"Failed to writeFpgaConfigParameters(0, 0)", "Failed to set soft_adc"}},
        {"read-back", [] { usbsim::failOnCall(Op::ReadData, 1); },
         {"Failed to read data from Fpga", "Failed to read config data from FPGA"}},
        {"reset soft_adc", [] { usbsim::failOnCall(Op::WriteData, 9); },
         {"Failed to writeFpgaConfigParameters(0, 0)", "Failed to reset soft_adc"}},
        {"supplies on", [] { usbsim::failOnCall(Op::WriteData, 30); },
         {"Failed to writeFpgaConfigParameters(0, 0)", "Failed to turn on HVPS"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        usbsim::reset();
        usbsim::setInstantPacing(true);
        // With this firmware id the last step has supplies to turn on, which the final case needs.
        usbsim::setFirmwareId(0xACDD);
        // Written before arrange() runs, because one case deletes this file: the other order would
        // put it back, and without the rewrite the cases after that one would have no image.
        writeFile("KV347.rbf", FIRST_VARIANT_IMAGE);
        k.arrange();
        LogWatch log;
        EXPECT_EQ(c->connectTo(false), 0);
        expectDisconnected();
        std::vector<std::string> expected = k.lines;
        expected.push_back("Failed to open device QUSB-0 (error code 0)");
        // The greeting is not a failure and is filtered out; rfind with position 0 matches only at
        // the start of a line. What remains must agree in number and order, so an extra message
        // fails the case too.
        std::vector<std::string> got;
        for (const auto& m : log.messages())
            if (m.rfind("Connecting to Veltor", 0) != 0)
                got.push_back(m);
        EXPECT_EQ(got, expected);
    }
}

// A clock whose tick moves on a millisecond each time it is asked, so the
// busy poll of the ADC link runs through its time-out in injected time.
class SteppingClock final : public rafton::Clock {
public:
    // Takes over from the clock the fixture set up. The destructor sets no clock and does not
    // bring the earlier one back, so this belongs in a test that needs no other clock afterwards.
    SteppingClock() { rafton::setClock(this); }
    ~SteppingClock() override { rafton::setClock(nullptr); }
    void sleepMs(unsigned ms) override { now += ms; }
    // Returns the present tick and then steps it, so a loop that only asks for the time still
    // reaches its limit. The unsigned counter wraps to 0 without harm.
    uint32_t tickMs() override { return now++; }
    std::time_t wallSeconds() override { return 1765929600 + now / 1000; }
    // This is 256 ticks before the wrap. The connect sleeps 140 ms before it polls, so the wrap
    // comes after roughly another 116 ticks, well inside the 500 ms wait.
    uint32_t now = 0xFFFFFF00u;  // the tick wraps during the poll
};

TEST_F(ConnectionTest, AdcLinkStuckBusyFailsAfterHalfASecond)
{
    SteppingClock stepping;
    usbsim::setAdcLinkStuck(true);
    LogWatch log;
    const uint32_t start = stepping.now;
    EXPECT_EQ(c->connectTo(false), 0);
    EXPECT_TRUE(log.contains("FPGA's serial trasceiver is permanently busy\n"));
    // Unsigned subtraction stays right across the wrap: from 0xFFFFFF00 to 0x00000182 it gives
    // 0x282, which is 642.
    const uint32_t elapsed = stepping.now - start;
    // The limit is the half second plus the fourteen sleeps of 10 ms made earlier in the connect.
    // The upper bound leaves 20 ticks for other questions to the clock.
    EXPECT_GE(elapsed, 500u + 14 * 10);
    EXPECT_LE(elapsed, 520u + 14 * 10);
    expectDisconnected();
    // The clock moves a millisecond per question, so about 500 reads mean that a poll asks it
    // about once.
    const unsigned reads = usbsim::callCount(Op::ReadData);
    EXPECT_GE(reads, 490u);
    EXPECT_LE(reads, 505u);
}

TEST_F(ConnectionTest, HighVoltageDecisionTable)
{
    struct Case {
        bool secondVariant;
        bool zeroCode;
        uint16_t firmware;
        bool hvpsOn;      // first variant: hvps_en and hvps_neg
        unsigned ctl;     // second variant: hvps_ctl1 and hvps_ctl2
    };
    // All eight combinations of the three inputs. The first variant turns on only with a nonzero
    // code and firmware 0xACDD; the second ignores the firmware and sets both controls to 7 unless
    // the code is zero.
    const Case cases[] = {
        {false, false, 0xACDC, false, 0}, {false, false, 0xACDD, true, 0},
        {false, true, 0xACDC, false, 0},  {false, true, 0xACDD, false, 0},
        {true, false, 0xACDC, false, 7},  {true, false, 0xACDD, false, 7},
        {true, true, 0xACDC, false, 0},   {true, true, 0xACDD, false, 0},
    };
    for (const Case& k : cases) {
        // The trace joins the inputs as digits: second variant, nonzero code and 0xACDD give
        // "1044253".
        SCOPED_TRACE(std::to_string(k.secondVariant) + std::to_string(k.zeroCode) + std::to_string(k.firmware));
        usbsim::reset();
        usbsim::setInstantPacing(true);
        usbsim::setFirmwareId(k.firmware);
        RecordValues v;
        v.hwFlags = k.secondVariant ? 2 : 0;
        // The code for 0 V on channel a comes from the first number of its pair, so 21.25 leaves
        // it nonzero.
        v.dac[0][0] = k.zeroCode ? 0.7 : 21.25;  // 0.7 truncates to code 0
        usbsim::setI2cMemory(0x2000, buildFormat12(v));
        ASSERT_EQ(c->connectTo(false), 1);
        EXPECT_EQ(usbsim::fpgaBitstream(), k.secondVariant ? SECOND_VARIANT_IMAGE : FIRST_VARIANT_IMAGE);
        const usbsim::UnitBlock b = usbsim::currentBlock();
        EXPECT_EQ(b.hvpsEn, k.hvpsOn);
        EXPECT_EQ(b.hvpsNeg, k.hvpsOn);
        EXPECT_FALSE(b.hvpsPos);
        EXPECT_EQ(b.hvpsCtl[1], k.ctl);
        EXPECT_EQ(b.hvpsCtl[2], k.ctl);
        EXPECT_EQ(c->disconnect(), 1);
        // Read after the disconnect, when the bits of both variants must be down whichever of them
        // had been raised.
        const usbsim::UnitBlock off = usbsim::currentBlock();
        EXPECT_FALSE(off.hvpsEn || off.hvpsNeg || off.hvpsCtl[1] || off.hvpsCtl[2]);
    }
}

TEST_F(ConnectionTest, ConnectionSpeedAndControllerRevision)
{
    struct Case {
        bool highSpeed;
        uint8_t revision;
        const char* text;
        uint32_t fifoSize, readBytes;
    };
    // The two speeds are spread over four revisions, which shows that the sizes follow the speed
    // alone and the text follows the revision.
    const Case cases[] = {{true, 1, "CY7C68013A Rev A", 0x4000, 0x8000},
                          {false, 2, "CY7C68013 Rev C/D", 0x10000, 0x20000},
                          {true, 4, "CY7C68013 Rev E", 0x4000, 0x8000},
                          {false, 3, "CY7C68013 Rev A/B", 0x10000, 0x20000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        usbsim::ModuleIdentity identity;
        identity.highSpeed = k.highSpeed;
        identity.controllerRevision = k.revision;
        usbsim::setModules({identity});
        ASSERT_EQ(c->connectTo(false), 1);
        EXPECT_EQ(c->qusbHSpeed, k.highSpeed);
        EXPECT_STREQ(c->qusbHWRev, k.text);
        EXPECT_EQ(c->fifoSize, k.fifoSize);
        EXPECT_EQ(c->fifoReadBytes, k.readBytes);
        EXPECT_EQ(c->fifoPos, k.fifoSize);
        // Without this the next case's connect would be refused, as the object would still be
        // connected.
        c->disconnect();
    }
}

TEST_F(ConnectionTest, ConnectWhileConnectedLeavesTheConnectionAlone)
{
    ASSERT_EQ(c->connectTo(false), 1);
    const uint32_t handle = c->qHandle;
    // Taken after the first connect, as discovery and the connect each open the module; the
    // refused attempts must add nothing to it.
    const unsigned opens = usbsim::callCount(Op::Open);
    LogWatch log;
    EXPECT_EQ(c->connectTo(false), 0);
    char name[] = "QUSB-0";
    EXPECT_EQ(c->connectTo(name, false, true), 0);
    // One line for each refused call, whichever overload was used.
    EXPECT_EQ(log.messages().size(), 2u);
    EXPECT_TRUE(c->connected);
    EXPECT_EQ(c->qHandle, handle);
    EXPECT_EQ(usbsim::callCount(Op::Open), opens);
}

// Discovery on a connected object would open and close the object's own
// module and read records into its calibration image; it is refused, and
// the scan and a clean disconnect survive it.
TEST_F(ConnectionTest, DiscoveryWhileConnectedLeavesTheConnectionAlone)
{
    usbsim::ModuleIdentity a, b;
    a.name = "QUSB-0";
    b.name = "QUSB-1";
    usbsim::setModules({a, b});
    usbsim::setFirmwareId(0xACDD); // the supplies go on at the connect
    ASSERT_EQ(c->connectTo(false), 1);
    ASSERT_TRUE(usbsim::currentBlock("QUSB-0").hvpsEn);
    ASSERT_EQ(c->startScan(), 1);
    const uint32_t handle = c->qHandle;
    usbsim::clearJournal();

    LogWatch log;
    char* name = nullptr;
    bool recognized = true;
    EXPECT_FALSE(c->findVeltorDevice(name, recognized));
    EXPECT_FALSE(recognized);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Already connected to device QUSB-0"});
    for (const auto& e : usbsim::journal()) {
        EXPECT_NE(e.op, Op::Open);
        EXPECT_NE(e.op, Op::Close);
    }
    EXPECT_TRUE(c->connected);
    EXPECT_EQ(c->qHandle, handle);
    EXPECT_EQ(usbsim::handleOf("QUSB-0"), handle);
    EXPECT_EQ(readOneScan(*c), 1);

    // The scan is ended first, so the disconnect below is judged on an idle unit.
    ASSERT_EQ(c->stopScan(), 1);
    EXPECT_EQ(c->disconnect(), 1);
    EXPECT_EQ(usbsim::handleOf("QUSB-0"), 0u);
    const usbsim::UnitBlock off = usbsim::currentBlock("QUSB-0");
    EXPECT_FALSE(off.hvpsEn || off.hvpsPos || off.hvpsNeg);
}

TEST_F(ConnectionTest, ConnectFreesTheResultBuffers)
{
    // The arrays are handed over to the controller, which frees them in the connect; the test must
    // not delete them. The sizes are set along with them so that their reset can be seen as well.
    c->dataBuf = new double[16];
    c->avgBuf = new double[16];
    c->dataBufSize = 16;
    c->vTable = new double[8];
    c->vTableSize = 8;
    ASSERT_EQ(c->connectTo(false), 1);
    EXPECT_EQ(c->dataBuf, nullptr);
    EXPECT_EQ(c->avgBuf, nullptr);
    EXPECT_EQ(c->vTable, nullptr);
    EXPECT_EQ(c->dataBufSize, 0u);
    EXPECT_EQ(c->vTableSize, 0u);
}

// The owner disconnects first; an object destroyed while connected only
// gives its arrays back (the leak checker sees them) and leaves the module
// open and the supplies as they were.
TEST_F(ConnectionTest, DestroyingAConnectedObjectFreesItsArraysAndLeavesTheModuleOpen)
{
    EXPECT_EQ(c->getCalibrationProgress(), 0);
    ASSERT_EQ(c->connectTo(false), 1);
    EXPECT_EQ(c->getCalibrationProgress(), 0);
    c->dataBuf = new double[16];
    c->avgBuf = new double[16];
    c->dataBufSize = 16;
    c->vTable = new double[8];
    c->vTableSize = 8;
    // The object's copy of the handle goes away with it, and this one is needed to close the
    // module at the end.
    const uint32_t handle = c->qHandle;
    usbsim::clearJournal();
    c.reset();
    // An empty journal means that the destructor made no call to the module at all, neither a
    // block write nor a close.
    EXPECT_TRUE(usbsim::journal().empty());
    EXPECT_EQ(usbsim::handleOf("QUSB-0"), handle);

    // TearDown dereferences c, so a new object has to take the place of the destroyed one.
    c = std::make_unique<RaftonCntrl>();
    EXPECT_EQ(c->disconnect(), 0);  // nothing of the old connection is known
    EXPECT_EQ(c->getCalibrationProgress(), 0);
    EXPECT_EQ(QuickUsbClose(handle), 1);
}

TEST_F(ConnectionTest, DisconnectResetsEverything)
{
    ASSERT_EQ(c->connectTo(false), 1);
    c->dataBuf = new double[4];
    c->dataBufSize = 4;
    c->scanSamplesAcquired = 99;
    // These two are set to see that they survive: unlike the identity, the calibration and the
    // buffers, a disconnect leaves them as they are.
    c->hwFlags = 3;
    c->secondVariant = true;
    EXPECT_EQ(c->disconnect(), 1);
    expectDisconnected();
    EXPECT_EQ(c->dataBuf, nullptr);
    EXPECT_EQ(c->scanSamplesAcquired.load(), 0u);
    EXPECT_STREQ(c->qusbMake, "-");
    EXPECT_STREQ(c->qusbHWRev, "-");
    EXPECT_EQ(c->qusbDllVer[0] | c->qusbDllVer[1] | c->qusbDllVer[2], 0);
    EXPECT_EQ(c->qusbDriverVer[0] | c->qusbDriverVer[1] | c->qusbDriverVer[2], 0);
    // The calibration goes back to an offset of 0 and a gain of 1, not to all zeros.
    EXPECT_EQ(c->cal_dac[0][0], 0.0);
    EXPECT_EQ(c->cal_dac[0][1], 1.0);
    EXPECT_EQ(c->vRange[2][0], -65536.0);
    EXPECT_EQ(c->rFilter, 197000.0);
    EXPECT_EQ(c->vSettling[1][1][1], 0.2228);
    EXPECT_EQ(c->hwFlags, 3u);
    EXPECT_TRUE(c->secondVariant);
}

TEST_F(ConnectionTest, DisconnectReportsSuppliesThatMayStillBeOn)
{
    usbsim::setFirmwareId(0xACDD);
    ASSERT_EQ(c->connectTo(false), 1);
    ASSERT_TRUE(usbsim::currentBlock().hvpsEn);
    // The count starts when the failure is set, not at the start of the test: the connect has
    // already made its block writes, and this hits the disconnect's first.
    usbsim::failOnCall(Op::WriteData, 1);
    LogWatch log;
    EXPECT_EQ(c->disconnect(), 0);
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"Failed to writeFpgaConfigParameters(0, 0)", "Failed to turn off HVPS"}));
    EXPECT_FALSE(c->connected);
    // The failed write does not stop the disconnect: the module is still closed, and only the
    // result and the log tell that the supplies may be on.
    EXPECT_EQ(usbsim::handleOf("QUSB-0"), 0u);

    // Not connected: the write and the close fail on handle 0, result 0.
    log.restart();
    EXPECT_EQ(c->disconnect(), 0);
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"Failed to writeFpgaConfigParameters(0, 0)", "Failed to turn off HVPS",
                                        "Failed to properly close QuickUSB connection to Rafton"}));
}

TEST_F(ConnectionTest, DisconnectWhoseCloseFailsReturnsZero)
{
    ASSERT_EQ(c->connectTo(false), 1);
    usbsim::failOnCall(Op::Close, 1);
    LogWatch log;
    EXPECT_EQ(c->disconnect(), 0);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Failed to properly close QuickUSB connection to Rafton"});
    // The handle is given up even though the close failed, so the object does not try it again
    // later.
    EXPECT_EQ(c->qHandle, 0u);
}

TEST_F(ConnectionTest, DeviceNamesList)
{
    char buf[64];
    EXPECT_EQ(c->getDevNames(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "QUSB-0");
    // The names follow one another, each with its own terminator, and an empty name ends the list;
    // this is that second zero.
    EXPECT_EQ(buf[7], '\0');

    usbsim::ModuleIdentity a, b;
    a.name = "QUSB-0";
    b.name = "QUSB-12";
    usbsim::setModules({a, b});
    EXPECT_EQ(c->getDevNames(buf, sizeof buf), 2);
    EXPECT_STREQ(buf + 7, "QUSB-12");
    // Two names need 7 + 8 bytes and the closing zero, 16 in all. With 10 the result is 0, not the
    // one name that would fit.
    EXPECT_EQ(c->getDevNames(buf, 10), 0);  // the list does not fit
    usbsim::setModules({});
    EXPECT_EQ(c->getDevNames(buf, sizeof buf), 0);
    EXPECT_EQ(c->getDevNames(nullptr, 10), 0);
}

TEST_F(ConnectionTest, NameListIsParsedWithinItsBuffer)
{
    // The empty name after CDE ends the list, so the X behind it is not looked at although it lies
    // within the buffer.
    const char list[] = {'A', 'B', '\0', 'C', 'D', 'E', '\0', '\0', 'X'};
    EXPECT_EQ(rafton::moduleNames(list, sizeof list).size(), 2u);
    // A name running into the end of the buffer is not taken.
    const char cut[] = {'A', '\0', 'B', 'C'};
    const auto names = rafton::moduleNames(cut, sizeof cut);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0], "A");
    EXPECT_TRUE(rafton::moduleNames(list, 0).empty());
}

// abortAll raised before a load ends that load at once; the load takes the
// abort down, so the one after it runs through.
TEST_F(ConnectionTest, AbortRaisedBeforeTheLoadEndsIt)
{
    // Opened past the controller, as programFPGA needs just the handle. connected stays false, so
    // TearDown will not close this module.
    ASSERT_TRUE(QuickUsbOpen(&c->qHandle, "QUSB-0"));
    EXPECT_EQ(c->abortAll(), 1);
    EXPECT_FALSE(c->programFPGA("KV347.rbf"));
    EXPECT_EQ(usbsim::callCount(Op::WriteFpgaData), 0u);
    EXPECT_FALSE(c->abortFlag.load());
    EXPECT_TRUE(c->programFPGA("KV347.rbf"));
    EXPECT_EQ(usbsim::fpgaBitstream(), FIRST_VARIANT_IMAGE);

    // Raised before a connect, it ends the connect's load.
    QuickUsbClose(c->qHandle);
    // The test opened the handle itself, so it also has to clear it before the object makes a
    // proper connect.
    c->qHandle = 0;
    // There is no load to stop yet; the request stays pending through discovery and the setup
    // steps until the connect reaches its load.
    EXPECT_EQ(c->abortAll(), 1);
    LogWatch log;
    EXPECT_EQ(c->connectTo(false), 0);
    EXPECT_TRUE(log.contains("Failed to program FPGA\n"));
    EXPECT_EQ(c->connectTo(false), 1);
}

TEST_F(ConnectionTest, ProgramFpgaPassesTheFileUnchanged)
{
    ASSERT_TRUE(QuickUsbOpen(&c->qHandle, "QUSB-0"));
    const std::vector<uint8_t> exact = fixtureImage(0x42, 128);  // whole chunks only
    writeFile("exact.rbf", exact);
    EXPECT_TRUE(c->programFPGA("exact.rbf"));
    EXPECT_EQ(usbsim::fpgaBitstream(), exact);
    // 128 bytes are exactly two chunks of 64, and no empty third write may follow them.
    EXPECT_EQ(usbsim::callCount(Op::WriteFpgaData), 2u);

    writeFile("empty.rbf", {});
    EXPECT_FALSE(c->programFPGA("empty.rbf"));  // nothing configures the FPGA
}

} // namespace
