// The export slots of the plot page: complete files that clear the modified
// flag, and failed exports that keep the old file and say why, also when the
// disk fills with their last bytes.
#include "file_size_limit.h"
#include "plotpage_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Each export has to clear the flag by itself, which is why a third scan is added between the two:
// it sets the flag again before the MATLAB file is written.
TEST_F(PlotPageTest, ExportsWriteTheDataAndClearTheFlag)
{
    build();
    add(1, 3, 0);
    add(1, 3, 1);
    ASSERT_TRUE(page->isModified());
    QString csv = "out.csv";
    QString header = "HEADER\n";
    ASSERT_TRUE(page->writeSpreadSheet(csv, header, true, true, false, true, ";"));
    EXPECT_FALSE(page->isModified());
    EXPECT_EQ(page->sessionName(), "out.csv");
    const QList<QByteArray> lines = fileBytes(csv).split('\n');
    // Header, DATA, the column titles and one row for each of the 3 points make six lines at the
    // least.
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "HEADER");
    EXPECT_EQ(lines[1], "DATA");
    EXPECT_EQ(lines[2], "U[V];IEDF[A/V];I[A]");
    EXPECT_EQ(lines[3].split(';').size(), 3);
    EXPECT_TRUE(lines[3].startsWith("-5.00000e+00;"));

    add(1, 3, 2);
    QString mat = "out.mat";
    ASSERT_TRUE(page->writeMatlab(mat, true));
    EXPECT_FALSE(page->isModified());
    EXPECT_EQ(page->sessionName(), "out.mat");
    const QByteArray bytes = fileBytes(mat);
    EXPECT_TRUE(bytes.startsWith("MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: "));
    // Header and three 1-by-3 matrices v, i, dIdV.
    EXPECT_EQ(bytes.size(), 128 + 3 * (56 + 8 + 3 * 8));
    EXPECT_TRUE(page->messages.isEmpty());
}

// First the file cannot be opened, then it cannot be finished. Neither may clear the flag, change
// the session name or damage what was there.
TEST_F(PlotPageTest, FailedExportsKeepTheOldFileAndTheFlag)
{
    build();
    for (int k = 0; k < 8; ++k)
        add(1, 500, k);
    QString header;
    QString csvMissing = "missing/out.csv";
    QString matMissing = "missing/out.mat";
    EXPECT_FALSE(page->writeSpreadSheet(csvMissing, header, true, true, true, false, "\t"));
    EXPECT_FALSE(page->writeMatlab(matMissing, false));
    // An export that cannot open its file is reported under the Avg name, one that fails on
    // closing, further down, without it, although both are called with the same flags.
    EXPECT_EQ(page->messages, (QStringList{"Failed to writeSpreadSheetAvg data\nError code: Cannot open file "
                                           "'missing/out.csv' for writing (No such file or directory)\n",
                                           "Failed to writeMatlabAvg data\nError code: Cannot open file "
                                           "'missing/out.mat' for writing (No such file or directory)\n"}));
    EXPECT_TRUE(page->isModified());
    // Unlike autosave, an export does not create the folder it is pointed at.
    EXPECT_FALSE(QFileInfo::exists("missing"));

    const QByteArray old = "the export of an earlier run";
    ASSERT_TRUE(writeBytes("out.csv", old));
    ASSERT_TRUE(writeBytes("out.mat", old));
    // Files may not grow past 4 KiB: both exports are larger.
    const int code = inChildWithFileLimit(4096, [this] {
        // The child starts with a copy of the page, in which the two messages from above still
        // stand.
        page->messages.clear();
        QString csv = "out.csv";
        QString mat = "out.mat";
        QString none;
        int result = page->writeSpreadSheet(csv, none, true, true, true, false, "\t") ? 1 : 0;
        if (page->writeMatlab(mat, false))
            result |= 1;
        if (!page->isModified() || page->sessionName() != "New Session")
            result |= 2;
        if (page->messages.size() != 2 ||
            !page->messages[0].startsWith("Failed to writeSpreadSheet data\nError code: Cannot close file 'out.csv' (") ||
            !page->messages[1].startsWith("Failed to writeMatlab data\nError code: Cannot close file 'out.mat' ("))
            result |= 4;
        return result;
    });
    // The code is a sum of bits, so 5 would mean a reported success together with a wrong message.
    EXPECT_EQ(code, 0) << "1: reported success, 2: flag or label changed, 4: wrong message";
    EXPECT_EQ(fileBytes("out.csv"), old);
    EXPECT_EQ(fileBytes("out.mat"), old);
}

// The narrowest failure: the disk has room for the whole export but its last byte. With 40 points
// the files are small, so the shortage shows up when the file is closed and not during an earlier
// write.
TEST_F(PlotPageTest, AnExportWhoseLastBytesFindTheDiskFullKeepsTheOldFile)
{
    build();
    add(1, 40, 0);
    add(1, 40, 1);
    struct Case {
        const char* name;
        bool spreadsheet;
        const char* message;
    };
    const Case cases[] = {
        {"out.csv", true, "Failed to writeSpreadSheet data\nError code: Cannot close file 'out.csv' ("},
        {"out.mat", false, "Failed to writeMatlab data\nError code: Cannot close file 'out.mat' ("},
    };
    const QByteArray old = "the export of an earlier run";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the file name as a parameter because the helper runs the export under a probe name
        // as well as the real one. It returns whether the export reported success.
        auto exportTo = [&](const QString& file) {
            QString name = file;
            QString none;
            return c.spreadsheet ? page->writeSpreadSheet(name, none, true, true, true, false, "\t")
                                 : page->writeMatlab(name, false);
        };
        ASSERT_TRUE(writeBytes(c.name, old));
        // The export fails as it writes out what it still holds.
        EXPECT_FALSE(writeWithTheLastByteMissing(QString::fromLatin1(c.name), exportTo));
        // The successful probe leaves no message, so the one found belongs to the failed export.
        ASSERT_EQ(page->messages.size(), 1);
        EXPECT_EQ(page->messages[0], QString::fromLatin1(c.message) + fullDiskReason() + QStringLiteral(")\n"));
        // The page lives on into the next case, which again expects exactly one message.
        page->messages.clear();
        EXPECT_EQ(fileBytes(c.name), old);
        // The probe was the last export to succeed, so its name, probe.csv or probe.mat, stays the
        // session's; the failed export must not put its own there.
        EXPECT_EQ(page->sessionName(), QStringLiteral("probe.") + QFileInfo(c.name).suffix())
            << "the session is still the file last written";
        EXPECT_EQ(QDir().entryList({".*"}, QDir::Files | QDir::Hidden), QStringList()) << "no temporary file left";
    }
}

} // namespace
