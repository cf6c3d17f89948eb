/*
 * Exercises the simulated USB module through the library's own calls, while the usbsim functions
 * set up modules, versions and faults and read back the journal of calls. Library calls return
 * nonzero on success and 0 on failure. A test opens a module by a listed name and passes the
 * handle it gets to later calls. The simulator's state is shared by the whole process, so the
 * fixture resets it before each test.
 */
#include "usbmodule.h"
#include "usbmodule_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        usbsim::reset();
        usbsim::recordJournal(true);
    }
};

// Names lie end to end, each closed by a zero byte, and an empty name ends the list: "QUSB-1", 0,
// "QUSB-2", 0, 0. The buffer must hold that final zero or the loop runs past its end.
std::vector<std::string> listedNames(const char* list)
{
    std::vector<std::string> names;
    for (const char* name = list; *name; name += std::strlen(name) + 1)
        names.emplace_back(name);
    return names;
}

TEST_F(ModuleTest, DefaultScenarioListsOneFullSpeedModule)
{
    char list[128] = {};
    ASSERT_NE(QuickUsbFindModules(list, sizeof list), 0);
    ASSERT_EQ(listedNames(list), std::vector<std::string>{"QUSB-0"});

    UsbModuleHandle handle = 0;
    ASSERT_NE(QuickUsbOpen(&handle, "QUSB-0"), 0);
    EXPECT_NE(handle, 0u);
    uint16_t setting = 0;
    // Bit 7 of setting 17 tells high speed from full speed, and the high byte carries a number of
    // its own, here 4.
    ASSERT_NE(QuickUsbReadSetting(handle, 17, &setting), 0);
    EXPECT_EQ(setting & 0x80, 0) << "full speed";
    EXPECT_EQ(setting >> 8, 4);
}

TEST_F(ModuleTest, ScenarioModulesReportTheirOwnIdentity)
{
    usbsim::ModuleIdentity fast{"QUSB-1", "Maker", "Model X", "S-77", true, 2};
    usbsim::ModuleIdentity slow{"QUSB-2", "Other", "Model Y", "S-78", false, 1};
    usbsim::setModules({fast, slow});
    char list[128] = {};
    ASSERT_NE(QuickUsbFindModules(list, sizeof list), 0);
    EXPECT_EQ(listedNames(list), (std::vector<std::string>{"QUSB-1", "QUSB-2"}));

    UsbModuleHandle h1 = 0, h2 = 0;
    ASSERT_NE(QuickUsbOpen(&h1, "QUSB-1"), 0);
    ASSERT_NE(QuickUsbOpen(&h2, "QUSB-2"), 0);
    EXPECT_NE(h1, h2);
    // String index 1 is the maker, 2 the model and 3 the serial number. Both modules are open at
    // once, so a mix-up between handles would show.
    const struct {
        UsbModuleHandle handle;
        unsigned char index;
        const char* text;
    } descriptors[] = {{h1, 1, "Maker"}, {h1, 2, "Model X"}, {h1, 3, "S-77"}, {h2, 1, "Other"}, {h2, 3, "S-78"}};
    for (const auto& d : descriptors) {
        char text[128] = {};
        ASSERT_NE(QuickUsbGetStringDescriptor(d.handle, d.index, text, sizeof text), 0);
        EXPECT_STREQ(text, d.text);
    }
    uint16_t setting = 0;
    ASSERT_NE(QuickUsbReadSetting(h1, 17, &setting), 0);
    // The identity's last field, 2, in the high byte and the high-speed flag in bit 7: 0x0200 +
    // 0x80.
    EXPECT_EQ(setting, 0x0280);

    char none[128] = {};
    usbsim::setModules({});
    // Finding no module counts as failure, not as success with an empty list.
    EXPECT_EQ(QuickUsbFindModules(none, sizeof none), 0);
}

TEST_F(ModuleTest, VersionsAreNonzeroAndConfigurable)
{
    uint16_t v[3] = {};
    ASSERT_NE(QuickUsbGetDllVersion(&v[0], &v[1], &v[2]), 0);
    // Joining the parts with OR demands only that one of them is nonzero.
    EXPECT_NE(v[0] | v[1] | v[2], 0);
    usbsim::setDriverVersion(7, 8, 9);
    ASSERT_NE(QuickUsbGetDriverVersion(&v[0], &v[1], &v[2]), 0);
    EXPECT_EQ(v[0], 7);
    EXPECT_EQ(v[1], 8);
    EXPECT_EQ(v[2], 9);
}

// Every operation that takes a handle fails on handle 0, an unknown handle
// and a closed module's handle.
TEST_F(ModuleTest, InvalidHandlesFailEveryOperation)
{
    UsbModuleHandle open = 0;
    ASSERT_NE(QuickUsbOpen(&open, "QUSB-0"), 0);
    // Keeps the value of a handle that was once valid, so the table also covers use after closing,
    // including a second Close.
    UsbModuleHandle closed = open;
    ASSERT_NE(QuickUsbClose(closed), 0);

    unsigned char bytes[64] = {};
    char text[128] = {};
    uint16_t word = 0;
    int flag = 0;
    unsigned long length = 64;
    // Wraps calls of different signatures in one form that takes just the handle. The buffers are
    // shared by reference, so the entries that pass word as a length set it again first.
    const std::vector<std::pair<const char*, std::function<int(UsbModuleHandle)>>> operations = {
        {"Close", [](UsbModuleHandle h) { return QuickUsbClose(h); }},
        {"GetStringDescriptor", [&](UsbModuleHandle h) { return QuickUsbGetStringDescriptor(h, 1, text, 128); }},
        {"ReadSetting", [&](UsbModuleHandle h) { return QuickUsbReadSetting(h, 17, &word); }},
        {"WriteSetting", [](UsbModuleHandle h) { return QuickUsbWriteSetting(h, 1, 1); }},
        {"StartFpgaConfiguration", [](UsbModuleHandle h) { return QuickUsbStartFpgaConfiguration(h); }},
        {"WriteFpgaData", [&](UsbModuleHandle h) { return QuickUsbWriteFpgaData(h, bytes, 64); }},
        {"IsFpgaConfigured", [&](UsbModuleHandle h) { return QuickUsbIsFpgaConfigured(h, &flag); }},
        {"WriteData", [&](UsbModuleHandle h) { return QuickUsbWriteData(h, bytes, 64); }},
        {"ReadData", [&](UsbModuleHandle h) { return QuickUsbReadData(h, bytes, &length); }},
        {"WriteI2C", [&](UsbModuleHandle h) { return QuickUsbWriteI2C(h, 0x51, bytes, 2); }},
        {"ReadI2C", [&](UsbModuleHandle h) { word = 4; return QuickUsbReadI2C(h, 0x51, bytes, &word); }},
        {"WriteRS232", [&](UsbModuleHandle h) { return QuickUsbWriteRS232(h, 0, text, 1); }},
        {"ReadRS232", [&](UsbModuleHandle h) { word = 1; return QuickUsbReadRS232(h, 0, text, &word); }},
        {"FlushRS232", [](UsbModuleHandle h) { return QuickUsbFlushRS232(h, 0); }},
        {"GetNumRS232", [&](UsbModuleHandle h) { return QuickUsbGetNumRS232(h, 0, &word); }},
        {"SetRS232BaudRate", [](UsbModuleHandle h) { return QuickUsbSetRS232BaudRate(h, 9600); }},
    };
    // 16 operations on 3 handles make 48 calls, each expected to return 0.
    for (const auto& [name, call] : operations)
        for (UsbModuleHandle handle : {UsbModuleHandle(0), UsbModuleHandle(0xDEAD), closed})
            EXPECT_EQ(call(handle), 0) << name << " on handle " << handle;
}

TEST_F(ModuleTest, NthCallFailsAndTheJournalRecordsEverything)
{
    // The count covers calls of this operation only: Open does not use it up, and the third
    // ReadSetting works again.
    usbsim::failOnCall(usbsim::Op::ReadSetting, 2);
    UsbModuleHandle handle = 0;
    ASSERT_NE(QuickUsbOpen(&handle, "QUSB-0"), 0);
    uint16_t setting = 0;
    EXPECT_NE(QuickUsbReadSetting(handle, 17, &setting), 0);
    EXPECT_EQ(QuickUsbReadSetting(handle, 17, &setting), 0);
    EXPECT_NE(QuickUsbReadSetting(handle, 17, &setting), 0);
    // A failed Open must leave handle as it was, because the journal checks and the final Close
    // below still use it.
    EXPECT_EQ(QuickUsbOpen(&handle, "NO-SUCH"), 0);

    const auto calls = usbsim::journal();
    // One Open, three ReadSetting and the failed Open; the usbsim calls themselves are not
    // recorded. The size is asserted first, since the entries are indexed below.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].op, usbsim::Op::Open);
    EXPECT_EQ(calls[0].text, "QUSB-0");
    EXPECT_EQ(calls[0].result, 1);
    const int results[] = {1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[1 + i].op, usbsim::Op::ReadSetting);
        EXPECT_EQ(calls[1 + i].handle, handle);
        EXPECT_EQ(calls[1 + i].args.at(0), 17);
        EXPECT_EQ(calls[1 + i].result, results[i]);
    }
    EXPECT_EQ(calls[4].text, "NO-SUCH");
    EXPECT_EQ(calls[4].result, 0);
    // The call that was made to fail is counted too.
    EXPECT_EQ(usbsim::callCount(usbsim::Op::ReadSetting), 3u);

    usbsim::failAlways(usbsim::Op::Close);
    // A Close that fails leaves the module open, so the same handle can be closed once the fault
    // is cleared.
    EXPECT_EQ(QuickUsbClose(handle), 0);
    usbsim::clearFaults();
    EXPECT_NE(QuickUsbClose(handle), 0);
}

TEST_F(ModuleTest, ListThatDoesNotFitFails)
{
    usbsim::setModules({{"QUSB-0"}, {"QUSB-1"}});
    char list[10] = {};
    // Two names of 7 bytes each and the final zero need 15 bytes. One name would fit into the 10
    // given, but the call fails instead of reporting a shortened list as success.
    EXPECT_EQ(QuickUsbFindModules(list, sizeof list), 0);
}

} // namespace
