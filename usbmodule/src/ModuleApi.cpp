// The module library's operations over the simulated modules. Every call is
// counted, may be made to fail by a test, and lands in the journal.
#include "SimState.h"
#include "usbmodule.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace usbsim;
using namespace usbsim::detail;

namespace {

using Lock = std::unique_lock<std::mutex>;

// Callers must hold the state mutex, since this appends to the shared journal. It hands the result
// back so that each exit of an operation can record and return in one statement.
int finish(JournalEntry entry, int result)
{
    entry.result = result;
    if (state().journalling)
        state().journal.push_back(std::move(entry));
    return result;
}

JournalEntry entryFor(Op op, UsbModuleHandle handle, std::vector<long> args = {})
{
    JournalEntry e{};
    e.op = op;
    e.handle = handle;
    e.args = std::move(args);
    e.result = 0;
    return e;
}

// Runs body on the open module of handle unless the call is made to fail or
// the handle is not an open module's.
template <class Body>
int onModule(Op op, UsbModuleHandle handle, JournalEntry entry, Body body)
{
    // Held until the result is journalled, so calls from several threads do not interleave. The
    // body receives the lock itself because readStream has to release it while it waits.
    Lock lock(state().mutex);
    // Comes before the handle lookup, so a planned failure ends the call before the body can touch
    // a module, whatever the handle.
    if (injectFailure(op))
        return finish(std::move(entry), 0);
    SimModule* module = openModule(handle);
    if (!module)
        return finish(std::move(entry), 0);
    // The body gets the entry by reference and may add what it read; the entry is moved away only
    // afterwards. A body that waited may return after the module was destroyed, so module must not
    // be used past this point.
    const int result = body(*module, entry, lock);
    return finish(std::move(entry), result);
}

// The stream's synchronised sweeps follow the TTL input's period.
void followTtl(SimModule& m) { m.stream.ttlPeriod = m.ttl.status(m.fpga.firmwareId).periodCounts; }

// Measured data: waits (paced) until the unit has words or a while has
// passed, then hands out what is ready, padded as the unit pads. Only the
// byte count goes to the journal: the payload would swamp it.
int readStream(UsbModuleHandle handle, unsigned char* data, unsigned long* length, JournalEntry& e, Lock& lock)
{
    using Clock = std::chrono::steady_clock;
    SimModule* m = openModule(handle);
    // Bounds the wait: with no words due, a paced read goes on after about 20 ms with whatever the
    // stream hands out.
    const auto deadline = Clock::now() + std::chrono::milliseconds(20);
    if (m)
        followTtl(*m);
    // Each pass works out the due time afresh, because a wake-up may come from a new block, a
    // close or a pacing change, or for no reason at all. Instant pacing skips the loop altogether.
    while (m && !state().instantPacing) {
        const auto now = Clock::now();
        const auto due = m->stream.nextDue(m->fpga, now, false);
        if (due <= now || now >= deadline)
            break;
        // Waiting releases the mutex, which lets other threads write blocks or close the module
        // meanwhile.
        state().wake.wait_until(lock, std::min(due, deadline));
        // The module may have been closed or replaced during the wait, so the old pointer cannot
        // be trusted and the handle is looked up again. The TTL period may have changed too and is
        // copied anew.
        m = openModule(handle);
        if (m)
            followTtl(*m);
    }
    // Closed while waiting: the read fails and leaves *length as the caller set it.
    if (!m)
        return 0;
    const unsigned long asked = *length;
    unsigned long got;
    // take writes 16-bit words, but the caller's byte buffer may start at an odd address. Such a
    // buffer is filled through an aligned vector and a byte copy instead.
    if (reinterpret_cast<std::uintptr_t>(data) % alignof(uint16_t) == 0) {
        got = m->stream.take(reinterpret_cast<uint16_t*>(data), asked, m->fpga, state().instantPacing);
    } else {
        // The extra word makes room for an odd request: 5 bytes give 5 / 2 + 1 = 3 words, which is
        // 6 bytes.
        std::vector<uint16_t> words(asked / 2 + 1);
        got = m->stream.take(words.data(), asked, m->fpga, state().instantPacing);
        std::memcpy(data, words.data(), got);
    }
    // An odd count ends in half a word, and that last byte is handed out as 0: with 7 bytes,
    // data[6] is cleared.
    if (got % 2 == 1)
        data[got - 1] = 0;
    *length = got;
    e.args.push_back(static_cast<long>(got));
    // Success does not depend on the count, so callers have to look at *length to learn how much
    // arrived.
    return 1;
}

} // namespace

extern "C" {

int QuickUsbFindModules(char* nameList, unsigned long length)
{
    Lock lock(state().mutex);
    JournalEntry entry = entryFor(Op::FindModules, 0, {static_cast<long>(length)});
    if (injectFailure(Op::FindModules) || !nameList)
        return finish(std::move(entry), 0);
    std::string list;
    for (const auto& m : state().modules) {
        list += m->identity.name;
        list += '\0';
    }
    list += '\0';
    // The size includes both kinds of terminator: a single module named "A" makes 'A', NUL, NUL,
    // so length 3 is enough and 2 fails. Having no modules is a failure as well, not an empty
    // list. Nothing is written to nameList in either case.
    if (state().modules.empty() || list.size() > length)
        return finish(std::move(entry), 0);
    std::memcpy(nameList, list.data(), list.size());
    entry.data.assign(list.begin(), list.end());
    return finish(std::move(entry), 1);
}

int QuickUsbOpen(UsbModuleHandle* handle, const char* devName)
{
    Lock lock(state().mutex);
    JournalEntry entry = entryFor(Op::Open, 0);
    // Set before any check, so the journal shows the requested name for failed opens too; a null
    // name is recorded as empty text.
    entry.text = devName ? devName : "";
    if (injectFailure(Op::Open) || !handle || !devName)
        return finish(std::move(entry), 0);
    SimModule* module = moduleNamed(devName);
    if (!module)
        return finish(std::move(entry), 0);
    // Opening a module that is already open succeeds and returns the same handle. Opens are not
    // counted, so a single close ends it for every holder of that handle. A fresh open takes a new
    // number, which keeps a handle from before the close from matching.
    if (!module->open) {
        module->open = true;
        module->handle = state().nextHandle++;
    }
    *handle = module->handle;
    entry.handle = module->handle;
    return finish(std::move(entry), 1);
}

int QuickUsbClose(UsbModuleHandle handle)
{
    return onModule(Op::Close, handle, entryFor(Op::Close, handle), [](SimModule& m, JournalEntry&, Lock&) {
        m.open = false;
        m.handle = 0;
        // Wakes a read that is waiting in readStream, so it finds its handle gone and fails now
        // rather than at its deadline.
        state().wake.notify_all();
        return 1;
    });
}

int QuickUsbGetDllVersion(uint16_t* major, uint16_t* minor, uint16_t* build)
{
    Lock lock(state().mutex);
    JournalEntry entry = entryFor(Op::GetDllVersion, 0);
    if (injectFailure(Op::GetDllVersion) || !major || !minor || !build)
        return finish(std::move(entry), 0);
    *major = state().dllVersion[0];
    *minor = state().dllVersion[1];
    *build = state().dllVersion[2];
    return finish(std::move(entry), 1);
}

int QuickUsbGetDriverVersion(uint16_t* major, uint16_t* minor, uint16_t* build)
{
    Lock lock(state().mutex);
    JournalEntry entry = entryFor(Op::GetDriverVersion, 0);
    if (injectFailure(Op::GetDriverVersion) || !major || !minor || !build)
        return finish(std::move(entry), 0);
    *major = state().driverVersion[0];
    *minor = state().driverVersion[1];
    *build = state().driverVersion[2];
    return finish(std::move(entry), 1);
}

int QuickUsbGetStringDescriptor(UsbModuleHandle handle, unsigned char index, char* buffer, uint16_t length)
{
    return onModule(Op::GetStringDescriptor, handle, entryFor(Op::GetStringDescriptor, handle, {index, length}),
                    [&](SimModule& m, JournalEntry& e, Lock&) {
                        const std::string* text = index == 1 ? &m.identity.make
                                                  : index == 2 ? &m.identity.model
                                                  : index == 3 ? &m.identity.serial
                                                               : nullptr;
                        // The text must fit whole with its NUL; it is never cut short. A serial of
                        // 3 characters needs length 4. An index outside 1 to 3 leaves text null
                        // and fails here.
                        if (!text || !buffer || length == 0 || text->size() + 1 > length)
                            return 0;
                        std::memcpy(buffer, text->c_str(), text->size() + 1);
                        e.text = *text;
                        return 1;
                    });
}

int QuickUsbReadSetting(UsbModuleHandle handle, uint16_t address, uint16_t* value)
{
    return onModule(Op::ReadSetting, handle, entryFor(Op::ReadSetting, handle, {address}),
                    [&](SimModule& m, JournalEntry& e, Lock&) {
                        // Setting 17 is the only one that can be read. Revision 2 gives 0x0280 on
                        // a high-speed connection and 0x0200 otherwise.
                        if (!value || address != 17)
                            return 0;
                        *value = static_cast<uint16_t>((m.identity.controllerRevision << 8) | (m.identity.highSpeed ? 0x80 : 0));
                        e.args.push_back(*value);
                        return 1;
                    });
}

int QuickUsbWriteSetting(UsbModuleHandle handle, uint16_t address, uint16_t value)
{
    // Accepts any address and value but stores neither in the module: the write shows up in the
    // journal only, and QuickUsbReadSetting does not reflect it.
    return onModule(Op::WriteSetting, handle, entryFor(Op::WriteSetting, handle, {address, value}),
                    [](SimModule&, JournalEntry&, Lock&) { return 1; });
}

int QuickUsbStartFpgaConfiguration(UsbModuleHandle handle)
{
    return onModule(Op::StartFpgaConfiguration, handle, entryFor(Op::StartFpgaConfiguration, handle),
                    [](SimModule& m, JournalEntry&, Lock&) { return m.fpga.startConfiguration(); });
}

int QuickUsbWriteFpgaData(UsbModuleHandle handle, unsigned char* data, unsigned long length)
{
    return onModule(Op::WriteFpgaData, handle, entryFor(Op::WriteFpgaData, handle, {static_cast<long>(length)}),
                    [&](SimModule& m, JournalEntry&, Lock&) {
                        // A null pointer is accepted for an empty write. The image bytes are not
                        // journalled, only their count.
                        if (!data && length > 0)
                            return 0;
                        return m.fpga.writeConfigData(data, length);
                    });
}

int QuickUsbIsFpgaConfigured(UsbModuleHandle handle, int* isConfigured)
{
    return onModule(Op::IsFpgaConfigured, handle, entryFor(Op::IsFpgaConfigured, handle),
                    [&](SimModule& m, JournalEntry& e, Lock&) {
                        if (!isConfigured)
                            return 0;
                        *isConfigured = m.fpga.configured() ? 1 : 0;
                        e.args.push_back(*isConfigured);
                        return 1;
                    });
}

int QuickUsbWriteData(UsbModuleHandle handle, unsigned char* data, unsigned long length)
{
    // The bytes are journalled even when the call is made to fail, so a test
    // sees which block was lost.
    JournalEntry entry = entryFor(Op::WriteData, handle, {static_cast<long>(length)});
    // Longer writes are journalled by length alone, which bounds the copy; writeBlock refuses them
    // anyway. Shorter ones are refused too, but their bytes are kept.
    if (data && length <= 64)
        entry.data.assign(data, data + length);
    return onModule(Op::WriteData, handle, std::move(entry),
                    [&](SimModule& m, JournalEntry&, Lock&) {
                        if (!data)
                            return 0;
                        // Copied before writeBlock replaces the block, because the TTL input and
                        // the stream both need the old settings beside the new ones.
                        const UnitBlock previous = m.fpga.block;
                        const int result = m.fpga.writeBlock(data, length);
                        // Kept only while journalling, so a long session without the journal does
                        // not pile up packets.
                        if (result && state().journalling)
                            m.fpga.written.push_back(m.fpga.lastPacket);
                        if (result) {
                            // The order matters: the TTL input takes the block first, followTtl
                            // then copies the resulting period, and onBlock runs last with that
                            // period already in the stream.
                            m.ttl.blockWritten(previous, m.fpga.block, m.fpga.firmwareId);
                            followTtl(m);
                            m.stream.onBlock(previous, m.fpga);
                        }
                        // A new block can change when the next words are due, so a waiting read
                        // must work out its due time again. After a refused block the waiter just
                        // recalculates and goes on.
                        state().wake.notify_all();
                        return result;
                    });
}

int QuickUsbReadData(UsbModuleHandle handle, unsigned char* data, unsigned long* length)
{
    // A null length is journalled as -1, since there is no requested size to record.
    return onModule(Op::ReadData, handle,
                    entryFor(Op::ReadData, handle, {length ? static_cast<long>(*length) : -1}),
                    [&](SimModule& m, JournalEntry& e, Lock& lock) {
                        if (!data || !length)
                            return 0;
                        // One operation serves two kinds of read. A request below 64 bytes goes to
                        // the measured data even when a read-back has been requested.
                        if (m.fpga.readBackRequested() && *length >= 64) {
                            // Both calls come before the copy, so whatever they change in the
                            // FPGA's state is part of this same read-back.
                            m.ttl.statusRead(m.fpga);
                            m.stream.beforeReadBack(m.fpga);
                            m.fpga.readBack(data);
                            *length = 64;
                            e.data.assign(data, data + 64);
                            return 1;
                        }
                        return readStream(handle, data, length, e, lock);
                    });
}

int QuickUsbWriteI2C(UsbModuleHandle handle, uint16_t address, unsigned char* data, uint16_t length)
{
    return onModule(Op::WriteI2C, handle, entryFor(Op::WriteI2C, handle, {address, length}),
                    [&](SimModule& m, JournalEntry& e, Lock&) {
                        if (!data)
                            return 0;
                        // Journalled before the write is tried, so the bytes of a refused write
                        // can be seen as well.
                        e.data.assign(data, data + length);
                        return m.i2c.write(address, data, length);
                    });
}

int QuickUsbReadI2C(UsbModuleHandle handle, uint16_t address, unsigned char* data, uint16_t* length)
{
    return onModule(Op::ReadI2C, handle, entryFor(Op::ReadI2C, handle, {address, length ? *length : -1}),
                    [&](SimModule& m, JournalEntry& e, Lock&) {
                        if (!data || !length)
                            return 0;
                        const int result = m.i2c.read(address, data, length);
                        // *length is read again here, after the call, so the journal takes the
                        // count as the read left it.
                        if (result)
                            e.data.assign(data, data + *length);
                        return result;
                    });
}

int QuickUsbWriteRS232(UsbModuleHandle handle, unsigned char port, char* data, uint16_t length)
{
    return onModule(Op::WriteRS232, handle, entryFor(Op::WriteRS232, handle, {port, length}),
                    [&](SimModule& m, JournalEntry& e, Lock&) {
                        if (!data)
                            return 0;
                        e.data.assign(data, data + length);
                        return m.rs232.write(port, data, length);
                    });
}

int QuickUsbReadRS232(UsbModuleHandle handle, unsigned char port, char* data, uint16_t* length)
{
    return onModule(Op::ReadRS232, handle, entryFor(Op::ReadRS232, handle, {port, length ? *length : -1}),
                    [&](SimModule& m, JournalEntry&, Lock&) {
                        // The journal gets the port and the requested length only; the received
                        // text is not recorded.
                        if (!data || !length)
                            return 0;
                        return m.rs232.read(port, data, length);
                    });
}

int QuickUsbFlushRS232(UsbModuleHandle handle, unsigned char port)
{
    return onModule(Op::FlushRS232, handle, entryFor(Op::FlushRS232, handle, {port}),
                    [&](SimModule& m, JournalEntry&, Lock&) { return m.rs232.flush(port); });
}

int QuickUsbGetNumRS232(UsbModuleHandle handle, unsigned char port, uint16_t* count)
{
    return onModule(Op::GetNumRS232, handle, entryFor(Op::GetNumRS232, handle, {port}),
                    [&](SimModule& m, JournalEntry&, Lock&) {
                        if (!count)
                            return 0;
                        return m.rs232.pending(port, count);
                    });
}

int QuickUsbSetRS232BaudRate(UsbModuleHandle handle, unsigned long baud)
{
    return onModule(Op::SetRS232BaudRate, handle, entryFor(Op::SetRS232BaudRate, handle, {static_cast<long>(baud)}),
                    [&](SimModule& m, JournalEntry&, Lock&) { return m.rs232.setBaudRate(baud); });
}

} // extern "C"
