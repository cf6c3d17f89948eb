/*
 * Runs the spreadsheet writer on small hand-computed stores and on generated ones, and checks the
 * text it produces. Most tests follow one path: fill a TraceStore, choose points to leave out,
 * build SpreadsheetOptions and let exportText capture the output in memory. That text is then
 * compared with golden files, with literal strings, or with the store's own numbers after a Python
 * script has parsed it. The last tests pass the writer devices that accept little or nothing, to
 * cover partial writes and error reporting.
 */
#include "export_fixtures.h"
#include "exportheader.h"
#include "spreadsheetwriter.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace exportfixtures;

namespace {

// The hand-computed data sets of the golden texts. Method 1 (backward
// difference) keeps every derivative a plain quotient; the older trace's
// voltages sit 0.25 V above the newer one's, so the average's voltages and
// the newest trace's can be told apart.
//
// Time-averaged: 4 points, currents in µA
//   older (A): U 0.25 1.25 2.25 3.25  I -4 -3   -1.5 -1   dI/dV 1 1 1.5 0.5
//   newer (B): U 0    1    2    3     I -6 -5   -2.5 -1   dI/dV 1 1 2.5 1.5
//   average:   U 0.125 ...            I -5 -4   -2   -1   dI/dV 1 1 2   1
void timeAveraged(TraceStore& s)
{
    // The averaging mode has to be set before addData: changing it later empties the store, which
    // WithoutStoredTraceOnlyHeadingsStand uses on purpose.
    s.setAvgEnv(0);
    s.setDerivativeMethod(0);
    s.setFluxIonConstant(2.0);
    // One frame is laid out as all its voltages followed by all its currents, so 4 points take 8
    // values and the current of point j is at index 4 + j.
    const std::vector<double> a{0.25, 1.25, 2.25, 3.25, -4e-6, -3e-6, -1.5e-6, -1e-6};
    const std::vector<double> b{0.0, 1.0, 2.0, 3.0, -6e-6, -5e-6, -2.5e-6, -1e-6};
    // The order of the two calls matters: the trace added last is the newer one, and trace numbers
    // in the export depend on age.
    s.addData(a.data(), 1, 4);
    s.addData(b.data(), 1, 4);
}

// Time-resolved: 2 frames of 3 points; frame 1's voltages sit 0.5 V above
// frame 0's, so only frame 0's may appear in the voltage column.
//   A frame 0: U 0.25 1.25 2.25  I -4 -2 -1    frame 1: U 0.75 ...  I -8 -4 -2
//   B frame 0: U 0    1    2     I -6 -4 -1    frame 1: U 0.5  ...  I -10 -6 -2
//   average frame 0: I -5 -3 -1, dI/dV 2 2 2; frame 1: I -9 -5 -2, dI/dV 4 4 3
void timeResolved(TraceStore& s)
{
    s.setAvgEnv(0);
    s.setDerivativeMethod(0);
    s.setFluxIonConstant(1.0);
    // Frames follow one another, each with its voltages before its currents. With 3 points, frame
    // 1 starts at index 6 and its currents at index 9, so -8e-6 is the first current of frame 1.
    const std::vector<double> a{0.25, 1.25, 2.25, -4e-6, -2e-6, -1e-6, 0.75, 1.75, 2.75, -8e-6, -4e-6, -2e-6};
    const std::vector<double> b{0.0, 1.0, 2.0, -6e-6, -4e-6, -1e-6, 0.5, 1.5, 2.5, -10e-6, -6e-6, -2e-6};
    s.addData(a.data(), 2, 3);
    s.addData(b.data(), 2, 3);
}

// Writes into a memory buffer and returns the bytes. The checks use EXPECT, so a failed write is
// recorded but the caller still gets whatever was written and can show the difference.
QByteArray exportText(const TraceStore& store, uint acqStart, double timeRes, const SpreadsheetOptions& o)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const ExportResult r = writeSpreadsheet(&buffer, store, acqStart, timeRes, o);
    EXPECT_TRUE(r.ok) << r.errorText.toStdString();
    EXPECT_TRUE(r.errorText.isEmpty());
    return buffer.data();
}

// Builds the options in one expression so that they fit in the case tables. The four flags in a
// row are all bool, so swapping two of them still compiles; their order is iedf, iv, results,
// average.
SpreadsheetOptions options(const QString& sep, bool iedf, bool iv, bool results, bool average,
                           const QString& header = {})
{
    SpreadsheetOptions o;
    o.header = header;
    o.iedf = iedf;
    o.iv = iv;
    o.results = results;
    o.average = average;
    o.sep = sep;
    return o;
}

// Uses fixed texts for each field, because golden files need the same header on every run. Pass
// the separator that also goes into the options, or header and data would be split differently.
QString header(const QString& sep)
{
    return exportHeaderText(sep, QStringLiteral("VCU 0042"), QStringLiteral("2026-12-14 21:15:56"),
                            QStringLiteral("2.5.1"), QStringLiteral("1.4"));
}

// Lines of a text without their line feeds.
QList<QByteArray> linesOf(const QByteArray& text)
{
    // A text ending in a line feed splits into one extra empty piece. Only that last piece is
    // dropped, so empty lines inside the text, such as the one before RESULTS, still count.
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST(SpreadsheetWriter, GoldenTextsOfSmallDataSets)
{
    // Each row pairs a golden file with the function that builds its data. Together the rows cover
    // one and two frames, average and single traces, points left out at either end, and separators
    // of one and two characters.
    const struct
    {
        const char* file;
        std::function<void(TraceStore&)> build;
        int remStart, remEnd;
        SpreadsheetOptions o;
    } cases[] = {
        {"averaged_average.txt", timeAveraged, 1, 0,
         options(";", true, true, true, true, header(";"))},
        {"averaged_traces.txt", timeAveraged, 0, 0, options(",", true, true, true, false)},
        {"resolved_average.txt", timeResolved, 0, 0, options("\t", true, true, true, true)},
        {"resolved_traces.txt", timeResolved, 0, 1, options("; ", true, true, false, false, header("; "))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TraceStore store;
        c.build(store);
        // Leaves out points at the start and end of each frame: 1, 0 keeps the last three of the
        // four time-averaged points, and 0, 1 keeps the first two of three in each time-resolved
        // frame.
        store.removePoints(c.remStart, c.remEnd);
        const QByteArray golden = readFile(QStringLiteral(VELTOR_TEST_DATA_DIR "/") + QLatin1String(c.file));
        // An empty golden text ends the test here, so a file that yields nothing is not mistaken
        // for a difference in the export.
        ASSERT_FALSE(golden.isEmpty());
        // Start 10 and step 2.5 put the two time-resolved frames at 10.000 and 12.500 us.
        EXPECT_EQ(exportText(store, 10, 2.5, c.o).toStdString(), golden.toStdString());
    }
}

TEST(SpreadsheetWriter, WithoutValueKindsOrUsedPointsOnlyHeaderAndResultsInShortFormat)
{
    // No data part: no "DATA" line, and the flux in six significant digits.
    const struct
    {
        const char* name;
        bool iedf, iv;
        int remStart, remEnd;
        // The store holds 4 points. Leaving out 2 + 2 uses up all of them and 5 + 5 asks for more
        // than there are; both must give flux 0 and no data part, so the count of remaining points
        // must not wrap below zero. With all points kept, 8e-06 equals the ion constant 2.0 times
        // the 4e-6 A by which the averaged current rises.
        QByteArray expected;
    } cases[] = {
        {"no kinds", false, false, 0, 0, "H;1\n\nRESULTS\nFlux[A/m^2];8e-06\n"},
        {"all points left out", true, true, 2, 2, "H;1\n\nRESULTS\nFlux[A/m^2];0\n"},
        {"more left out than held", true, false, 5, 5, "H;1\n\nRESULTS\nFlux[A/m^2];0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TraceStore store;
        timeAveraged(store);
        store.removePoints(c.remStart, c.remEnd);
        EXPECT_EQ(exportText(store, 0, 1.0, options(";", c.iedf, c.iv, true, true, "H;1\n")), c.expected);
        // The average flag chooses the layout of the data part, so without that part both settings
        // must give the same text.
        EXPECT_EQ(exportText(store, 0, 1.0, options(";", c.iedf, c.iv, true, false, "H;1\n")), c.expected);
    }

    // Three frames, no data part: the times of the results lines are values
    // of the results part too, in six significant digits.
    TraceStore store;
    fill(store, 3, 20, 2);
    store.setFluxIonConstant(1e9);
    // The start is the largest 32-bit unsigned value, so frame times have to be computed in
    // floating point. Frame 1 is at 4294967295 + 1000000 = 4295967295, printed as 4.29597e+09; in
    // 32 bits it would wrap to 999999.
    const QList<QByteArray> lines =
        linesOf(exportText(store, 4294967295u, 1e6, options(";", false, false, true, true)));
    // The six lines are an empty one, RESULTS, the column names and three frames. The empty line
    // stands even though there is no header before it.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "RESULTS");
    EXPECT_EQ(lines[2], "Time[us];Flux[A/m^2]");
    const char* times[] = {"4.29497e+09", "4.29597e+09", "4.29697e+09"};
    for (int f = 0; f < 3; ++f) {
        char flux[32];
        // %g prints six significant digits, the short format that results take when there is no
        // data part.
        std::snprintf(flux, sizeof flux, "%g", store.flux()[f]);
        EXPECT_EQ(lines[3 + f], QByteArray(times[f]) + ";" + QByteArray(flux));
    }
}

TEST(SpreadsheetWriter, HeadingLines)
{
    // The case table holds references to these two stores, so they must be declared before it and
    // outlive it.
    TraceStore averaged;
    timeAveraged(averaged);
    TraceStore resolved;
    timeResolved(resolved);
    const struct
    {
        const char* name;
        const TraceStore& store;
        SpreadsheetOptions o;
        // In traces mode the heading ends with a separator, in average mode it does not. The case
        // with %1 in the separator fails if names are filled in with arg() after the separator has
        // been joined to them, and the bytes c2 a7 show that the text is written as UTF-8.
        QByteArray firstLine;
    } cases[] = {
        {"average, one frame, both", averaged, options(";", true, true, false, true), "U[V];IEDF[A/V];I[A]"},
        {"average, one frame, iedf", averaged, options(";", true, false, false, true), "U[V];IEDF[A/V]"},
        {"average, one frame, iv", averaged, options(";", false, true, false, true), "U[V];I[A]"},
        {"average, frames, iedf", resolved, options(";", true, false, false, true),
         "U[V];IEDF(10.000us)[A/V];IEDF(12.500us)[A/V]"},
        {"average, frames, iv", resolved, options(";", false, true, false, true), "U[V];I(10.000us)[A];I(12.500us)[A]"},
        {"traces, one frame, both", averaged, options(";", true, true, false, false),
         "U[V];IEDF0[A/V];IEDF1[A/V];I0[A];I1[A];"},
        {"traces, one frame, iv", averaged, options(";", false, true, false, false), "U[V];I0[A];I1[A];"},
        {"traces, empty separator", averaged, options("", true, true, false, false),
         "U[V]IEDF0[A/V]IEDF1[A/V]I0[A]I1[A]"},
        {"average, separator with a placeholder and non-ASCII", resolved,
         options(QStringLiteral("%1\u00a7"), true, false, false, true),
         "U[V]%1\xc2\xa7IEDF(10.000us)[A/V]%1\xc2\xa7IEDF(12.500us)[A/V]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a header or results the text starts with the heading line.
        const QByteArray text = exportText(c.store, 10, 2.5, c.o);
        EXPECT_EQ(text.left(text.indexOf('\n')), c.firstLine);
    }

    // Eleven traces: two-digit trace numbers.
    TraceStore many;
    fill(many, 1, 10, 11);
    const QByteArray text = exportText(many, 0, 1.0, options(",", false, true, false, false));
    // The line feed in the expected text makes I10 the last column and fixes the separator after
    // it.
    EXPECT_TRUE(text.startsWith("U[V],I0[A],I1[A],I2[A],I3[A],I4[A],I5[A],I6[A],I7[A],I8[A],I9[A],I10[A],\n"));
}

TEST(SpreadsheetWriter, WithoutStoredTraceOnlyHeadingsStand)
{
    // After a change of the averaging mode the dimensions stay but nothing
    // is stored or averaged; after a clear nothing is left at all.
    TraceStore reset;
    fill(reset, 3, 20, 2);
    reset.setAvgEnv(0);
    TraceStore cleared;
    fill(cleared, 3, 20, 2);
    cleared.clearData();
    TraceStore fresh;

    // The headings make a data part: the results lines take its format.
    const char* zeroResults = "\nRESULTS\nTime[us];Flux[A/m^2]\n"
                              "1.00000e+00;0.00000e+00\n3.00000e+00;0.00000e+00\n5.00000e+00;0.00000e+00\n";
    // Average mode names its columns from the frames, so all three times appear although no rows
    // follow. Start 1 and step 2 give 1, 3 and 5 us.
    EXPECT_EQ(exportText(reset, 1, 2.0, options(";", true, true, true, true)),
              QByteArray("DATA\nU[V];IEDF(1.000us)[A/V];IEDF(3.000us)[A/V];IEDF(5.000us)[A/V];"
                         "I(1.000us)[A];I(3.000us)[A];I(5.000us)[A]\n") +
                  zeroResults);
    // Traces mode names its columns from the stored traces, of which there are none, so only the
    // voltage column is left. The frame lines still appear, without rows.
    EXPECT_EQ(exportText(reset, 1, 2.0, options(";", true, true, true, false)),
              QByteArray("DATA\nU[V];\n\tTime frame: 1.000 [us]\n\tTime frame: 3.000 [us]\n"
                         "\tTime frame: 5.000 [us]\n") +
                  zeroResults);
    // With no frames there is no data part at all. The results part still takes the form with a
    // time column, since only exactly one frame gives the single flux line.
    for (const TraceStore* store : {&cleared, &fresh})
        for (bool average : {true, false})
            EXPECT_EQ(exportText(*store, 1, 2.0, options(";", true, true, true, average, "H\n")),
                      "H\n\nRESULTS\nTime[us];Flux[A/m^2]\n");
}

TEST(SpreadsheetWriter, ParsesWithCsvModuleForEveryDelimiterAndMatchesTheDataSet)
{
    struct DataSet
    {
        const char* name;
        unsigned x, y;
        int count, remStart, remEnd;
    };
    const DataSet sets[] = {
        {"time-averaged", 1, 40, 3, 2, 3},
        {"time-resolved", 3, 25, 5, 1, 0},
    };
    // Separators of several characters are included because the export has to be split on the
    // whole string, not on a single character.
    const QString delimiters[] = {";", ",", "\t", " ", "\t ", " | "};
    for (const DataSet& set : sets)
        for (const QString& sep : delimiters)
            for (bool average : {true, false}) {
                SCOPED_TRACE(std::string(set.name) + " [" + sep.toStdString() + "] " +
                             (average ? "average" : "traces"));
                TraceStore store;
                fill(store, set.x, set.y, set.count);
                store.removePoints(set.remStart, set.remEnd);
                const QString head = header(sep);
                const QByteArray text = exportText(store, 20, 0.75, options(sep, true, true, true, average, head));
                QFile file(QStringLiteral("export.csv"));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(text);
                // Closing flushes the buffered bytes; the script runs as another process and could
                // otherwise read a shortened file.
                file.close();

                int status = 0;
                // The separator is passed as hex digits so that blanks, tabs and the pipe sign
                // survive the shell: " | " becomes 207c20. The 6 matches the number of header
                // lines compared below.
                const std::string out = runCommand("/usr/bin/python3 '" + sourcePath("tests/files/check_csv.py") +
                                                       "' export.csv " + sep.toUtf8().toHex().toStdString() + " 6 " +
                                                       (average ? "average" : "traces"),
                                                   status);
                ASSERT_EQ(status, 0) << out;
                const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
                // Output that is not valid JSON gives an empty object, so this stops the round
                // before the lookups below read missing keys as empty values.
                ASSERT_FALSE(doc.isEmpty()) << out;
                EXPECT_EQ(doc["errors"].toArray().size(), 0) << out.substr(0, 2000);

                const QJsonArray headLines = doc["header"].toArray();
                const QStringList expectedHead = head.split('\n');
                ASSERT_EQ(headLines.size(), 6);
                for (int n = 0; n < 6; ++n)
                    EXPECT_EQ(headLines[n].toString(), expectedHead[n]);
                EXPECT_TRUE(doc["data"].toBool());

                // The expected numbers are the store's own, so this test checks formatting and
                // placement of values, not how averages, derivatives or flux are computed.
                const ExportData d = exportDataOf(store);
                const quint64 x = d.xLength, y = d.yLength;
                const uint n = d.stored;
                QStringList heading{"U[V]"};
                if (average) {
                    for (quint64 f = 0; f < x; ++f)
                        heading << (x == 1 ? QStringLiteral("IEDF[A/V]")
                                           : QStringLiteral("IEDF(%1us)[A/V]").arg(20 + 0.75 * f, 0, 'f', 3));
                    for (quint64 f = 0; f < x; ++f)
                        heading << (x == 1 ? QStringLiteral("I[A]")
                                           : QStringLiteral("I(%1us)[A]").arg(20 + 0.75 * f, 0, 'f', 3));
                } else {
                    for (uint k = 0; k < n; ++k)
                        heading << QStringLiteral("IEDF%1[A/V]").arg(k);
                    for (uint k = 0; k < n; ++k)
                        heading << QStringLiteral("I%1[A]").arg(k);
                }
                QStringList gotHeading;
                for (const auto& v : doc["heading"].toArray())
                    gotHeading << v.toString();
                EXPECT_EQ(gotHeading, heading);

                // Every value equals the data set's to the printed six figures.
                auto near = [](double printed, double v) {
                    // Six significant digits are off by at most half a unit in the last one, which
                    // is 5e-6 relative to a value whose leading digit is 1; the extra 0.0001e-6
                    // leaves room for floating-point error. An expected 0 must be printed as
                    // exactly 0.
                    return std::abs(printed - v) <= 5.0001e-6 * std::abs(v);
                };
                const QJsonArray blocks = doc["blocks"].toArray();
                // The condition reads as (average or one frame) ? 1 : x. Only separate traces with
                // several frames are split into one block per frame.
                ASSERT_EQ(blocks.size(), average || x == 1 ? 1 : static_cast<int>(x));
                // Differences are counted and reported once per round, which keeps a systematic
                // error from producing one message per value.
                quint64 mismatches = 0, checked = 0;
                for (int b = 0; b < blocks.size(); ++b) {
                    const QJsonObject block = blocks[b].toObject();
                    if (!average && x > 1)
                        EXPECT_EQ(block["time"].toString(), QString::number(20 + 0.75 * b, 'f', 3));
                    else
                        EXPECT_TRUE(block["time"].isNull());
                    const QJsonArray rows = block["rows"].toArray();
                    // For the time-averaged set this is 40 - 2 - 3 = 35 rows, for the
                    // time-resolved one 25 - 1 - 0 = 24 rows per block.
                    ASSERT_EQ(rows.size(), static_cast<int>(y - set.remStart - set.remEnd));
                    for (int r = 0; r < rows.size(); ++r) {
                        // The arrays keep the points that are left out, so row 0 of the text
                        // belongs to point remStart.
                        const quint64 j = set.remStart + r;
                        std::vector<double> expected;
                        if (average) {
                            // Trace arrays hold 2 * y values per frame, voltages then currents,
                            // while derivative arrays hold only y. With y = 25, f = 1 and j = 1
                            // the derivative is at 26 and the current at 50 + 25 + 1 = 76. The
                            // voltage column comes from frame 0 of the average.
                            expected.push_back(d.avgTrace[j]);
                            for (quint64 f = 0; f < x; ++f)
                                expected.push_back(d.avgdIdV[y * f + j]);
                            for (quint64 f = 0; f < x; ++f)
                                expected.push_back(d.avgTrace[2 * y * f + y + j]);
                        } else {
                            const quint64 f = b;
                            // The voltage is taken from frame 0 of trace 0 in every block, even
                            // when the block shows a later frame or other traces have different
                            // voltages.
                            expected.push_back(d.traces[0][j]);
                            for (uint k = 0; k < n; ++k)
                                expected.push_back(d.dIdV[k][y * f + j]);
                            for (uint k = 0; k < n; ++k)
                                expected.push_back(d.traces[k][2 * y * f + y + j]);
                        }
                        const QJsonArray values = rows[r].toArray();
                        // Has to hold before the loop, which uses the same index for both lists.
                        ASSERT_EQ(values.size(), static_cast<int>(expected.size()));
                        for (int v = 0; v < values.size(); ++v, ++checked)
                            mismatches += !near(values[v].toDouble(), expected[v]);
                    }
                }
                EXPECT_EQ(mismatches, 0u) << "of " << checked;

                const QJsonArray results = doc["results"].toArray();
                // One frame gives a single line with name and value; several frames give a line of
                // column names and then one line each.
                ASSERT_EQ(results.size(), x == 1 ? 1 : static_cast<int>(x) + 1);
                if (x == 1) {
                    const QJsonArray line = results[0].toArray();
                    ASSERT_EQ(line.size(), 2);
                    EXPECT_EQ(line[0].toString(), "Flux[A/m^2]");
                    EXPECT_TRUE(near(line[1].toString().toDouble(), d.flux[0]));
                } else {
                    EXPECT_EQ(results[0].toArray(), QJsonArray({"Time[us]", "Flux[A/m^2]"}));
                    for (quint64 f = 0; f < x; ++f) {
                        const QJsonArray line = results[static_cast<int>(f) + 1].toArray();
                        ASSERT_EQ(line.size(), 2);
                        // The frame time in the data rows' format.
                        EXPECT_EQ(line[0].toString(), QString::number(20 + 0.75 * f, 'e', 5));
                        EXPECT_TRUE(near(line[1].toString().toDouble(), d.flux[f]));
                    }
                }
            }
}

TEST(SpreadsheetWriter, LargeExportCrossesWriteBuffersIntact)
{
    // 32 traces of 10 frames by 500 points: several megabytes of text, so
    // the writer hands the device many blocks; a device that takes at most
    // 777 bytes per write must end up with the same text.
    TraceStore store;
    // 40 traces are added but the checks below expect 32 of each kind, so this also covers a store
    // that was given more traces than it keeps.
    fill(store, 10, 500, 40);
    const SpreadsheetOptions o = options(",", true, true, true, false);
    const QByteArray whole = exportText(store, 0, 100.0, o);
    // Guards the purpose of the test: 5000 rows of 65 values at about 12 characters come to
    // roughly 3.9 million bytes, above the limit of 3145728. A smaller data set might fit into too
    // few blocks.
    ASSERT_GT(whole.size(), 3 << 20);

    class Trickle : public QBuffer
    {
    protected:
        // Returns the shortened count as a successful write, so the writer has to go on with the
        // remaining bytes instead of treating the block as done.
        qint64 writeData(const char* data, qint64 n) override { return QBuffer::writeData(data, std::min<qint64>(n, 777)); }
    } trickle;
    trickle.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeSpreadsheet(&trickle, store, 0, 100.0, o).ok);
    // Compared inside EXPECT_TRUE so that a difference does not print megabytes of text.
    EXPECT_TRUE(trickle.data() == whole);

    // Every line where it belongs: heading, then per frame a frame line and
    // 500 rows of 1 + 32 + 32 values, each followed by the separator; then
    // an empty line, RESULTS, the results heading and one line per frame.
    const QList<QByteArray> lines = linesOf(whole);
    // In numbers: DATA and the heading, 10 * 501 frame lines and rows, three lines up to the
    // results heading, and 10 flux lines, 5025 in total.
    ASSERT_EQ(lines.size(), 1 + 1 + 10 * 501 + 3 + 10);
    int badRows = 0;
    for (int f = 0; f < 10; ++f) {
        EXPECT_EQ(lines[2 + f * 501], "\tTime frame: " + QByteArray::number(f * 100) + ".000 [us]");
        for (int r = 1; r <= 500; ++r) {
            const QByteArray& row = lines[2 + f * 501 + r];
            // 65 values, each followed by a comma, give 65 commas with one at the end. The whole
            // condition is evaluated first and adds 1 for a bad row.
            badRows += row.count(',') != 65 || !row.endsWith(',');
        }
    }
    EXPECT_EQ(badRows, 0);
}

TEST(SpreadsheetWriter, DeviceFailureIsReportedWithItsText)
{
    // A device that is open but refuses each write. It opens itself in the constructor, so the
    // failure comes from writing and not from a closed device.
    class Full : public QIODevice
    {
    public:
        Full() { open(QIODevice::WriteOnly); }

    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char*, qint64) override
        {
            // The text is set before returning -1, because the writer is expected to pass on the
            // device's own error text.
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
    } full;
    TraceStore store;
    timeResolved(store);
    const ExportResult r = writeSpreadsheet(&full, store, 0, 1.0, options(";", true, true, true, true, "H\n"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorText, QStringLiteral("No space left on device"));

    // A null device must be reported as an ordinary failure with some text; the wording is left
    // open.
    const ExportResult none = writeSpreadsheet(nullptr, store, 0, 1.0, options(";", true, true, true, true));
    EXPECT_FALSE(none.ok);
    EXPECT_FALSE(none.errorText.isEmpty());
}
