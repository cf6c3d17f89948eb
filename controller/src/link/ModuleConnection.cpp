// Finding the unit's USB module, loading the FPGA, connecting and
// disconnecting.
#include "RaftonCntrl.h"

#include "core/Clock.h"
#include "core/MsgLogger.h"
#include "core/RaftonCntrlDefaults.h"
#include "link/ModuleNames.h"
#include "link/OpenModules.h"
#include "stream/FifoStream.h"
#include "usbmodule.h"

#include <cstdio>
#include <cstring>
#include <memory>

using namespace rafton;

namespace {

constexpr unsigned long NAME_LIST_SIZE = 128;
constexpr uint32_t ADC_LINK_TIMEOUT_MS = 500;
constexpr int ADC_LINK_INVERSIONS = 4;
constexpr uint16_t FIRST_HV_FIRMWARE = 0xACDC; // later designs drive the supplies

// Takes the high byte of settings register 17. Values without a case of their own, such as 0 or 3,
// get the text in the default branch.
const char* controllerRevisionText(unsigned revision)
{
    switch (revision) {
    case 1:
        return "CY7C68013A Rev A";
    case 2:
        return "CY7C68013 Rev C/D";
    case 4:
        return "CY7C68013 Rev E";
    default:
        return "CY7C68013 Rev A/B";
    }
}

// Lets unique_ptr close the file on every return path. It is not called for a null pointer, so a
// failed fopen closes nothing.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

// Picks a module and connects to it by name, with the ADC link set up. With force, a module whose
// record was not recognised is taken too. Discovery has closed the module again, so the second
// connectTo() opens it anew.
int RaftonCntrl::connectTo(bool force)
{
    if (connected) {
        RAFTON_LOG(LOG_ERROR, "Already connected to device %s\n", qDevName);
        return 0;
    }
    char* name = nullptr;
    bool recognized = false;
    if (!findVeltorDevice(name, recognized)) {
        RAFTON_LOG(LOG_ERROR, "None of Veltor devices are found to be connected to USB.\n");
        return 0;
    }
    if (!recognized && !force) {
        RAFTON_LOG(LOG_ERROR, "Device \"%s\" connected to USB is not recognized as Veltor compatible device.\n", name);
        return 0;
    }
    const int result = connectTo(name, force, true);
    if (result != 1)
        RAFTON_LOG(LOG_ERROR, "Failed to open device %s (error code %d)\n", name, result);
    return result;
}

// Tries the listed modules in turn and stops at the first with a readable record. If none has one,
// the last module that could be opened is still returned with recognized false, so a result of
// true means only that something opened. With A and C unrecognised and B held by another object,
// the result is C.
bool RaftonCntrl::findVeltorDevice(char*& name, bool& recognized)
{
    recognized = false;
    // Discovery opens and closes modules through this object's handle and
    // reads their records into its calibration image: on a connected object
    // that would end its own connection with the supplies still on.
    if (connected) {
        RAFTON_LOG(LOG_ERROR, "Already connected to device %s\n", qDevName);
        return false;
    }
    // fifoBuf serves as scratch space for the name list; a connected object, which may need it for
    // reads, has been turned away above.
    char* list = reinterpret_cast<char*>(fifoBuf);
    std::memset(list, 0, NAME_LIST_SIZE);
    if (!QuickUsbFindModules(list, NAME_LIST_SIZE))
        return false;
    const std::vector<const char*> names = moduleNames(list, NAME_LIST_SIZE);
    if (names.empty())
        return false;

    const char* lastOpened = nullptr;
    for (const char* candidate : names) {
        recognized = false;
        if (heldByOther(candidate, this))
            continue;
        if (QuickUsbOpen(&qHandle, candidate)) {
            lastOpened = candidate;
            // Any result but 1 counts as not recognised. A success also leaves that unit's
            // calibration in this object, and connectTo() reads the record again.
            recognized = readRaftonConfigParameters() == 1;
            QuickUsbClose(qHandle);
            qHandle = 0;
        }
        if (recognized)
            break;
    }
    name = const_cast<char*>(lastOpened);
    return lastOpened != nullptr;
}

// Returns the number of names and leaves the list itself in buf. A result of 0 stands for bad
// arguments, a failed search and an empty list alike.
int RaftonCntrl::getDevNames(char* buf, unsigned long len)
{
    if (!buf || len == 0)
        return 0;
    std::memset(buf, 0, len);
    if (!QuickUsbFindModules(buf, len))
        return 0;
    return static_cast<int>(moduleNames(buf, len).size());
}

// Starts a configuration, sends the file in pieces of usbPacket's size and then asks the module
// whether the FPGA is configured. An abort only ends the sending and is no failure of its own:
// that last question decides the result.
bool RaftonCntrl::programFPGA(const char* path)
{
    // An abort raised before the load ends it as well; each load takes the
    // flag down when it is over.
    struct TakeAbort {
        std::atomic<bool>& flag;
        ~TakeAbort() { flag = false; }
    } takeAbort{abortFlag};
    if (!QuickUsbStartFpgaConfiguration(qHandle)) {
        RAFTON_LOG(LOG_ERROR, "Failed to initialize FPGA configuration\n");
        return false;
    }
    // A null path takes the same way out as a file that cannot be opened.
    std::unique_ptr<std::FILE, FileCloser> file(path ? std::fopen(path, "rb") : nullptr);
    if (!file) {
        RAFTON_LOG(LOG_ERROR, "Failed to open FPGA configuration file: %s\n", path ? path : "");
        return false;
    }
    bool failed = false;
    while (!abortFlag) {
        const std::size_t count = std::fread(usbPacket, 1, sizeof usbPacket, file.get());
        // fread returns 0 both at the end of the file and on an error; ferror tells them apart.
        if (count == 0 && std::ferror(file.get())) {
            RAFTON_LOG(LOG_ERROR, "Failed to read data from FPGA configuration file: %s\n", path);
            failed = true;
            break;
        }
        if (count == 0)
            break;
        if (!QuickUsbWriteFpgaData(qHandle, usbPacket, count)) {
            RAFTON_LOG(LOG_ERROR, "Failed to write FPGA configuration data into QuickUSB\n");
            failed = true;
            break;
        }
        // A short piece is the last one and has already been sent; what remains is to tell the end
        // of the file from a read error. A file that is an exact multiple of the packet size ends
        // with a count of 0 in the next round instead.
        if (count < sizeof usbPacket) {
            if (std::ferror(file.get())) {
                RAFTON_LOG(LOG_ERROR, "Failed to read data from FPGA configuration file: %s\n", path);
                failed = true;
            }
            break;
        }
    }
    file.reset();
    if (failed)
        return false;

    int isConfigured = 0;
    if (!QuickUsbIsFpgaConfigured(qHandle, &isConfigured)) {
        RAFTON_LOG(LOG_ERROR, "Failed to check if FPGA was configured correctly\n");
        return false;
    }
    return isConfigured != 0;
}

// Opens the named module, checks its identity and record, loads the FPGA, writes the default
// configuration and switches on the supplies. Returns 1 or 0. The order matters: the settings must
// stand before the load, and the configuration can be written only to a loaded FPGA. With force,
// the result of reading the record and the serial prefix are not checked.
int RaftonCntrl::connectTo(char* name, bool force, bool initAdc)
{
    if (connected) {
        RAFTON_LOG(LOG_ERROR, "Already connected to device %s\n", qDevName);
        return 0;
    }
    // disconnect() undoes whatever was reached so far. It can return 1 here, so the result 0 is
    // given separately.
    auto fail = [this]() {
        disconnect();
        return 0;
    };
    const char* shownName = name ? name : "";

    if (!QuickUsbGetDriverVersion(&qusbDriverVer[0], &qusbDriverVer[1], &qusbDriverVer[2]))
        RAFTON_LOG(LOG_ERROR, "Failed to get driver version\n");

    if (!name || !QuickUsbOpen(&qHandle, name)) {
        setText(qDevName, sizeof qDevName, "-");
        RAFTON_LOG(LOG_ERROR, "Cannot open device: %s\n", shownName);
        return fail();
    }
    // Marked as held right after opening, so that discovery by another object skips this module;
    // disconnect() releases it.
    holdModule(name, this);
    std::memset(qDevName, 0, sizeof qDevName);
    std::strncpy(qDevName, name, 8);

    struct Descriptor {
        unsigned char index;
        char* field;
        const char* what;
    };
    const Descriptor descriptors[3] = {
        {1, qusbMake, "Manufacturer"}, {2, qusbModel, "Model"}, {3, qusbSerial, "Serial"}};
    for (const Descriptor& d : descriptors) {
        const bool ok = QuickUsbGetStringDescriptor(qHandle, d.index, d.field, 128) != 0;
        // Set before the result is looked at, so the text ends inside its 128 bytes whether or not
        // the call succeeded.
        d.field[127] = '\0';
        if (!ok) {
            RAFTON_LOG(LOG_ERROR, "Failed to get device descriptor (%s String) for device: %s\n", d.what, shownName);
            return fail();
        }
    }

    uint16_t setting = 0;
    if (!QuickUsbReadSetting(qHandle, 17, &setting)) {
        RAFTON_LOG(LOG_ERROR, "Failed to read settings register 17 for device: %s\n", shownName);
        return fail();
    }
    // Bit 7 holds the speed and the high byte the chip revision: 0x0180 means high speed and
    // revision 1.
    qusbHSpeed = (setting & 0x80) != 0;
    setText(qusbHWRev, sizeof qusbHWRev, controllerRevisionText(setting >> 8));

    const int record = readRaftonConfigParameters();
    if (!force) {
        // These two come from a magic word of all ones or all zeros.
        if (record == -1 || record == 0) {
            RAFTON_LOG(LOG_ERROR, "Device on USB is not initialized\n");
            return fail();
        }
        if (record == -5) {
            RAFTON_LOG(LOG_ERROR, "Device on USB contains unknown memory format version\n");
            return fail();
        }
        if (record != 1) {
            RAFTON_LOG(LOG_ERROR, "Device on USB is not recognized (0x%08X)\n", static_cast<unsigned>(record));
            return fail();
        }
        if (std::strncmp(devName, "KV3", 3) != 0) {
            RAFTON_LOG(LOG_ERROR, "Device on USB (%s) is not compatible with driver\n", devName);
            return fail();
        }
        RAFTON_LOG(LOG_MESSAGE, "Connecting to Veltor %s\n", devName);
    }

    if (!QuickUsbWriteSetting(qHandle, 1, 1)) {
        RAFTON_LOG(LOG_ERROR, "Failed to set High-speed port data width to 16 bits for device: %s\n", shownName);
        return fail();
    }
    if (!QuickUsbWriteSetting(qHandle, 3, 0xFA)) {
        RAFTON_LOG(LOG_ERROR, "Failed to set GPIF Master mode for device: %s\n", shownName);
        return fail();
    }
    if (!QuickUsbWriteSetting(qHandle, 4, 0)) {
        RAFTON_LOG(LOG_ERROR, "Failed to set FPGA configuration scheme to Altera Passive Serial for device: %s\n",
                   shownName);
        return fail();
    }

    // The file names are relative, so the files are looked for in the process's working directory.
    if (!programFPGA(secondVariant ? "KV358.rbf" : "KV347.rbf")) {
        RAFTON_LOG(LOG_ERROR, "Failed to program FPGA\n");
        return fail();
    }

    // A high-speed link uses a 16 KB FIFO and 32 KB reads, a slower one 64 KB and 128 KB; a read
    // is twice the FIFO size in both cases.
    fifoSize = qusbHSpeed ? 0x4000 : 0x10000;
    fifoReadBytes = qusbHSpeed ? 0x8000 : 0x20000;
    fifoPos = fifoSize;
    releaseBuffers(*this);

    // Held until the function returns. A failure below calls disconnect(), which locks the same
    // mutex again on this thread; that works only because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    setDefaultConfigParameters();
    if (!writeFpgaConfigParameters(true, true)) {
        RAFTON_LOG(LOG_ERROR, "Failed to update initial Rafton config parameters\n");
        return fail();
    }

    if (initAdc) {
        // Each round flips soft_adc, sends it and waits until the link is no longer busy. The
        // number of flips is even, so soft_adc ends at the value it had before the loop.
        for (int i = 0; i < ADC_LINK_INVERSIONS; ++i) {
            soft_adc = !soft_adc;
            if (!writeFpgaConfigParameters(false, false)) {
                RAFTON_LOG(LOG_ERROR, "Failed to %s soft_adc\n", soft_adc ? "set" : "reset");
                return fail();
            }
            // The link answers within a few read-backs; the loop polls
            // without a pause, as the unit expects.
            const uint32_t start = tickCountMs();
            bool read = readFpgaConfigParameters();
            // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to
            // 0x10 is 32 ms. A failed read also ends the loop and is told apart below.
            while (read && serialTrasceiverBusy && tickCountMs() - start < ADC_LINK_TIMEOUT_MS)
                read = readFpgaConfigParameters();
            if (!read) {
                RAFTON_LOG(LOG_ERROR, "Failed to read config data from FPGA\n");
                return fail();
            }
            if (serialTrasceiverBusy) {
                RAFTON_LOG(LOG_ERROR, "FPGA's serial trasceiver is permanently busy\n");
                return fail();
            }
        }
    }

    // A v_a_def of 0 leaves the supply fields as the defaults set them. The firmware comparison is
    // strict, so 0xACDC itself does not enable them. The write that follows is made in every case.
    if (v_a_def != 0) {
        if (secondVariant) {
            hvps_ctl1 = 7;
            hvps_ctl2 = 7;
        } else if (fpgaFirmwareID > FIRST_HV_FIRMWARE) {
            hvps_en = true;
            hvps_neg = true;
        }
    }
    if (!writeFpgaConfigParameters(false, false)) {
        RAFTON_LOG(LOG_ERROR, "Failed to turn on HVPS\n");
        return fail();
    }
    // Set last, so the object never counts as connected while a step can still fail.
    connected = true;
    return 1;
}

// Ends a connection and also cleans up after a failed connectTo(), so it has to work at any stage
// of connecting. The supplies are switched off while qHandle is still valid, since that write goes
// through the module. Returns 0 when the close fails, or when a connected unit did not take the
// switch-off.
int RaftonCntrl::disconnect()
{
    // A read on another thread is stopped and has returned before the
    // buffers and the module go.
    const bool wasConnected = disconnectFromReads(*this);
    releaseBuffers(*this);
    scanSamplesAcquired = 0;

    resetModuleIdentity(*this);
    i2cMemValid = false;
    resetCalibrationImage(*this);

    bool suppliesOff;
    {
        // The lock covers both the changed fields and their write, so no other holder of cfgMutex
        // can alter them in between.
        std::lock_guard<std::recursive_mutex> lock(cfgMutex);
        hvps_en = false;
        hvps_pos = false;
        hvps_neg = false;
        hvps_ctl1 = 0;
        hvps_ctl2 = 0;
        suppliesOff = writeFpgaConfigParameters(false, false);
    }
    if (!suppliesOff)
        RAFTON_LOG(LOG_ERROR, "Failed to turn off HVPS\n");

    // The handle is cleared and the module released even when closing fails, so the object is
    // ready for a new connection attempt.
    const bool closed = QuickUsbClose(qHandle) != 0;
    qHandle = 0;
    releaseModules(this);
    if (!closed) {
        RAFTON_LOG(LOG_ERROR, "Failed to properly close QuickUSB connection to Rafton\n");
        return 0;
    }
    // The supplies may still be on: a connected unit that did not take the
    // switch-off block is not reported as safely disconnected.
    return wasConnected && !suppliesOff ? 0 : 1;
}
