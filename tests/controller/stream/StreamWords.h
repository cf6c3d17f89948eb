// Hand-built measured-data streams for the decoder tests: a sweep's payload
// cut into packets at given sizes, with the header bits the unit sets.
#ifndef TEST_STREAMWORDS_H
#define TEST_STREAMWORDS_H

#include <cstdint>
#include <vector>

namespace streamwords {

// Payload of a time-averaged sweep in the block layout: per point n voltage
// words then n current words, then the two time words.
inline std::vector<uint16_t> taPayload(const std::vector<std::vector<int16_t>>& volts,
                                       const std::vector<std::vector<int16_t>>& amps, uint32_t time)
{
    std::vector<uint16_t> out;
    for (std::size_t p = 0; p < volts.size(); ++p) {
        for (int16_t v : volts[p])
            out.push_back(static_cast<uint16_t>(v));
        for (int16_t a : amps[p])
            out.push_back(static_cast<uint16_t>(a));
    }
    out.push_back(static_cast<uint16_t>(time & 0xFFFF));
    out.push_back(static_cast<uint16_t>(time >> 16));
    return out;
}

// Cuts payload into packets of the given sizes (the last size repeats); the
// packet holding the payload's last word gets the last-packet bit.
inline std::vector<uint16_t> packetise(const std::vector<uint16_t>& payload, std::vector<std::size_t> sizes,
                                       bool lastRunning = true)
{
    std::vector<uint16_t> out;
    std::size_t at = 0, k = 0;
    while (at < payload.size()) {
        std::size_t n = sizes[k < sizes.size() ? k : sizes.size() - 1];
        ++k;
        if (n > payload.size() - at)
            n = payload.size() - at;
        const bool last = at + n == payload.size();
        uint16_t header = static_cast<uint16_t>(n);
        if (!last || lastRunning)
            header |= 0x4000;
        if (last)
            header |= 0x8000;
        out.push_back(header);
        out.insert(out.end(), payload.begin() + at, payload.begin() + at + n);
        at += n;
    }
    return out;
}

inline std::vector<uint16_t> onePacket(const std::vector<uint16_t>& payload, bool running = true)
{
    return packetise(payload, {payload.size()}, running);
}

} // namespace streamwords

#endif
