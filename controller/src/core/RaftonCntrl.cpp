// Lifetime of the controller object and its logging members.
#include "RaftonCntrl.h"

#include "core/Clock.h"
#include "core/MsgLogger.h"
#include "core/RaftonCntrlDefaults.h"
#include "link/OpenModules.h"
#include "stream/FifoStream.h"
#include "usbmodule.h"

#include <cstring>

using namespace rafton;

const char RaftonCntrl::API_VERSION[] = "2.5.0";
const uint32_t RaftonCntrl::I2C_MAGIC_STRING = 0xB070AAA0u;

RaftonCntrl::RaftonCntrl()
    : scanSamplesAcquired(0), scanSamplesTotal(0), scanStartTime(0), run_en(false), stopRequested(false),
      readInProgress(false)
{
    writeLogHeader();

    qHandle = 0;
    resetModuleIdentity(*this);

    // Later members read the image and the block before any connect, so they
    // start from the values a disconnect and a connect's defaults give.
    hwFlags = 0;
    resetCalibrationImage(*this);

    std::memset(usbPacket, 0, sizeof usbPacket);
    fifoSize = 0x10000;
    fifoReadBytes = 0x20000;
    fifoPos = 0x10000;
    dataBuf = nullptr;
    avgBuf = nullptr;
    dataBufSize = 0;
    vTable = nullptr;
    vTableSize = 0;

    scanStartTime = static_cast<int32_t>(wallSeconds());
    scanSweepFreq = -1.0;
    scanTimeDuration = -1.0;
    scanSyncFreq = -1.0;
    scanMemorySize = 0;

    abortFlag = false;
    calProgress = 0;
    connected = false;
    i2cMemValid = false;
    secondVariant = false;
    trmRangeOption = false;
    settlingAuto = true;
    vFromAdc = false;
    avgSweeps = 1;
    trmAvg = false;
    trmAvgGroup = 0;

    setDefaultConfigParameters();
    dac_val = 0;
    fpgaFirmwareID = 0;
    serialTrasceiverBusy = false;
    sync_frq_high = false;
    sync_frq_low = false;
    sync_frq_locked = false;
    sync_frq8 = 0;

    if (!QuickUsbGetDllVersion(&qusbDllVer[0], &qusbDllVer[1], &qusbDllVer[2]))
        RAFTON_LOG(LOG_ERROR, "Failed to get dll version\n");
}

RaftonCntrl::~RaftonCntrl()
{
    // A read on another thread ends on a stop before anything is freed; with
    // none running the unit and the module are left as they are.
    endRunningRead(*this);
    // A module left open is no longer held by anyone.
    releaseModules(this);
    releaseBuffers(*this);
}

int RaftonCntrl::getCalibrationProgress() const { return calProgress; }

int RaftonCntrl::setLogging(int mode) { return setLogMode(mode); }

char* RaftonCntrl::getLogFileName() { return logFileName(); }
