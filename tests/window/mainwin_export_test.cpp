// The export command end to end: the export dialog run modally and answered
// from the event loop, its options reaching the writers, the header built
// from the data set's header strings, the remembered file name, a cancelled
// dialog, and a failed export that keeps the earlier file.
#include "mainwin_files_fixture.h"

#include "unwritable_dir.h"

#include <QCheckBox>
#include <QFileDialog>

namespace {

// Runs the export and print commands on a window holding two acquisitions and fixed header
// strings, and checks the files they write. The dialogs are modal and block the command, so a
// DialogScript with the answers has to exist before the command is triggered. Afterwards the
// script tells which dialogs appeared and whether its steps were used up. The plotter's remembered
// file name and modified flag show how the window took the outcome.
class MainWinExportTest : public MainWinFilesTest {
protected:
    void SetUp() override
    {
        MainWinFilesTest::SetUp();
        win = makeWindow();
        addAcquisition(win->plotter(), 20, 1);
        addAcquisition(win->plotter(), 20, 2);
        // The order is device name, date, software version, API version, as the expected header
        // rows below show.
        win->setHeader({"VCU-0042", "Tue December 15 2026 10:11:12", "2.5.1", "2.5.0"});
    }

    std::unique_ptr<MainWinTestAccess> win;
};

TEST_F(MainWinExportTest, TheDialogsChoicesReachTheWriters)
{
    // One export: the options to choose in the dialog and the bytes the file must begin with. The
    // data rows after them are not compared.
    struct Case {
        const char* file;
        bool header;
        bool spreadsheet;
        const char* delimiter;
        QByteArray starts;
    };
    // Between them the cases vary the delimiter, leave the header out and change the format. With
    // spreadsheet false the file opens with the MAT-file's own text, even though the header is
    // asked for.
    const Case cases[] = {
        {"with-header.csv", true, true, ";",
         "HEADER\ndeviceName;VCU-0042\ndate;Tue December 15 2026 10:11:12\nsoftwareVersion;2.5.1\n"
         "apiVersion;2.5.0\n\nDATA\n"},
        {"tabbed.csv", true, true, "\t", "HEADER\ndeviceName\tVCU-0042\n"},
        {"without-header.csv", false, true, ";", "DATA\n"},
        {"matrix.mat", true, false, ";", "MATLAB 5.0 MAT-file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QDir::current().absoluteFilePath(QString::fromLatin1(c.file));
        // New data before each export marks the session as modified, so the cleared flag below is
        // the work of this export.
        addAcquisition(win->plotter(), 20, 3);
        DialogScript script;
        script.then(exportAs(ExportChoices(name, c.spreadsheet, c.header, QString::fromLatin1(c.delimiter))));
        win->exportData();
        EXPECT_EQ(script.stepsLeft(), 0u);
        // Just the export dialog: the file names are new, so no question about replacing a file
        // comes up.
        EXPECT_EQ(script.seen.size(), 1u);
        const QByteArray written = readAll(name);
        EXPECT_TRUE(written.startsWith(c.starts)) << written.left(200).toStdString();
        EXPECT_EQ(win->plotter().exportDirName, name);
        EXPECT_FALSE(win->plotter().isModified());
        // A successful export also names the session after the file.
        EXPECT_EQ(win->plotter().sessionName(), name);
    }
}

// A line break inside a value would split its header row in two. Each becomes one space, and the
// pair \r\n counts as one break: "line\r\nbreak" turns into "line break".
TEST_F(MainWinExportTest, HeaderValuesStayOnTheirLines)
{
    win->setHeader({"VCU\n42", "line\r\nbreak", "2.5.1", "2.5.0"});
    // exportTo() is called without running the dialog, so the header option is set directly on the
    // dialog's check box.
    win->exportDialog->findChild<QCheckBox*>(QStringLiteral("headerBox"))->setChecked(true);
    ASSERT_TRUE(win->exportTo(QStringLiteral("breaks.csv")));
    EXPECT_TRUE(readAll(QStringLiteral("breaks.csv"))
                    .startsWith("HEADER\ndeviceName;VCU 42\ndate;line break\nsoftwareVersion;2.5.1\n"));
}

TEST_F(MainWinExportTest, TheLastExportIsPreselectedAndACancelChangesNothing)
{
    const QString first = QDir::current().absoluteFilePath(QStringLiteral("first.csv"));
    {
        // The inner scope ends this script before the next one is set up for the second export.
        DialogScript script;
        script.then(exportAs(ExportChoices(first)));
        win->exportData();
    }
    ASSERT_EQ(win->plotter().exportDirName, first);
    // Leaves unsaved data, so the last check can show that a cancel does not clear the modified
    // flag.
    addAcquisition(win->plotter(), 20, 4);
    QStringList preselected;
    DialogScript script;
    // Runs while exportData() is blocked in the dialog: it notes the preselected file, then
    // cancels.
    script.then([&](QWidget* w) {
        preselected = qobject_cast<QFileDialog*>(w)->selectedFiles();
        qobject_cast<QDialog*>(w)->reject();
    });
    win->exportData();
    EXPECT_EQ(preselected, QStringList({first}));
    EXPECT_EQ(win->plotter().exportDirName, first);
    EXPECT_TRUE(win->plotter().isModified());
}

TEST_F(MainWinExportTest, AFailedExportKeepsTheEarlierFileAndSaysWhy)
{
    // A directory of its own, so that only the export's target becomes unwritable.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("exports")));
    const QString name = QDir::current().absoluteFilePath(QStringLiteral("exports/run.csv"));
    ASSERT_TRUE(writeAll(name, "earlier export\n"));
    DialogScript script;
    script.then(exportAs(ExportChoices(name)));
    script.answer(QMessageBox::Yes); // replace the existing file
    {
        UnwritableDir guard(QStringLiteral("exports"));
        // If the directory could still be written to, the export would succeed and the test would
        // prove nothing.
        ASSERT_TRUE(guard.holds());
        win->exportData();
    }
    // The export dialog, the question about replacing the file, and the failure message, in this
    // order.
    ASSERT_EQ(script.seen.size(), 3u);
    EXPECT_TRUE(script.seen[2].startsWith(
        QStringLiteral("Failed to writeSpreadSheetAvg data\nError code: Cannot open file '%1' for writing").arg(name)))
        << script.seen[2].toStdString();
    EXPECT_EQ(readAll(name), QByteArray("earlier export\n"));
    // Nothing was saved, so the data still counts as modified.
    EXPECT_TRUE(win->plotter().isModified());
    // The name is remembered all the same.
    EXPECT_EQ(win->plotter().exportDirName, name);
}

// The File menu's Print submenu starts the plot page's outputs.
TEST_F(MainWinExportTest, PrintMenuEntriesWriteThePlot)
{
    struct Case {
        const char* entry;
        const char* file;
        const char* caption;
        QByteArray starts;
    };
    // The first bytes tell the formats apart: a PDF starts with its %PDF signature, the SVG with
    // an XML declaration.
    const Case cases[] = {
        {"actionTo_PDF_2", "menu-plot.pdf", "PDF Export File Name", "%PDF"},
        {"actionTo_SVG_2", "menu-plot.svg", "SVG Export File Name", "<?xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString name = QDir::current().absoluteFilePath(QString::fromLatin1(c.file));
        DialogScript script;
        script.chooseFile(name);
        // Found by object name. findChild returns null for an unknown name, so this is checked
        // before the trigger.
        QAction* entry = win->findChild<QAction*>(QString::fromLatin1(c.entry));
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        EXPECT_EQ(script.stepsLeft(), 0u);
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_TRUE(script.seen[0].endsWith(QLatin1String(c.caption))) << script.seen[0].toStdString();
        EXPECT_TRUE(readAll(name).startsWith(c.starts));
    }

    // The printer entry opens the print dialog; cancelled, nothing prints.
    DialogScript script;
    // The answer has to be queued before the trigger, which opens the modal print dialog.
    script.cancel();
    win->ui.actionTo_Printer_2->trigger();
    EXPECT_EQ(script.stepsLeft(), 0u);
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_TRUE(script.seen[0].startsWith(QLatin1String("QPrintDialog"))) << script.seen[0].toStdString();
}

} // namespace
