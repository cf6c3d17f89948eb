#include "stream/FifoStream.h"

#include "core/MsgLogger.h"
#include "core/RaftonCntrlDefaults.h"
#include "usbmodule.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

namespace rafton {

namespace {

// Signalled whenever a reading call returns; shared by every object, each
// waiter looks at its own object's readInProgress.
std::mutex readEndMutex;
std::condition_variable readEnded;

void awaitReadEnd(const RaftonCntrl& c)
{
    std::unique_lock<std::mutex> lock(readEndMutex);
    readEnded.wait(lock, [&] { return !c.readInProgress.load(); });
}

} // namespace

ReadScope::ReadScope(RaftonCntrl& c) : c_(c)
{
    std::lock_guard<std::recursive_mutex> lock(c_.cfgMutex);
    outer_ = c_.readInProgress.load();
    c_.readInProgress = true;
}

ReadScope::~ReadScope()
{
    {
        std::lock_guard<std::recursive_mutex> lock(c_.cfgMutex);
        c_.readInProgress = outer_;
    }
    // The object is not touched from here on: a thread waiting for the
    // read's end may free it as soon as it sees the flag down.
    std::lock_guard<std::mutex> lock(readEndMutex);
    readEnded.notify_all();
}

void endRunningRead(RaftonCntrl& c)
{
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> lock(c.cfgMutex);
            if (!c.readInProgress)
                return;
        }
        c.stopScan();
        awaitReadEnd(c);
    }
}

bool disconnectFromReads(RaftonCntrl& c)
{
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> lock(c.cfgMutex);
            if (!c.readInProgress) {
                const bool wasConnected = c.connected;
                c.connected = false;
                return wasConnected;
            }
        }
        c.stopScan();
        awaitReadEnd(c);
    }
}

uint32_t fifoCapacity(const RaftonCntrl& c)
{
    const uint32_t full = static_cast<uint32_t>(sizeof c.fifoBuf / sizeof c.fifoBuf[0]);
    return (c.fifoSize == 0 || c.fifoSize > full) ? full : c.fifoSize;
}

bool ensureResultBuffers(RaftonCntrl& c, uint64_t M)
{
    if (c.dataBufSize >= M && c.dataBuf && c.avgBuf)
        return true;
    releaseResultBuffers(c);
    if (M <= 0xFFFFFFFFu) {
        c.dataBuf = new (std::nothrow) double[M]();
        c.avgBuf = new (std::nothrow) double[M]();
    }
    if (!c.dataBuf || !c.avgBuf) {
        RAFTON_LOG(LOG_ERROR, "Failed to allocate memory of double[%llu]\n", static_cast<unsigned long long>(M));
        releaseResultBuffers(c);
        return false;
    }
    c.dataBufSize = static_cast<uint32_t>(M);
    return true;
}

bool refillFifo(RaftonCntrl& c)
{
    const uint32_t size = fifoCapacity(c);
    c.fifoPos = size;
    unsigned long asked = c.fifoReadBytes;
    if (asked < 2 || asked > 2ul * size)
        asked = 2ul * size;
    unsigned long got = asked;
    // The unit's words arrive little-endian, as the host stores them.
    if (!QuickUsbReadData(c.qHandle, reinterpret_cast<unsigned char*>(c.fifoBuf), &got))
        return false;
    // A short transfer yields only what arrived; an odd byte is dropped.
    const uint32_t words = static_cast<uint32_t>((got < asked ? got : asked) / 2);
    if (words == 0)
        return false;
    if (words < size)
        std::memmove(c.fifoBuf + (size - words), c.fifoBuf, words * sizeof c.fifoBuf[0]);
    c.fifoPos = size - words;
    return true;
}

} // namespace rafton
