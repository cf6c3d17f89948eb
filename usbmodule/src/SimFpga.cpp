/*
 * Decodes 64-byte configuration packets into named settings and keeps the state of the simulated
 * FPGA around them. An image is loaded by startConfiguration followed by writeConfigData; blocks
 * arrive through writeBlock, which stores the raw packet beside its decoded form so that the two
 * agree. readBack echoes the raw packet and adds status, and it changes state itself, since each
 * call uses up one read of the ADC link's busy countdown. No locking happens here, so callers must
 * serialise access.
 */
#include "SimFpga.h"

#include <cstring>

namespace usbsim {
namespace {

// The unit's wiring of the block: each entry takes `width` bits starting at
// bit `bit` of the packet (bit n is bit n%8 of byte n/8; 16-bit words are
// little-endian, so a word's bits run on across its two bytes) and places
// them at bit `shift` of the field.
struct Wire {
    int bit;
    int width;
    int shift;
};

uint32_t gather(const Packet& p, std::initializer_list<Wire> wires)
{
    uint32_t value = 0;
    for (const Wire& w : wires)
        for (int i = 0; i < w.width; ++i) {
            const int at = w.bit + i;
            if ((p[at / 8] >> (at % 8)) & 1)
                value |= 1u << (w.shift + i);
        }
    return value;
}

// value must have no bits above width. For width 13, 0x0FFF stays 4095, 0x1000 becomes -4096 and
// 0x1FFF becomes 8191 - 8192 = -1.
int twosComplement(uint32_t value, int width)
{
    return (value & (1u << (width - 1))) ? static_cast<int>(value) - (1 << width) : static_cast<int>(value);
}

// bitInWord may pass 7 and run into the word's high byte: B(8, 10) is 74, which is bit 2 of byte
// 9.
constexpr int B(int byte, int bitInWord = 0) { return byte * 8 + bitInWord; }

} // namespace

UnitBlock decodeBlock(const Packet& p)
{
    UnitBlock b;
    b.relays = gather(p, {{B(0), 7, 0}});
    b.softAdc = gather(p, {{B(0, 7), 1, 0}});
    b.cnvstPw = gather(p, {{B(1), 5, 0}});
    b.hvpsEn = gather(p, {{B(1, 5), 1, 0}});
    b.hvpsPos = gather(p, {{B(1, 6), 1, 0}});
    b.hvpsNeg = gather(p, {{B(1, 7), 1, 0}});
    b.syncLeadTime = gather(p, {{B(2), 6, 0}});
    b.syncFalling = gather(p, {{B(3, 0), 1, 0}});
    b.syncMode = gather(p, {{B(3, 1), 1, 0}});
    b.upDown = gather(p, {{B(3, 2), 1, 0}});
    b.gain = gather(p, {{B(3, 3), 1, 0}});
    b.run = gather(p, {{B(3, 4), 1, 0}});
    b.readCsr = gather(p, {{B(3, 7), 1, 0}});
    b.ivSteps = gather(p, {{B(4), 12, 0}});
    // Split field: bytes 10 and 11 hold the low 16 bits, the top nibble of byte 5 the upper 4.
    // With 0x34, 0x12 and nibble 5 the result is 0x51234.
    b.zsDelay = gather(p, {{B(10), 16, 0}, {B(4, 12), 4, 16}});
    b.sampleCount = gather(p, {{B(6), 16, 0}, {B(8), 4, 16}});
    b.hvpsCtl[0] = gather(p, {{B(8, 4), 3, 0}});
    b.hvpsCtl[1] = gather(p, {{B(8, 7), 3, 0}});
    b.hvpsCtl[2] = gather(p, {{B(8, 10), 3, 0}});
    b.fsDelay = gather(p, {{B(12), 16, 0}, {B(16, 12), 4, 16}});
    b.nsDelay = gather(p, {{B(14), 16, 0}, {B(16, 8), 4, 16}});
    b.ivDelay = gather(p, {{B(16), 8, 0}});
    b.smplDiv = gather(p, {{B(18), 8, 0}});
    b.smplMult = gather(p, {{B(19), 5, 0}});
    b.firstSampleDelay = gather(p, {{B(20), 16, 0}, {B(22), 4, 16}});
    // Pieces of 12, 4 and 1 bits make 17; the lone bit from byte 29 is the sign, so the conversion
    // must follow the gathering.
    b.vcInc = twosComplement(gather(p, {{B(22, 4), 12, 0}, {B(26, 12), 4, 12}, {B(28, 13), 1, 16}}), 17);
    b.vcDef = gather(p, {{B(24), 16, 0}});
    b.vaDef = gather(p, {{B(26), 12, 0}});
    b.vaInc = twosComplement(gather(p, {{B(28), 13, 0}}), 13);
    b.vaStart = gather(p, {{B(30), 12, 0}});
    b.vcStart = gather(p, {{B(30, 12), 4, 0}, {B(32, 12), 4, 4}, {B(36, 12), 4, 8}, {B(38, 12), 4, 12}});
    b.vbDef = gather(p, {{B(32), 12, 0}});
    b.vbInc = twosComplement(gather(p, {{B(34), 13, 0}}), 13);
    b.vbStart = gather(p, {{B(36), 12, 0}});
    b.ivSteps2 = gather(p, {{B(38), 12, 0}});
    b.ivSamples2 = gather(p, {{B(40), 20, 0}});
    b.vaInc2 = twosComplement(gather(p, {{B(44), 13, 0}}), 13);
    b.vbInc2 = twosComplement(gather(p, {{B(46), 13, 0}}), 13);
    b.cmdReset = gather(p, {{B(48, 0), 1, 0}});
    b.cmdClearFifo = gather(p, {{B(48, 1), 1, 0}});
    b.syncDelay = gather(p, {{B(58), 16, 0}, {B(60), 8, 16}});
    return b;
}

namespace detail {

void SimFpga::reset()
{
    lastPacket.fill(0);
    // Decoded from the packet just cleared, so block and lastPacket agree from the start.
    block = decodeBlock(lastPacket);
    written.clear();
    anyBlock = false;
    bitstream.clear();
    configuring = false;
    isConfigured = false;
    refuseConfiguration = false;
    firmwareId = 0xACDC;
    adcBusyReads = 2;
    adcStuck = false;
    adcBusyLeft = 0;
    syncHigh = syncLow = syncLocked = false;
    syncPeriodCounts = 0;
}

int SimFpga::startConfiguration()
{
    configuring = true;
    isConfigured = false;
    bitstream.clear();
    return 1;
}

int SimFpga::writeConfigData(const uint8_t* data, unsigned long length)
{
    // Data is taken only after startConfiguration, in pieces of up to 64 bytes. A refused piece
    // leaves the image as it was.
    if (!configuring || length > 64)
        return 0;
    bitstream.insert(bitstream.end(), data, data + length);
    // Any non-empty image configures the simulated FPGA unless a test refuses.
    isConfigured = !bitstream.empty() && !refuseConfiguration;
    return 1;
}

int SimFpga::writeBlock(const uint8_t* data, unsigned long length)
{
    if (length != 64)
        return 0;
    Packet packet;
    std::memcpy(packet.data(), data, 64);
    const UnitBlock next = decodeBlock(packet);
    // The first block, or one that changes softAdc, restarts the busy countdown. This has to be
    // tested before block is overwritten below.
    if (!anyBlock || next.softAdc != block.softAdc)
        adcBusyLeft = adcBusyReads;
    anyBlock = true;
    lastPacket = packet;
    block = next;
    return 1;
}

void SimFpga::readBack(uint8_t* out)
{
    std::memset(out, 0, 64);
    // Only the first 48 bytes are echoed, so the command bits in byte 48 do not come back.
    std::memcpy(out, lastPacket.data(), 48);
    out[48] = 0;
    out[50] = static_cast<uint8_t>(firmwareId & 0xFF);
    out[51] = static_cast<uint8_t>(firmwareId >> 8);
    // Taken before the countdown drops: with 2 reads left, two read-backs report busy and the
    // third does not. A stuck link stays busy whatever the count.
    const bool busy = adcStuck || adcBusyLeft > 0;
    if (adcBusyLeft > 0)
        --adcBusyLeft;
    out[52] = static_cast<uint8_t>((busy ? 1 : 0) | (syncHigh ? 2 : 0) | (syncLow ? 4 : 0) | (syncLocked ? 8 : 0));
    for (int i = 0; i < 4; ++i)
        out[54 + i] = static_cast<uint8_t>(syncPeriodCounts >> (8 * i));
    // syncDelay is decoded with 24 bits but returned with 20: 0x123456 becomes 0x23456 and goes
    // out as 0x56, 0x34, 0x02.
    const unsigned delay20 = block.syncDelay & 0xFFFFF;
    out[58] = static_cast<uint8_t>(delay20 & 0xFF);
    out[59] = static_cast<uint8_t>((delay20 >> 8) & 0xFF);
    out[60] = static_cast<uint8_t>((delay20 >> 16) & 0x0F);
}

} // namespace detail
} // namespace usbsim
