// The two FPGA bitstreams a connect loads from the working directory, as
// stand-ins: the simulated unit takes any bytes, so their content only has
// to span a few of the loader's chunks.
#pragma once

#include <fstream>

inline void writeStandInBitstreams()
{
    for (const char* name : {"KV347.rbf", "KV358.rbf"}) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        for (int k = 0; k < 300; ++k)
            out.put(static_cast<char>(k * 13));
    }
}
