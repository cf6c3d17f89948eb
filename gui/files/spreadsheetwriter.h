#pragma once
// Spreadsheet text of the data on screen: an optional header, a data part
// with the average or every stored trace (IEDF and/or I-V values, one row per
// used sweep point, one column per frame or per trace) and an optional
// results part with the flux per frame. Numbers always use the C locale.
//
// Lines end with "\n"; a device opened with QIODevice::Text turns that into
// the platform's line terminator.

#include "exportdata.h"
#include "exportsink.h"

#include <QString>

class QIODevice;
class TraceStore;

struct SpreadsheetOptions
{
    QString header;       // written first, unchanged (may be empty)
    bool iedf = false;    // write dI/dV, the IEDF
    bool iv = false;      // write the currents
    bool results = false; // write the flux
    bool average = false; // the average instead of the stored traces
    QString sep;          // the separator, any length, written unchanged
};

// Writes the text to `device` (open for writing). Times are frame f at
// acqStart + f·timeRes microseconds. Fails only when the device does, with
// its error text.
ExportResult writeSpreadsheet(QIODevice* device, const TraceStore& store, uint acqStart, double timeRes,
                              const SpreadsheetOptions& options);
ExportResult writeSpreadsheet(QIODevice* device, const ExportData& data, uint acqStart, double timeRes,
                              const SpreadsheetOptions& options);
