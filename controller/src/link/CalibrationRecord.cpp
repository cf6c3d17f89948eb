// The calibration record in the unit's I2C memory: reading it into the
// calibration image, writing the image back, erasing and printing. The
// memory wants 10 ms after every transfer before it answers again, and its
// 64-byte pages must never be crossed by one write.
#include "RaftonCntrl.h"

#include "core/CLocale.h"
#include "link/CalibrationCodec.h"
#include "core/Clock.h"
#include "core/MsgLogger.h"
#include "core/TimeText.h"
#include "usbmodule.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

using namespace rafton;

namespace {

// Paid after each transfer: an eraseI2C() byte costs two of these waits, so filling 368 bytes
// takes at least 7.36 s.
constexpr unsigned I2C_WAIT_MS = 10;
constexpr unsigned RETRY_WAIT_MS = 500;
// Counts tries for one write chunk or one erased byte, not for a whole record; a success starts
// the count again.
constexpr int ATTEMPTS = 5;

// A read succeeds only when the module hands back exactly the bytes asked
// for; a short or empty answer is a failed transfer, never a reason to loop.
bool readExactly(uint32_t handle, uint8_t* data, uint16_t count, uint16_t& got)
{
    // The count goes both ways through one variable: the length wanted on the way in, the length
    // delivered on the way out. It is therefore set again before every call.
    got = count;
    return QuickUsbReadI2C(handle, I2C_MEMORY_DEVICE, data, &got) && got == count;
}

// Sends two address bytes and no data, which only moves the memory's read position; the next read
// starts there. The high byte goes first, so 0x2000 is sent as 20 00.
bool writeAddress(uint32_t handle, unsigned address)
{
    uint8_t bytes[2] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    return QuickUsbWriteI2C(handle, I2C_MEMORY_DEVICE, bytes, 2) != 0;
}

std::string hexBytes(const uint8_t* bytes, unsigned count)
{
    std::string text;
    char hex[4];
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
        text += hex;
    }
    return text;
}

} // namespace

// Returns 1 when the record was read and applied, and a negative code when a transfer, the format,
// the allocation or the decoding fails. A foreign magic word is handed back as the result itself,
// so callers must compare with 1 and not merely test for nonzero. It uses qHandle as it stands;
// the module must already be open.
int RaftonCntrl::readRaftonConfigParameters()
{
    if (!writeAddress(qHandle, RECORD_ADDRESS)) {
        RAFTON_LOG(LOG_ERROR, "Failed to write address to I2C Memory\n");
        return -3;
    }
    sleepMs(I2C_WAIT_MS);
    uint8_t header[RECORD_HEADER_SIZE];
    uint16_t got = 0;
    if (!readExactly(qHandle, header, RECORD_HEADER_SIZE, got)) {
        RAFTON_LOG(LOG_ERROR, "Failed to read magic string and format version from I2C\n");
        return -4;
    }
    const uint32_t magic = readU32(header);
    if (magic != I2C_MAGIC_STRING) {
        RAFTON_LOG(LOG_ERROR, "magicString [0x%08X] != MAGIC_STRING [0x%08X]\n", magic, I2C_MAGIC_STRING);
        // A magic word of 1 would look like success, so it becomes -2. Other values pass through:
        // 0xFFFFFFFF comes out as -1 and 0 as 0, the two results connectTo() reports as not
        // initialized.
        return magic == 1 ? -2 : static_cast<int>(magic);
    }
    const int32_t version = static_cast<int32_t>(readU32(header + 4));
    // The length of the record depends on its version, so the header has to be read and judged
    // before the buffer can be sized.
    const unsigned size = recordSize(version);
    if (size == 0) {
        RAFTON_LOG(LOG_ERROR, "Unknown formatVersion [%d]\n", version);
        return -5;
    }

    std::vector<uint8_t> record;
    try {
        record.resize(size);
    } catch (const std::bad_alloc&) {
        RAFTON_LOG(LOG_ERROR, "Failed to allocate memory of char[%d]\n", static_cast<int>(size));
        return -6;
    }
    // decodeRecord() expects the record with its header, and those 8 bytes are not read a second
    // time.
    std::copy(header, header + RECORD_HEADER_SIZE, record.begin());

    // The memory goes on from where the header read ended.
    unsigned done = RECORD_HEADER_SIZE;
    while (done < size) {
        sleepMs(I2C_WAIT_MS);
        // A 368-byte record leaves 360 bytes after the header: five chunks of 64 and a last one of
        // 40.
        const uint16_t chunk = static_cast<uint16_t>(std::min(RECORD_READ_CHUNK, size - done));
        if (!readExactly(qHandle, record.data() + done, chunk, got)) {
            RAFTON_LOG(LOG_ERROR, "Failed to read data from I2C (successfuly read %d of %d data)\n",
                       static_cast<int>(done), static_cast<int>(size));
            return -7;
        }
        done += chunk;
    }

    CalibrationImage image;
    std::string badField;
    if (!decodeRecord(record.data(), record.size(), image, badField)) {
        RAFTON_LOG(LOG_ERROR, "Calibration record holds an invalid value in %s\n", badField.c_str());
        return RECORD_INVALID_VALUE;
    }
    // The object changes only from here on. After a failed read it keeps its earlier calibration,
    // and i2cMemValid stays as it was.
    applyImage(image, *this);
    i2cMemValid = true;
    return 1;
}

// Writes the object's calibration fields chunk by chunk and reads each chunk back. On a connected
// object name is ignored; otherwise the module of that name is opened for this call alone. Returns
// 1 when every chunk compared equal. A result of -3 means one chunk failed five times in a row,
// and the chunks before it stay written, so the memory can then hold a mix of old and new record.
int RaftonCntrl::writeRaftonConfigParameters(char* name)
{
    const CalibrationImage image = imageOf(*this);
    const unsigned size = recordSize(image.version);
    if (size == 0) {
        RAFTON_LOG(LOG_ERROR, "Unknown i2cMemory version [%d]\n", image.version);
        return -4;
    }
    // The buffers are made before a module is opened, so running out of memory leaves no handle to
    // close.
    std::vector<uint8_t> record, packet, readBack;
    try {
        record = encodeRecord(image);
        packet.resize(RECORD_WRITE_CHUNK + 2);
        readBack.resize(RECORD_WRITE_CHUNK);
    } catch (const std::bad_alloc&) {
        RAFTON_LOG(LOG_ERROR, "Failed to allocate memory of char[%d]\n",
                   static_cast<int>(size + RECORD_WRITE_CHUNK + 2 + RECORD_WRITE_CHUNK));
        return -2;
    }

    bool openedHere = false;
    if (!connected) {
        if (!name) {
            RAFTON_LOG(LOG_ERROR, "There's not device connected to PC\n");
            return -6;
        }
        if (!QuickUsbOpen(&qHandle, name)) {
            RAFTON_LOG(LOG_ERROR, "Failed to temporarily open %s device.\n", name);
            QuickUsbClose(qHandle);
            qHandle = 0;
            return -5;
        }
        openedHere = true;
    }
    // Every exit after the opening goes through here. It closes only a module opened by this call;
    // a connected object keeps its handle.
    auto finish = [&](int result) {
        if (openedHere) {
            QuickUsbClose(qHandle);
            qHandle = 0;
        }
        return result;
    };

    // p moves on only past bytes that were read back equal, so it is both the offset of the
    // current chunk and the count of verified bytes.
    unsigned p = 0;
    int failures = 0;
    while (p < size) {
        const unsigned address = RECORD_ADDRESS + p;
        // The record starts on a page boundary, so full chunks of 32 never straddle a page: 368
        // bytes go out as eleven chunks of 32 and one of 16.
        const unsigned n = writeChunkLength(address, size - p);
        bool failed = false;

        // The memory takes the target address from the first two bytes of the packet and the data
        // after them, hence the buffer and the length of n + 2.
        packet[0] = static_cast<uint8_t>(address >> 8);
        packet[1] = static_cast<uint8_t>(address);
        std::copy(record.begin() + p, record.begin() + p + n, packet.begin() + 2);
        if (!QuickUsbWriteI2C(qHandle, I2C_MEMORY_DEVICE, packet.data(), static_cast<uint16_t>(n + 2))) {
            RAFTON_LOG(LOG_ERROR, "Failed to write data (successfuly written %d of %d data\n", static_cast<int>(p),
                       static_cast<int>(size));
            failed = true;
        }
        sleepMs(I2C_WAIT_MS);
        // The write moved the memory's position past the chunk, so it is set back to the chunk's
        // start for the read-back. This is tried even after a failed write; failed stays set, and
        // the chunk is repeated even if the comparison then matches.
        if (!writeAddress(qHandle, address)) {
            RAFTON_LOG(LOG_ERROR, "Failed to write adr=%04X\n", address);
            failed = true;
        }
        sleepMs(I2C_WAIT_MS);
        uint16_t got = static_cast<uint16_t>(n);
        bool readBackComplete = false;
        if (!QuickUsbReadI2C(qHandle, I2C_MEMORY_DEVICE, readBack.data(), &got)) {
            RAFTON_LOG(LOG_ERROR, "Failed to read  adr=%04X\n", address);
            failed = true;
        } else if (got != n) {
            RAFTON_LOG(LOG_ERROR, "Failed to read  full data package length (%d instead of %d)\n",
                       static_cast<int>(got), static_cast<int>(n));
            failed = true;
        } else {
            readBackComplete = true;
        }
        // Without a complete read-back there is nothing to compare.
        if (readBackComplete && !std::equal(readBack.begin(), readBack.begin() + n, record.begin() + p)) {
            const std::string dump = " " + hexBytes(record.data() + p, n) +
                                     "| attemped write data\n                        | " +
                                     hexBytes(readBack.data(), n);
            RAFTON_LOG(LOG_ERROR,
                       "Failed to write data into I2C (succesfully written %d data)\nPerused data not equal: |%s| "
                       "written data\n",
                       static_cast<int>(p), dump.c_str());
            failed = true;
        }

        if (!failed) {
            p += n;
            failures = 0;
            continue;
        }
        // The fifth failure in a row returns at once, so a chunk that never succeeds spends four
        // waits of 500 ms.
        if (++failures >= ATTEMPTS)
            return finish(-3);
        sleepMs(RETRY_WAIT_MS);
    }
    return finish(1);
}

// Fills count bytes from addr with value, one byte per write, so no write can cross a page. Each
// byte is read back and tried up to five times; the first that keeps failing ends the run with -1
// and leaves the earlier ones changed. A count of 0 returns 1 without a transfer. The module must
// already be open in qHandle.
int RaftonCntrl::eraseI2C(unsigned addr, unsigned count, char value)
{
    const uint8_t byte = static_cast<uint8_t>(value);
    for (unsigned i = 0; i < count; ++i) {
        // Addresses are 16 bits wide and wrap: the byte after 0xFFFF is 0x0000.
        const unsigned address = (addr + i) & 0xFFFFu;
        int failures = 0;
        for (;;) {
            uint8_t packet[3] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), byte};
            bool ok = QuickUsbWriteI2C(qHandle, I2C_MEMORY_DEVICE, packet, 3) != 0;
            sleepMs(I2C_WAIT_MS);
            // The call stands before ok in the condition so that it runs even when the write
            // failed; the earlier failure still counts.
            ok = writeAddress(qHandle, address) && ok;
            sleepMs(I2C_WAIT_MS);
            // Preset to the complement of the wanted byte, so a read that delivers nothing cannot
            // pass for a match: for 0xFF it starts as 0x00.
            uint8_t readBack = static_cast<uint8_t>(~byte);
            uint16_t got = 1;
            ok = QuickUsbReadI2C(qHandle, I2C_MEMORY_DEVICE, &readBack, &got) && got == 1 && readBack == byte && ok;
            if (ok)
                break;
            if (++failures >= ATTEMPTS)
                return -1;
        }
    }
    return 1;
}

// Prints the calibration fields held in the object and makes no transfer, so changes not yet
// written to the memory show up as well.
void RaftonCntrl::printI2cMem()
{
    const CLocaleScope cLocale;
    char created[32], calibrated[32];
    asctimeText(createTime, created, sizeof created);
    asctimeText(calTime, calibrated, sizeof calibrated);
    std::printf("---------- I2C Memory ----------\n");
    std::printf("i2cMagicString: %X\n", i2cMagicString);
    std::printf("i2cFormatVersion: %d\n", i2cFormatVersion);
    // The precision stops the output at the end of the field, because a name that fills it has no
    // terminator.
    std::printf("devName: %.*s\n", static_cast<int>(sizeof devName), devName);
    std::printf("createTime: %s", created);
    std::printf("calTime: %s", calibrated);
    for (int ch = 0; ch < 3; ++ch)
        std::printf("vRange[%d]: [%G %G]\n", ch, vRange[ch][0], vRange[ch][1]);
    std::printf("iRange: [%G %G %G %G]\n", iRange[0], iRange[1], iRange[2], iRange[3]);
    std::printf("rCurrent: [%G %G]\n", rCurrent[0], rCurrent[1]);
    std::printf("rFilter: %G\n", rFilter);
    for (int row = 0; row < 4; ++row)
        std::printf("cal_dac[%d]: [%G %G]\n", row, cal_dac[row][0], cal_dac[row][1]);
    std::printf("cal_adc_v: [%G %G]\n", cal_adc_v[0], cal_adc_v[1]);
    for (int row = 0; row < 4; ++row)
        std::printf("cal_adc_i[%d]: [%G %G]\n", row, cal_adc_i[row][0], cal_adc_i[row][1]);
    for (int ch = 0; ch < 3; ++ch) {
        std::printf("vSettling[%d][0]: [%G %G]\n", ch, vSettling[ch][0][0], vSettling[ch][0][1]);
        std::printf("vSettling[%d][1]: [%G %G]\n", ch, vSettling[ch][1][0], vSettling[ch][1][1]);
    }
    std::fflush(stdout);
}
