#pragma once
// The binary data block that ends a native data file, behind its INI part:
//
//   "\r\n[DATA]\r\n", DATA_MAGIC, version (13), frame, timeRes, acqStart,
//   yLength, xLength, N, N traces newest first, avgCount, the average
//
// All integers unsigned 32-bit, all numbers big-endian, doubles IEEE 754 in
// full 8-byte width (the data stream's Qt 4.5 format). The average is the
// store's average, i.e. divided by avgCount; version 12 carries it only when
// the file's sweep-average setting was the cumulative one.

#include "datablock.h"

#include <QByteArray>

class QIODevice;
class TraceStore;

inline constexpr quint32 NATIVE_VERSION = 13;
// Carriage return, line feed, [DATA], carriage return, line feed.
inline constexpr char DATA_SEPARATOR[] = "\r\n[DATA]\r\n";
inline constexpr int DATA_SEPARATOR_SIZE = 10;
// From the block's first byte to the first byte after the version word.
inline constexpr int NATIVE_HEADER_SIZE = DATA_SEPARATOR_SIZE + 8;
// The fixed fields after the version word: frame to N, then avgCount.
inline constexpr int NATIVE_FIELDS_SIZE = 28;
inline constexpr int NATIVE_COUNT_SIZE = 4;

// Bytes of the version 13 block for what the store holds (50 when empty).
quint64 nativeBlockSize(const TraceStore& store);

// The whole version 13 block for what the store holds: its stored traces
// from the newest, its avgCount and its average (zeros while it holds none).
// Empty when the block would not fit one byte array; use writeNativeBlock.
QByteArray encodeNativeBlock(const TraceStore& store, quint32 frame, double timeRes, quint32 acqStart);

// The same bytes written to `sink` in pieces of at most a few MiB. True when
// the sink took every byte.
bool writeNativeBlock(QIODevice& sink, const TraceStore& store, quint32 frame, double timeRes, quint32 acqStart);

// Decodes the bytes after the version word up to the end of the file.
// `version` is 12 or 13; for 12, `averageFollows` says whether the average
// follows the count (averageBoxFromFile), version 13 always carries it.
// Sizes are checked in 64-bit arithmetic against `size` before anything is
// allocated; a block that does not end exactly where its sizes say is
// refused whole.
DecodedBlock decodeNativeBlock(const char* data, qint64 size, quint32 version, bool averageFollows);

// The sweep-average box index a data file's "averageBox" value v selects, and
// whether the block carries an average: version 12 stored its cumulative
// average as 17 and the counts 1 to 2048 as 5 to 16; later files store the
// index itself and always carry the average.
struct AverageBoxSetting
{
    int index = 0;
    bool averageFollows = true;
};
AverageBoxSetting averageBoxFromFile(quint32 version, int value);
