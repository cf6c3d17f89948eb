/*
 * Proves that a store's contents come out as a MAT-file which other programs load with the exact
 * names, shapes and bits. In the load tests, build brings a store into one of the Shape states,
 * writeCase exports it, an outside script prints what it read, parseReport turns that print into
 * MatContents, and expectContents holds it against expectedOf, which indexes the source arrays
 * directly. Other tests compare bytes laid out by hand, expect oversized matrices to be refused,
 * and give the writer devices that fail or take only a little at a time.
 */
#include "export_fixtures.h"
#include "matfilewriter.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <sstream>

using namespace exportfixtures;

namespace {

// A fixed time makes the header text predictable; 14 December 2026 is a Monday, as the expected
// texts say.
const QDateTime created(QDate(2026, 12, 14), QTime(21, 15, 56));

// Values are compared as bit patterns: == would take -0.0 for 0.0 and would call a NaN different
// from itself.
quint64 bitsOf(double v)
{
    quint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void le32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void leDouble(QByteArray& out, double v)
{
    char b[8];
    qToLittleEndian(bitsOf(v), b);
    out.append(b, 8);
}

struct MatVar
{
    std::string name;
    quint64 rows = 0;
    quint64 cols = 0;
    std::string cls;
    std::vector<quint64> bits; // row-major
};

// What one reader reported about a file. Anything that went wrong on the way gathers in problems,
// so an empty string there means a complete report and exit status 0.
struct MatContents
{
    std::string header;
    std::vector<MatVar> vars;
    std::string problems;
};

// Reads the line format both checking scripts print: "header" with the text, "var" with name,
// rows, columns and class, and "bits" with hexadecimal words. A "bits" line belongs to the latest
// "var", and several of them add up. Any other non-empty line, including "bits" ahead of the first
// "var", lands in problems, so an error message printed by a script fails the test.
MatContents parseReport(const std::string& text)
{
    MatContents c;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "header") {
            // Skips "header" and the one space behind it; reading by words would lose the spacing
            // of the text.
            c.header = line.substr(7);
        } else if (tag == "var") {
            MatVar v;
            words >> v.name >> v.rows >> v.cols >> v.cls;
            c.vars.push_back(v);
        } else if (tag == "bits" && !c.vars.empty()) {
            std::string hex;
            while (words >> hex)
                c.vars.back().bits.push_back(std::stoull(hex, nullptr, 16));
        } else if (!line.empty()) {
            c.problems += line + "\n";
        }
    }
    return c;
}

// The single quotes keep paths with spaces together in the shell. The file name may be relative,
// because the child process starts in the test's current directory.
MatContents loadWithScipy(const QString& file)
{
    int status = 0;
    const std::string out =
        runCommand("/usr/bin/python3 '" + sourcePath("tests/files/check_mat.py") + "' '" + file.toStdString() + "'",
                   status);
    MatContents c = parseReport(out);
    // The number is the raw result of pclose, or -1 when the pipe could not be opened. Adding it
    // to problems catches a script that prints a good report and then fails.
    if (status != 0)
        c.problems += "scipy exit status " + std::to_string(status) + "\n";
    return c;
}

// Works like loadWithScipy with another script, but drops standard error, so Octave's own messages
// stay out of the test output; a failure still shows through the exit status.
MatContents loadWithOctave(const QString& file)
{
    int status = 0;
    const std::string out = runCommand("octave-cli --no-gui --norc --quiet '" +
                                           sourcePath("tests/files/check_mat.m") + "' '" + file.toStdString() +
                                           "' 2>/dev/null",
                                       status);
    MatContents c = parseReport(out);
    if (status != 0)
        c.problems += "octave exit status " + std::to_string(status) + "\n";
    return c;
}

// What a variable must hold: rows × cols values, value(f, j).
struct Expected
{
    std::string name;
    quint64 rows;
    quint64 cols;
    std::function<double(quint64, quint64)> value;
};

// Lists the variables in the order the file must have, since expectContents pairs them by
// position. A frame takes 2y doubles, voltages first and then currents: with y = 3, the current of
// frame 1 at point 2 is a[2*3*1 + 3 + 2] = a[11]. Derivatives take only y per frame. The lambdas
// copy pointers, not data, so the arrays must stay alive and unchanged until the comparison is
// done.
std::vector<Expected> expectedOf(const ExportData& d, bool average, uint acqStart, double timeRes)
{
    std::vector<Expected> e;
    const quint64 x = d.xLength;
    const quint64 y = d.yLength;
    if (average) {
        const double* a = d.avgTrace;
        const double* v = d.avgdIdV;
        // Without an average the three variables are still expected, as 0 x 0; their lambdas then
        // never run, so the null pointers are not read.
        const quint64 r = a ? x : 0, c = a ? y : 0;
        e.push_back({"v", r, c, [=](quint64 f, quint64 j) { return a[2 * y * f + j]; }});
        e.push_back({"i", r, c, [=](quint64 f, quint64 j) { return a[2 * y * f + y + j]; }});
        e.push_back({"dIdV", r, c, [=](quint64 f, quint64 j) { return v[y * f + j]; }});
    } else {
        for (uint k = 0; k < d.stored; ++k) {
            const double* t = d.traces[k];
            const double* v = d.dIdV[k];
            const std::string n = std::to_string(k);
            e.push_back({"v" + n, x, y, [=](quint64 f, quint64 j) { return t[2 * y * f + j]; }});
            e.push_back({"i" + n, x, y, [=](quint64 f, quint64 j) { return t[2 * y * f + y + j]; }});
            e.push_back({"dIdV" + n, x, y, [=](quint64 f, quint64 j) { return v[y * f + j]; }});
        }
    }
    // Times depend on the frame count alone, so they are expected even when there is no average
    // and no trace. Start 100 and step 0.5 give 100 and 100.5 for two frames.
    if (x > 1)
        e.push_back({"t", x, 1, [=](quint64 f, quint64) { return acqStart + static_cast<double>(f) * timeRes; }});
    return e;
}

std::vector<Expected> expectedOf(const TraceStore& s, bool average, uint acqStart, double timeRes)
{
    return expectedOf(exportDataOf(s), average, acqStart, timeRes);
}

// Compares names, class, shape and bits of each variable in turn. The two size checks are ASSERTs
// because the loops behind them index by the expected sizes; they leave this function only, and
// the calling test goes on.
void expectContents(const MatContents& c, const std::vector<Expected>& expected, const char* reader)
{
    SCOPED_TRACE(reader);
    EXPECT_EQ(c.problems, "");
    ASSERT_EQ(c.vars.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        const MatVar& v = c.vars[n];
        const Expected& e = expected[n];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(v.name, e.name);
        EXPECT_EQ(v.cls, "double");
        EXPECT_EQ(v.rows, e.rows);
        EXPECT_EQ(v.cols, e.cols);
        ASSERT_EQ(v.bits.size(), e.rows * e.cols);
        // One count per variable, so a wrong stride gives a single failure rather than thousands.
        quint64 mismatches = 0;
        for (quint64 f = 0; f < e.rows; ++f)
            for (quint64 j = 0; j < e.cols; ++j)
                mismatches += v.bits[f * e.cols + j] != bitsOf(e.value(f, j));
        EXPECT_EQ(mismatches, 0u);
    }
}

bool octaveInstalled()
{
    return QFile::exists(QStringLiteral("/usr/bin/octave-cli"));
}

// Fills a store the way the program reaches each state.
struct Shape
{
    // Serves as the label in failure messages and, with ".mat" added, as the file name, so names
    // have to differ for files to stay apart.
    const char* name;
    unsigned x;
    unsigned y;
    int count;
    bool average;
    // Data leaves the filled store alone. AverageReset drops the average and the traces but keeps
    // the dimensions, Cleared drops the dimensions as well, and Fresh is a store that nothing was
    // ever called on.
    enum { Data, AverageReset, Cleared, Fresh } state;
};

// Covers one frame, where no times are written, and several frames, each with average and traces.
// The row with 40 acquisitions overfills the ring of 32, so the eight oldest must be missing from
// the file.
const Shape shapes[] = {
    {"one_frame_average", 1, 200, 3, true, Shape::Data},
    {"one_frame_one_trace", 1, 200, 1, false, Shape::Data},
    {"frames_average", 4, 50, 2, true, Shape::Data},
    {"frames_traces", 4, 50, 3, false, Shape::Data},
    {"thirty_two_traces", 3, 7, 40, false, Shape::Data},
    {"average_reset_average", 4, 50, 2, true, Shape::AverageReset},
    {"average_reset_traces", 4, 50, 2, false, Shape::AverageReset},
    {"cleared_average", 4, 50, 2, true, Shape::Cleared},
    {"cleared_traces", 4, 50, 2, false, Shape::Cleared},
    {"empty_store_average", 0, 0, 0, true, Shape::Fresh},
    {"empty_store_traces", 0, 0, 0, false, Shape::Fresh},
};

void build(TraceStore& store, const Shape& shape)
{
    // Returns ahead of fill, which would already call setAvgEnv on the store.
    if (shape.state == Shape::Fresh)
        return;
    fill(store, shape.x, shape.y, shape.count);
    if (shape.state == Shape::AverageReset)
        store.setAvgEnv(0);
    if (shape.state == Shape::Cleared)
        store.clearData();
}

// Returns the file name, or an empty string when opening or writing fails, which the callers
// assert on. Of the shape only name and average matter here; the dimensions come from the store.
QString writeCase(const TraceStore& store, const Shape& shape, uint acqStart, double timeRes)
{
    const QString name = QString::fromLatin1(shape.name) + QStringLiteral(".mat");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const ExportResult r = writeMatFile(&file, store, acqStart, timeRes, shape.average, created);
    // Closing hands buffered bytes to the file system before another process opens the file.
    file.close();
    return r.ok ? name : QString();
}

// A device that takes `limit` bytes and then fails like a full disk.
class FullDevice : public QIODevice
{
public:
    // Opens itself, so a test can pass it straight to the writer.
    explicit FullDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }
    qint64 taken = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 n) override
    {
        // The write that crosses the limit is taken in part and only the next one fails: with a
        // limit of 100, a write of 128 bytes returns 100 and the following call returns -1. The
        // writer thus meets a short count before the error.
        if (taken >= limit_) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 part = std::min(n, limit_ - taken);
        taken += part;
        return part;
    }

private:
    qint64 limit_;
};

} // namespace

TEST(MatFileWriter, HeaderTextDateInEnglishPaddedWithVersionAndEndianMark)
{
    // The program's locale must not reach the date.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray header = matFileHeader(created);
    // Restored before the first assertion, because a failing ASSERT would leave the German default
    // in place for later tests.
    QLocale::setDefault(before);

    const QByteArray text = "MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: Mon Dec 14 21:15:56 2026";
    ASSERT_EQ(header.size(), 128);
    EXPECT_EQ(header.left(text.size()), text);
    EXPECT_EQ(header.mid(text.size(), 124 - text.size()), QByteArray(124 - text.size(), ' '));
    // The explicit length is needed: the first byte is zero, and a plain C string would end there.
    EXPECT_EQ(header.mid(124), QByteArray("\x00\x01IM", 4));

    // Single-digit days keep their leading zero; the hour is on the 24-hour clock.
    EXPECT_TRUE(matFileHeader(QDateTime(QDate(2025, 3, 2), QTime(7, 4, 5))).startsWith(
        "MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: Sun Mar 02 07:04:05 2025 "));
}

TEST(MatFileWriter, ByteForByteAverageOfTwoFramesWithTimes)
{
    TraceStore store;
    fill(store, 2, 3, 2);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeMatFile(&buffer, store, 100, 0.5, true, created).ok);

    const double* a = store.avgTrace();
    const double* d = store.avgdIdV();
    QByteArray expected = matFileHeader(created);
    // Writes one matrix element by hand: an outer tag of 8 bytes, 48 bytes of flags, dimensions
    // and name, then a data tag of 8 bytes and the values.
    auto element = [&](const char* name, quint32 rows, quint32 cols, const std::vector<double>& columnMajor) {
        le32(expected, 14);
        // The size leaves out the outer tag itself. For 2 x 3 values it is 48 + 8 + 48 = 104.
        le32(expected, 48 + 8 + 8 * rows * cols);
        le32(expected, 6);
        le32(expected, 8);
        le32(expected, 0x00002006);
        le32(expected, 0);
        le32(expected, 5);
        le32(expected, 8);
        le32(expected, rows);
        le32(expected, cols);
        le32(expected, 1);
        le32(expected, static_cast<quint32>(std::strlen(name)));
        QByteArray padded(name);
        // The length field above holds the bare length while the name fills eight bytes: "dIdV" is
        // stored as length 4 and gets four zeros. This works for names of up to eight characters.
        padded.append(8 - padded.size(), '\0');
        expected.append(padded);
        le32(expected, 9);
        le32(expected, 8 * rows * cols);
        for (double v : columnMajor)
            leDouble(expected, v);
    };
    // Column-major: point 0 of frames 0 and 1, then point 1, then point 2.
    element("v", 2, 3, {a[0], a[6], a[1], a[7], a[2], a[8]});
    // Currents start y = 3 doubles into each frame of six, hence 3 and 9 for point 0. The
    // derivatives below have only three values per frame, hence 0 and 3.
    element("i", 2, 3, {a[3], a[9], a[4], a[10], a[5], a[11]});
    element("dIdV", 2, 3, {d[0], d[3], d[1], d[4], d[2], d[5]});
    element("t", 2, 1, {100.0, 100.5});
    EXPECT_EQ(buffer.data().toHex().toStdString(), expected.toHex().toStdString());
}

TEST(MatFileWriter, OneFrameOfTwoHundredPointsGivesRowsWithoutTimes)
{
    TraceStore store;
    fill(store, 1, 200, 2);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeMatFile(&buffer, store, 0, 1.0, true, created).ok);
    // Three elements of 56 + 8 + 1600 bytes each behind the header.
    ASSERT_EQ(buffer.data().size(), 128 + 3 * (56 + 8 + 1600));
    for (int e = 0; e < 3; ++e) {
        const char* p = buffer.data().constData() + 128 + e * 1664;
        // The size field is 1664 less the 8 bytes of the outer tag. Rows and columns lie at 32 and
        // 36, behind that tag, 16 bytes of flags and the 8-byte tag of the dimensions.
        EXPECT_EQ(qFromLittleEndian<quint32>(p + 4), 1656u);
        EXPECT_EQ(qFromLittleEndian<quint32>(p + 32), 1u);
        EXPECT_EQ(qFromLittleEndian<quint32>(p + 36), 200u);
    }
}

TEST(MatFileWriter, EveryShapeLoadsInScipyWithNamesShapesAndExactValues)
{
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TraceStore store;
        build(store, shape);
        const QString file = writeCase(store, shape, 10, 2.5);
        ASSERT_FALSE(file.isEmpty());
        const MatContents c = loadWithScipy(file);
        EXPECT_EQ(c.header, "MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: Mon Dec 14 21:15:56 2026");
        expectContents(c, expectedOf(store, shape.average, 10, 2.5), "scipy");
    }
}

TEST(MatFileWriter, EveryShapeLoadsInOctaveWithNamesShapesAndExactValues)
{
    // A missing Octave fails the test instead of skipping it.
    ASSERT_TRUE(octaveInstalled()) << "GNU Octave is one of the build packages (scripts/deps.sh)";
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TraceStore store;
        build(store, shape);
        const QString file = writeCase(store, shape, 7, 0.125);
        ASSERT_FALSE(file.isEmpty());
        expectContents(loadWithOctave(file), expectedOf(store, shape.average, 7, 0.125), "octave");
    }
}

TEST(MatFileWriter, EmptyStatesWriteEmptyAverageAndNoTraces)
{
    // The shapes loaded above, spelled out: what a reader finds when there is
    // nothing to export.
    const struct
    {
        const char* name;
        // The enum has no name of its own, so its type is taken from one of its values.
        decltype(Shape::Data) state;
        bool average;
        std::vector<std::string> names;
    } cases[] = {
        {"fresh average", Shape::Fresh, true, {"v 0 0", "i 0 0", "dIdV 0 0"}},
        {"fresh traces", Shape::Fresh, false, {}},
        {"cleared average", Shape::Cleared, true, {"v 0 0", "i 0 0", "dIdV 0 0"}},
        {"reset average", Shape::AverageReset, true, {"v 0 0", "i 0 0", "dIdV 0 0", "t 4 1"}},
        {"reset traces", Shape::AverageReset, false, {"t 4 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TraceStore store;
        build(store, {c.name, 4, 50, 2, c.average, c.state});
        // Each case reuses empty.mat; opening with WriteOnly truncates it, so nothing of the
        // previous case remains.
        const QString file = writeCase(store, {"empty", 4, 50, 2, c.average, c.state}, 0, 1.0);
        ASSERT_FALSE(file.isEmpty());
        const MatContents m = loadWithScipy(file);
        EXPECT_EQ(m.problems, "");
        std::vector<std::string> got;
        for (const MatVar& v : m.vars)
            got.push_back(v.name + " " + std::to_string(v.rows) + " " + std::to_string(v.cols));
        EXPECT_EQ(got, c.names);
    }
}

TEST(MatFileWriter, MatricesBeyondTheFormatsSizeFieldsAreRefusedBeforeWriting)
{
    const quint64 maxBytes = std::numeric_limits<quint32>::max();
    // 65536 x 8192 is 2^29 values, only 8 too many, and its byte count cut to 32 bits would look
    // tiny. In the last row even 64-bit arithmetic wraps: 8 * rows * cols + 56 would come out as
    // 40, so the check cannot rely on the plain product.
    const struct
    {
        quint64 rows, cols;
        bool fits;
    } cases[] = {
        {0, 0, true},
        {1, 200, true},
        {100, 1000, true},
        // 48 + 8 + 8rc after the tag must fit 32 bits: rc up to 536870904.
        {1, (maxBytes - 56) / 8, true},
        {1, (maxBytes - 56) / 8 + 1, false},
        {65536, 8192, false},
        {1ull << 31, 1, false},
        {1, 1ull << 40, false},
        {std::numeric_limits<quint64>::max(), 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matMatrixFits(c.rows, c.cols), c.fits) << c.rows << " x " << c.cols;

    // 600 million frames: the time column alone would need 4.8 GB. Nothing
    // is read from the (absent) arrays and nothing reaches the device.
    ExportData huge;
    huge.xLength = 600000000;
    huge.yLength = 1;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const ExportResult traces = writeMatFile(&buffer, huge, 0, 1.0, false, created);
    EXPECT_FALSE(traces.ok);
    EXPECT_FALSE(traces.errorText.isEmpty());
    EXPECT_TRUE(buffer.data().isEmpty());

    ExportData wide;
    wide.xLength = 70000;
    wide.yLength = 70000;
    wide.stored = 1;
    // Each pointer leads to a single double although 70000 x 70000 values are announced, so the
    // size has to be refused before the arrays are read.
    const double one = 1.0;
    wide.traces[0] = &one;
    wide.dIdV[0] = &one;
    wide.avgTrace = &one;
    wide.avgdIdV = &one;
    for (bool average : {true, false}) {
        const ExportResult r = writeMatFile(&buffer, wide, 0, 1.0, average, created);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.errorText.contains(QStringLiteral("70000"))) << r.errorText.toStdString();
    }
    // The buffer is shared by the three refused exports, so this covers all of them.
    EXPECT_TRUE(buffer.data().isEmpty());
}

TEST(MatFileWriter, DeviceFailureIsReportedWithItsText)
{
    TraceStore store;
    fill(store, 4, 50, 3);
    // The export is 15200 bytes long. The limits stop it at the first byte, inside the 128-byte
    // header, and inside the third matrix, which ends at byte 5120.
    for (qint64 limit : {qint64(0), qint64(100), qint64(5000)}) {
        FullDevice device(limit);
        const ExportResult r = writeMatFile(&device, store, 0, 1.0, false, created);
        EXPECT_FALSE(r.ok) << limit;
        EXPECT_EQ(r.errorText, QStringLiteral("No space left on device"));
    }
    // Never opened, so the device may have no error text of its own; the result must carry one all
    // the same.
    QBuffer closed;
    const ExportResult r = writeMatFile(&closed, store, 0, 1.0, true, created);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.errorText.isEmpty());
}

TEST(MatFileWriter, ManyFramesTransposeAcrossBufferTilesAndPartialWrites)
{
    // 3003 frames: a column is 24024 bytes, so the transposition runs in
    // several tiles, each with whole groups of eight frames and a rest of
    // three; a device that takes at most 1000 bytes per write must end up
    // with the same bytes as a buffer.
    TraceStore store;
    fill(store, 3003, 120, 1);
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeMatFile(&whole, store, 0, 1.0, false, created).ok);

    // Returns a count smaller than asked for without any error. A writer that took this for a
    // finished write would lose the rest of the block.
    class Trickle : public QBuffer
    {
    protected:
        qint64 writeData(const char* data, qint64 n) override { return QBuffer::writeData(data, std::min<qint64>(n, 1000)); }
    } trickle;
    trickle.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeMatFile(&trickle, store, 0, 1.0, false, created).ok);
    // Compared inside EXPECT_TRUE, so a failure does not print megabytes of bytes.
    EXPECT_TRUE(trickle.data() == whole.data());

    const QString name = QStringLiteral("tiles.mat");
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(whole.data());
    file.close();
    expectContents(loadWithScipy(name), expectedOf(store, false, 0, 1.0), "scipy");
}

TEST(MatFileWriter, ColumnsLongerThanTheBufferGoOutInStretches)
{
    // 140000 frames: one column of 1.1 MB is larger than the write buffer.
    const unsigned x = 140000, y = 3;
    std::vector<double> trace(2ull * x * y), deriv(1ull * x * y);
    // Adding i makes the values differ from each other, so a value written to the wrong place
    // shows up.
    for (std::size_t i = 0; i < trace.size(); ++i)
        trace[i] = std::sin(0.001 * i) * 1e-6 + i;
    for (std::size_t i = 0; i < deriv.size(); ++i)
        deriv[i] = std::cos(0.002 * i) * 1e-7;
    // The arrays are handed over by pointer, without a store; both vectors must live until
    // expectContents has run.
    ExportData d;
    d.xLength = x;
    d.yLength = y;
    d.stored = 1;
    d.traces[0] = trace.data();
    d.dIdV[0] = deriv.data();
    const QString name = QStringLiteral("long.mat");
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(writeMatFile(&file, d, 3, 0.25, false, created).ok);
    file.close();
    expectContents(loadWithScipy(name), expectedOf(d, false, 3, 0.25), "scipy");
}
