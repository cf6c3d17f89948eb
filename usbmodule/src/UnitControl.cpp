// Test-only control of the simulated unit's I2C memory, bitstream loading and
// serial ports (usbmodule_unit_control.h).
#include "SimState.h"
#include "usbmodule_unit_control.h"

using namespace usbsim::detail;

namespace usbsim {
namespace {

using Guard = std::lock_guard<std::mutex>;

} // namespace

void setI2cMemory(uint16_t address, const std::vector<uint8_t>& bytes, const std::string& name)
{
    Guard lock(state().mutex);
    SimI2c& i2c = controlledModule(name).i2c;
    // The cast wraps the address at 16 bits: two bytes written from 0xFFFF land at 0xFFFF and
    // 0x0000. Bytes outside the written range keep their values.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        i2c.memory[static_cast<uint16_t>(address + i)] = bytes[i];
}

void fillI2cMemory(uint8_t value, const std::string& name)
{
    Guard lock(state().mutex);
    SimI2c& i2c = controlledModule(name).i2c;
    std::fill(i2c.memory.begin(), i2c.memory.end(), value);
}

// Reads with the same 16-bit wrap as setI2cMemory, so a block written across the end of the
// address range comes back in order. The result has exactly count bytes, and a count of 0 gives an
// empty vector.
std::vector<uint8_t> i2cMemory(uint16_t address, std::size_t count, const std::string& name)
{
    Guard lock(state().mutex);
    const SimI2c& i2c = controlledModule(name).i2c;
    std::vector<uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = i2c.memory[static_cast<uint16_t>(address + i)];
    return bytes;
}

std::vector<I2cPageViolation> i2cPageViolations(const std::string& name)
{
    Guard lock(state().mutex);
    return controlledModule(name).i2c.violations;
}

void setI2cReadCap(unsigned maxBytes, const std::string& name)
{
    Guard lock(state().mutex);
    controlledModule(name).i2c.readCap = maxBytes;
}

void ignoreI2cDataWrites(unsigned count, const std::string& name)
{
    Guard lock(state().mutex);
    // Sets the number outright: a new call replaces what is left of an earlier one, and 0 clears
    // it.
    controlledModule(name).i2c.dataWritesToIgnore = count;
}

void setFpgaRefusesConfiguration(bool refuse, const std::string& name)
{
    Guard lock(state().mutex);
    controlledModule(name).fpga.refuseConfiguration = refuse;
}

std::vector<uint8_t> fpgaBitstream(const std::string& name)
{
    Guard lock(state().mutex);
    // Hands out a copy, so the caller can inspect it after the mutex is released.
    return controlledModule(name).fpga.bitstream;
}

bool fpgaConfigured(const std::string& name)
{
    Guard lock(state().mutex);
    return controlledModule(name).fpga.configured();
}

std::string rs232Pending(unsigned char port, const std::string& name)
{
    Guard lock(state().mutex);
    const SimRs232& rs232 = controlledModule(name).rs232;
    // Checked before the port is used as an index. A port out of range gives the same empty string
    // as one with nothing received.
    if (port >= RS232_PORTS)
        return {};
    // Copies the bytes without removing them, so asking again returns them again. Building from
    // the iterator range keeps zero bytes, which a C string would end at.
    return std::string(rs232.received[port].begin(), rs232.received[port].end());
}

unsigned long rs232BaudRate(const std::string& name)
{
    Guard lock(state().mutex);
    return controlledModule(name).rs232.baudRate;
}

} // namespace usbsim
