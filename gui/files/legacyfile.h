#pragma once
// The all-binary data files of versions 10 and 11, read and never written:
//
//   DATA_MAGIC, version, I curves (1 byte), dI/dV curves (1), display mode (1),
//   sweep-average setting (version 10: 16-bit code; version 11: a data-stream
//   string, "Avg INF" or a decimal number), frame, timeRes, acqStart,
//   yLength, xLength, N, N traces newest first, and only in version 11 with
//   "Avg INF" the count and the running sum of the cumulative average.
//
// Numbers big-endian, doubles IEEE 754 in 8 bytes.

#include "datablock.h"

// Decodes a whole all-binary file. Sizes are checked in 64-bit arithmetic
// against `size` before anything is allocated; a file that does not end
// exactly where its sizes say is refused whole.
DecodedBlock decodeLegacyFile(const char* data, qint64 size);

// The text version 11 stores for the cumulative average; a running sum and
// its count follow the traces.
inline constexpr char LEGACY_CUMULATIVE_AVERAGE[] = "Avg INF";

// The sweep-average box index a legacy file's setting selects, for a box of
// `itemCount` items whose item i shows 2^i sweeps. Version 10 codes 5 and up
// name items from 0, anything else item 0. Version 11 numbers of 32 or less,
// texts that are no number and "Avg INF" select item 0; a larger number n
// the first item i with 32·i = n, and no such item is a failure (ok false).
struct LegacyAverageChoice
{
    bool ok = true;
    int index = 0;
};
LegacyAverageChoice legacyAverageIndex(const DataBlock& block, int itemCount);
