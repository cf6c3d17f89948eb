#pragma once
// One data set as a data file holds it: the time base, the stored traces and
// the average, decoded from the binary block of a native file (versions 12
// and 13) or from a whole all-binary file (versions 10 and 11).
//
// Layout of a trace and of the average (as the acquisition buffer): for each
// of xLength frames, yLength retarding voltages [V] followed by yLength
// collector currents [A]; 2·xLength·yLength doubles.

#include <QString>
#include <QtGlobal>

#include <vector>

// Opens the data block behind the separator line of a native file, and
// stands first in an all-binary file; stored big-endian (AC DC B0 70).
inline constexpr quint32 DATA_MAGIC = 0xACDCB070;

// What only the all-binary formats carry ahead of the time base.
struct LegacySettings
{
    bool showI = true;       // the current curves (I) were shown
    bool showIEDF = true;    // the derivative curves (dI/dV) were shown
    quint8 dispMode = 1;     // 0 normal, 1 average, anything else envelope
    quint16 averageCode = 0; // version 10: the sweep-average code
    QString averageText;     // version 11: "Avg INF" or a decimal number; null when stored null
};

struct DataBlock
{
    quint32 version = 13;
    quint32 frame = 0;   // the time frame shown, counted from 1
    double timeRes = 0;  // frame step [us]
    quint32 acqStart = 0; // start of frame 0 [us]
    quint32 yLength = 0; // sweep points per frame
    quint32 xLength = 0; // time frames
    // Newest first, as the file holds them; each 2·xLength·yLength doubles.
    std::vector<std::vector<double>> traces;
    // Acquisitions in the average (native) or in the running sum (legacy).
    quint32 avgCount = 0;
    bool hasAverage = false;
    // Native files store the average divided by avgCount; the all-binary
    // version 11 stores the running sum itself.
    bool averageIsSum = false;
    std::vector<double> average;
    LegacySettings legacy;

    quint64 traceSize() const { return 2 * quint64(yLength) * xLength; }
    // The average only means something beside traces of its own shape, and a
    // count of 0 would make the running sum a division by zero.
    bool averageInstallable() const
    {
        return hasAverage && !traces.empty() && avgCount >= 1 && average.size() == traceSize();
    }
};

// Why a block was refused; the caller shows the file-format message.
enum class DataBlockError {
    None,
    Truncated,          // the bytes end before the fields or sizes they announce
    TrailingBytes,      // bytes follow the last field
    TooManyTraces,      // more than 32 traces
    EmptyTraces,        // traces announced with no frames or no points
    Oversized,          // a trace of more than 2^32 - 1 doubles
    BadMagic,           // an all-binary file without DATA_MAGIC at byte 0
    VersionTooOld,      // a version this reader does not read: below its range
    VersionTooNew,      //                                        above its range
    BadAverageSetting,  // version 11: a sweep-average text that is no UTF-16 string
};

struct DecodedBlock
{
    DataBlockError error = DataBlockError::None;
    DataBlock block; // empty unless error is None
    bool ok() const { return error == DataBlockError::None; }
};
