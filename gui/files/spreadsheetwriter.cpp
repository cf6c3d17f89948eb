/*
 * Writes export data to a device as separated text: the header, then a data part and a results
 * part where the options ask for them. One SpreadsheetText serves one call; its write() settles
 * the row range and dataWritten_ first, and the layout and results methods then rely on them. The
 * averaged layout has one row per voltage with a column for each frame, while the other repeats
 * its rows for each frame with a column for each trace. All text passes through one sink, whose
 * finish() gives the result.
 */
#include "spreadsheetwriter.h"

#include "exportnumbers.h"

#include <algorithm>
#include <cstring>

namespace {

class SpreadsheetText
{
public:
    SpreadsheetText(QIODevice* device, const ExportData& data, uint acqStart, double timeRes,
                    const SpreadsheetOptions& options)
        : sink_(device), d_(data), acqStart_(acqStart), timeRes_(timeRes), o_(options),
          sep_(options.sep.toUtf8())
    {
    }

    ExportResult write();

private:
    void text(const char* s) { sink_.append(s, std::strlen(s)); }
    void sep() { sink_.append(sep_); }
    void time(quint64 f)
    {
        char* p = sink_.reserve(exportNumberChars);
        sink_.commit(formatFixed3(p, frameTime(acqStart_, timeRes_, f)));
    }
    void index(quint64 k)
    {
        char* p = sink_.reserve(exportNumberChars);
        sink_.commit(formatUnsigned(p, k));
    }
    // A data value with the separator before it.
    void sepValue(double v)
    {
        // The room reserved covers separator and number together; commit gets the pointer just
        // past the last byte formed.
        char* p = sink_.reserve(exportNumberChars + sep_.size());
        std::memcpy(p, sep_.constData(), static_cast<std::size_t>(sep_.size()));
        sink_.commit(formatScientific5(p + sep_.size(), v));
    }
    // A data value with the separator after it.
    void valueSep(double v)
    {
        char* p = formatScientific5(sink_.reserve(exportNumberChars + sep_.size()), v);
        std::memcpy(p, sep_.constData(), static_cast<std::size_t>(sep_.size()));
        sink_.commit(p + sep_.size());
    }
    // A value of the results part, the frame times included: in the data
    // rows' format after a data part, else in six significant digits.
    void result(double v)
    {
        char* p = sink_.reserve(exportNumberChars);
        sink_.commit(dataWritten_ ? formatScientific5(p, v) : formatGeneral6(p, v));
    }

    void averageLayout();
    void perTraceLayout();
    void results();

    ExportSink sink_;
    // A reference, like the options below, so both must outlive this object.
    const ExportData& d_;
    uint acqStart_;
    double timeRes_;
    const SpreadsheetOptions& o_;
    QByteArray sep_;
    bool dataWritten_ = false;
    quint64 first_ = 0; // first row's sweep point
    quint64 end_ = 0;   // one past the last row's sweep point
};

ExportResult SpreadsheetText::write()
{
    sink_.append(o_.header.toUtf8());
    const quint64 y = d_.yLength;
    // Widened before adding, so two large margins cannot wrap to a small sum.
    const quint64 leftOut = quint64(d_.remStart) + d_.remEnd;
    // Needs at least one row left, which also keeps end_ above first_. With y = 100, margins of 10
    // and 5 give rows 10 to 94; margins of 60 and 40 leave no data part.
    dataWritten_ = (o_.iedf || o_.iv) && leftOut < y && d_.xLength >= 1;
    if (dataWritten_) {
        first_ = d_.remStart;
        end_ = y - d_.remEnd;
        // The title sets the rows apart from a header or a results part; bare data goes without
        // it.
        if (!o_.header.isEmpty() || o_.results)
            text("DATA\n");
        if (o_.average)
            averageLayout();
        else
            perTraceLayout();
    }
    if (o_.results)
        results();
    return sink_.finish();
}

// Headings and rows must keep the same column order: the voltage, the IEDF of every frame, then
// the current of every frame.
void SpreadsheetText::averageLayout()
{
    const quint64 x = d_.xLength;
    const quint64 y = d_.yLength;
    text("U[V]");
    // A single frame needs no time in its headings.
    if (x == 1) {
        if (o_.iedf) {
            sep();
            text("IEDF[A/V]");
        }
        if (o_.iv) {
            sep();
            text("I[A]");
        }
    } else {
        if (o_.iedf)
            for (quint64 f = 0; f < x; ++f) {
                sep();
                text("IEDF(");
                time(f);
                text("us)[A/V]");
            }
        if (o_.iv)
            for (quint64 f = 0; f < x; ++f) {
                sep();
                text("I(");
                time(f);
                text("us)[A]");
            }
    }
    text("\n");

    // Nothing averaged since the last reset: the headings stand alone.
    if (!d_.hasAverage())
        return;
    const double* avg = d_.avgTrace;
    const double* deriv = d_.avgdIdV;
    for (quint64 j = first_; j < end_; ++j) {
        // The voltage column comes from frame 0 and stands for all frames of the row.
        char* p = formatScientific5(sink_.reserve(exportNumberChars), avg[j]);
        sink_.commit(p);
        // The derivative holds y values per frame, the average 2 * y with the currents after the
        // voltages. For y = 100, f = 1 and j = 10 these are deriv[110] and avg[310].
        if (o_.iedf)
            for (quint64 f = 0; f < x; ++f)
                sepValue(deriv[y * f + j]);
        if (o_.iv)
            for (quint64 f = 0; f < x; ++f)
                sepValue(avg[2 * y * f + y + j]);
        text("\n");
    }
}

// Here a separator follows every column, the last one included, in the headings as well as in the
// rows, so both have the same number of fields.
void SpreadsheetText::perTraceLayout()
{
    const quint64 x = d_.xLength;
    const quint64 y = d_.yLength;
    // Capped at maxTraces, so k stays within the trace pointers indexed below.
    const uint n = std::min(d_.stored, ExportData::maxTraces);
    text("U[V]");
    sep();
    if (o_.iedf)
        for (uint k = 0; k < n; ++k) {
            text("IEDF");
            index(k);
            text("[A/V]");
            sep();
        }
    if (o_.iv)
        for (uint k = 0; k < n; ++k) {
            text("I");
            index(k);
            text("[A]");
            sep();
        }
    text("\n");

    for (quint64 f = 0; f < x; ++f) {
        if (x > 1) {
            text("\tTime frame: ");
            time(f);
            text(" [us]\n");
        }
        // Without a stored trace there is no voltage column to write either:
        // only the headings and frame lines stand.
        if (n == 0)
            continue;
        // The voltage column of every frame is frame 0 of the newest trace.
        const double* voltages = d_.traces[0];
        for (quint64 j = first_; j < end_; ++j) {
            valueSep(voltages[j]);
            if (o_.iedf)
                for (uint k = 0; k < n; ++k)
                    valueSep(d_.dIdV[k][y * f + j]);
            if (o_.iv)
                for (uint k = 0; k < n; ++k)
                    valueSep(d_.traces[k][2 * y * f + y + j]);
            text("\n");
        }
    }
}

// Runs after any data part, because result() picks its number format by dataWritten_. It also runs
// without one, so the flux can be exported alone.
void SpreadsheetText::results()
{
    text("\nRESULTS\n");
    const quint64 x = d_.xLength;
    // One frame gives a single line without a time column; with no frames the code below writes
    // just the headings.
    if (x == 1) {
        text("Flux[A/m^2]");
        sep();
        result(d_.fluxAt(0));
        text("\n");
        return;
    }
    text("Time[us]");
    sep();
    text("Flux[A/m^2]\n");
    for (quint64 f = 0; f < x; ++f) {
        result(frameTime(acqStart_, timeRes_, f));
        sep();
        result(d_.fluxAt(f));
        text("\n");
    }
}

} // namespace

ExportResult writeSpreadsheet(QIODevice* device, const ExportData& data, uint acqStart, double timeRes,
                              const SpreadsheetOptions& options)
{
    return SpreadsheetText(device, data, acqStart, timeRes, options).write();
}

ExportResult writeSpreadsheet(QIODevice* device, const TraceStore& store, uint acqStart, double timeRes,
                              const SpreadsheetOptions& options)
{
    // The temporary ExportData lasts until this full expression ends, so the references held
    // during the write stay valid.
    return writeSpreadsheet(device, exportDataOf(store), acqStart, timeRes, options);
}
