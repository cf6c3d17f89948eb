// The 64-byte FPGA configuration packet: the host copy of the block packed
// for the unit, and the unit's copy with its status unpacked. Fixed masks and
// shifts, little-endian multi-byte values, no allocation.
#ifndef RAFTON_CONFIGBLOCK_H
#define RAFTON_CONFIGBLOCK_H

#include <cstdint>

class RaftonCntrl;

namespace rafton {

constexpr int CONFIG_PACKET_SIZE = 64;
constexpr int CONFIG_COMMAND_BYTE = 48;
constexpr uint8_t COMMAND_RESET = 0x01;
constexpr uint8_t COMMAND_CLEAR_FIFO = 0x02;

// Zeroes packet and packs the host fields of c into it, with the command byte
// from clearFifo and reset. Values wider than their wire field are masked.
void packConfigBlock(const RaftonCntrl& c, bool clearFifo, bool reset, uint8_t* packet);

// Unpacks a read-back (bytes 0-47 and the status bytes) into the host fields of c.
void unpackConfigBlock(const uint8_t* packet, RaftonCntrl& c);

} // namespace rafton

#endif
