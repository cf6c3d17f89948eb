// Test-only control of the simulated control unit behind the USB module
// library: scenarios (which modules are attached and what they report),
// fault injection on any operation, and the journal of every call.
#ifndef USBMODULE_CONTROL_H
#define USBMODULE_CONTROL_H

#include "usbmodule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace usbsim {

enum class Op {
    FindModules, Open, Close, GetDllVersion, GetDriverVersion, GetStringDescriptor, ReadSetting, WriteSetting,
    StartFpgaConfiguration, WriteFpgaData, IsFpgaConfigured, WriteData, ReadData, WriteI2C, ReadI2C,
    WriteRS232, ReadRS232, FlushRS232, GetNumRS232, SetRS232BaudRate,
    Count
};
USBMODULE_API const char* opName(Op op);

struct ModuleIdentity {
    std::string name = "QUSB-0";
    std::string make = "Kestrane Instruments";
    std::string model = "QUSB2 Interface Module";
    std::string serial = "0001234";
    bool highSpeed = false;
    uint8_t controllerRevision = 4;
};

struct JournalEntry {
    Op op;
    UsbModuleHandle handle;
    std::vector<long> args;      // scalar arguments (index, address, length, port, baud...)
    std::vector<uint8_t> data;   // bytes written, or bytes handed back by a read
    std::string text;            // module name for Open; descriptor text
    int result;
};

// Back to the default scenario: one full-speed module with a valid record,
// no faults, no journal kept, paced data.
USBMODULE_API void reset();
USBMODULE_API void setModules(const std::vector<ModuleIdentity>& modules);
USBMODULE_API std::vector<ModuleIdentity> modules();

// The nth call of op from now on (1 = the next one) fails; each call of this
// adds one more failing call.
USBMODULE_API void failOnCall(Op op, unsigned nth);
// Every call of op fails until clearFaults.
USBMODULE_API void failAlways(Op op);
USBMODULE_API void clearFaults();
// Calls of op since the last reset.
USBMODULE_API unsigned callCount(Op op);

// The journal and each module's history of blocks (packetsWritten) are kept
// only while a test asks for them: off after reset, so a long session against
// the simulated unit keeps its memory flat. Turning it off drops both.
USBMODULE_API void recordJournal(bool on);
USBMODULE_API std::vector<JournalEntry> journal();
USBMODULE_API void clearJournal();

USBMODULE_API void setDllVersion(uint16_t major, uint16_t minor, uint16_t build);
USBMODULE_API void setDriverVersion(uint16_t major, uint16_t minor, uint16_t build);

// Instant pacing for tests; paced like the real unit otherwise (the default).
USBMODULE_API void setInstantPacing(bool instant);

// Handle of an open module by name, 0 when it is not open.
USBMODULE_API UsbModuleHandle handleOf(const std::string& moduleName);

} // namespace usbsim

#endif
