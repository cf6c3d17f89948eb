// Current ranges: range k selects the high-current relays (bits 0 and 1 of
// `relays`) for k >= 2 and the amplifier gain for k = 0 and 2. Indexes above
// 3 act as 3.
#ifndef RAFTON_RANGERELAYS_H
#define RAFTON_RANGERELAYS_H

#include <cstdint>

namespace rafton {

constexpr uint8_t RANGE_RELAY_BITS = 0x03;

inline uint8_t relaysForRange(uint8_t relays, unsigned range)
{
    return static_cast<uint8_t>(range >= 2 ? (relays | RANGE_RELAY_BITS) : (relays & ~RANGE_RELAY_BITS));
}

inline bool gainForRange(unsigned range) { return range == 0 || range == 2; }

// The range the two fields select.
inline unsigned rangeOf(uint8_t relays, bool gain) { return (gain ? 0u : 1u) + 2u * (relays & 1u); }

} // namespace rafton

#endif
