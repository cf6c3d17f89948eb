#pragma once
// MAT-file of level 5 (little-endian, uncompressed) of the data on screen:
// one double matrix per quantity with one row per time frame and one column
// per sweep point, "v", "i", "dIdV" of the average or "v<k>", "i<k>",
// "dIdV<k>" of every stored trace k (0 the newest), and "t", the frame times
// in microseconds, when there is more than one frame. Every sweep point is
// written, also those left out of the display.

#include "exportdata.h"
#include "exportsink.h"

#include <QByteArray>
#include <QtGlobal>

class QDateTime;
class QIODevice;
class TraceStore;

// The 128-byte file header: the description text with `created` as
// "ddd MMM dd hh:mm:ss yyyy" in English, spaces up to byte 124, the version
// 0x0100 and the endian indicator "IM".
QByteArray matFileHeader(const QDateTime& created);

// Bytes of a matrix element of `rows` by `cols` doubles named with 1 to 8
// characters, its 8-byte tag included.
quint64 matElementBytes(quint64 rows, quint64 cols);
// Whether such a matrix fits the format's 32-bit size and dimension fields.
bool matMatrixFits(quint64 rows, quint64 cols);

// Writes the file to `device` (open for writing). Refuses, writing nothing,
// a data set whose matrices do not fit the format; otherwise fails only when
// the device does, with its error text.
ExportResult writeMatFile(QIODevice* device, const TraceStore& store, uint acqStart, double timeRes, bool average,
                          const QDateTime& created);
ExportResult writeMatFile(QIODevice* device, const ExportData& data, uint acqStart, double timeRes, bool average,
                          const QDateTime& created);
