#pragma once
// The sizes every data block announces before its arrays (yLength, xLength,
// N), checked against the bytes actually present before anything is
// allocated; shared by the native and the all-binary readers.

#include "datablock.h"

#include <QtGlobal>

#include <vector>

struct BlockSizes
{
    quint32 y = 0;
    quint32 x = 0;
    quint32 n = 0;
    // Doubles per trace; only meaningful once checkBlockSizes accepted it.
    quint64 traceSize() const { return 2 * quint64(y) * x; }
};

// yLength, xLength and N, big-endian, from 12 bytes at p.
BlockSizes readBlockSizes(const char* p);

// `remaining` bytes follow the N field: the N traces, `countBytes` of count
// and, when `withAverage`, one more array of the traces' size. The sizes
// must describe exactly those bytes; arithmetic in 64 bits.
DataBlockError checkBlockSizes(const BlockSizes& sizes, bool withAverage, quint64 remaining, quint32 countBytes);

// Decodes the N traces at p (checked before) into `traces`, in file order;
// returns the first byte after them.
const char* readTraces(const char* p, const BlockSizes& sizes, std::vector<std::vector<double>>& traces);
