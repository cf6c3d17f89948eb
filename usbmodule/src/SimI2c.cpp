/*
 * Models the memory as a flat byte array with one pointer that both directions share. write() sets
 * the pointer from its first two bytes and may store data behind it; read() carries on from
 * wherever the pointer stands, so reading a chosen address takes a two-byte write first. A wrong
 * device, or a write too short to hold an address, returns 0 and changes nothing.
 */
#include "SimI2c.h"

#include <algorithm>

namespace usbsim::detail {

void SimI2c::reset()
{
    memory.assign(I2C_MEMORY_SIZE, 0xFF);
    const std::vector<uint8_t> record = defaultCalibrationRecord();
    std::copy(record.begin(), record.end(), memory.begin() + CALIBRATION_RECORD_ADDRESS);
    pointer = 0;
    violations.clear();
    readCap = I2C_NO_READ_CAP;
    dataWritesToIgnore = 0;
}

int SimI2c::write(uint16_t device, const uint8_t* data, uint16_t length)
{
    if (device != I2C_MEMORY_DEVICE || length < 2)
        return 0;
    pointer = static_cast<uint16_t>((data[0] << 8) | data[1]);
    const unsigned count = length - 2u;
    if (count == 0)
        return 1;
    // The mask works because the page size is a power of two: pointer 0x2035 gives page 0x2000 and
    // offset 53, so 11 bytes fit before the wrap.
    const unsigned pageStart = pointer & ~(I2C_PAGE_SIZE - 1u);
    const unsigned offset = pointer - pageStart;
    if (offset + count > I2C_PAGE_SIZE)
        violations.push_back({pointer, static_cast<uint16_t>(count)});
    // An ignored write still reports success, and the pointer stays at the address it set.
    if (dataWritesToIgnore > 0) {
        --dataWritesToIgnore;
        return 1;
    }
    for (unsigned i = 0; i < count; ++i)
        memory[pageStart + (offset + i) % I2C_PAGE_SIZE] = data[2 + i];
    // The device's pointer ends behind the last byte, within the page.
    pointer = static_cast<uint16_t>(pageStart + (offset + count) % I2C_PAGE_SIZE);
    return 1;
}

int SimI2c::read(uint16_t device, uint8_t* data, uint16_t* length)
{
    if (device != I2C_MEMORY_DEVICE)
        return 0;
    const uint16_t count = static_cast<uint16_t>(std::min<unsigned>(*length, readCap));
    // The cast wraps the index, so the byte after 0xFFFF comes from 0.
    for (uint16_t i = 0; i < count; ++i)
        data[i] = memory[static_cast<uint16_t>(pointer + i)];
    pointer = static_cast<uint16_t>(pointer + count);
    *length = count;
    return 1;
}

} // namespace usbsim::detail
