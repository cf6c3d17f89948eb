// Every file the page writes, refused by the system: into a folder that
// takes no new file, and over a file its user may not write. Each write
// says why in the system's words, keeps the old file and leaves nothing.
#include "plotpage_fixture.h"

#include "stray_files.h"
#include "unprivileged_user.h"
#include "unwritable_dir.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Runs each of six ways of writing a file against two kinds of refusal, a folder and a single
// file, and expects failure with one message. Each round makes the folder "ro" anew, builds a
// page, lays down an old file while that is still possible, and only then takes the permission
// away around the write. Access is given back before the results are checked. The autosave skips
// the second kind, which leaves eleven rounds.
TEST_F(PlotPageTest, AWriteTheSystemRefusesSaysPermissionDeniedAndKeepsTheOldFile)
{
    using Write = std::function<bool(RecordingPlotter&, QString)>;
    struct Case {
        const char* what;
        const char* name; // in the folder "ro"; empty for an autosave
        Write write;
        const char* message;
    };
    const Case cases[] = {
        {"Save As", "set.vdf", [](RecordingPlotter& page, QString name) { return page.writeNative(name); },
         "Failed to writeNative data\nError code: Cannot open file 'ro/set.vdf' for writing (%1)\n"},
        {"autosave", "",
         [](RecordingPlotter& page, QString) {
             // The autosave has no call of its own here: adding a trace to a page built with
             // autosave on sets it off, and a result of 0 counts as not written.
             std::vector<double> data = rampScan(1, 10);
             return page.addData(data.data(), 1, 10, 1.0, 0) != 0;
         },
         "Failed to writeNative data\nError code: Cannot open file 'ro/run"},
        {"spreadsheet export", "out.csv",
         [](RecordingPlotter& page, QString name) {
             QString none;
             return page.writeSpreadSheet(name, none, true, true, true, false, QStringLiteral("\t"));
         },
         "Failed to writeSpreadSheetAvg data\nError code: Cannot open file 'ro/out.csv' for writing (%1)\n"},
        {"MAT export", "out.mat", [](RecordingPlotter& page, QString name) { return page.writeMatlab(name, false); },
         "Failed to writeMatlabAvg data\nError code: Cannot open file 'ro/out.mat' for writing (%1)\n"},
        {"Print to SVG", "plot.svg", [](RecordingPlotter& page, QString name) { return page.printToSvg(name); },
         "Failed to printSVG data\nError code: Cannot write file 'ro/plot.svg' (%1)\n"},
        {"Print to PDF", "plot.pdf", [](RecordingPlotter& page, QString name) { return page.printToPdf(name); },
         "Failed to printPDF data\nError code: Cannot write file 'ro/plot.pdf' (%1)\n"},
    };
    const QByteArray old = "an earlier file, kept byte for byte";
    // Taken from strerror, so the expected text follows the platform's wording instead of a fixed
    // English phrase.
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    for (const Case& c : cases) {
        for (const bool readOnlyFile : {false, true}) {
            const bool autoSave = *c.name == '\0';
            // An autosave never writes over a file.
            if (autoSave && readOnlyFile)
                continue;
            SCOPED_TRACE(std::string(c.what) +
                         (readOnlyFile ? ", over a read-only file" : ", into a read-only folder"));
            // mkdir fails on a folder that exists, so the one from the round before has to go
            // first.
            QDir(QStringLiteral("ro")).removeRecursively();
            ASSERT_TRUE(QDir().mkdir(QStringLiteral("ro")));
            const QString name = autoSave ? QString() : QStringLiteral("ro/") + QString::fromLatin1(c.name);
            build(autoSave);
            // These two fields give the autosave its path, which is why its expected message
            // begins with 'ro/run'.
            autoSaveDirEdit()->setText(QStringLiteral("ro"));
            autoSavePrefixEdit()->setText(QStringLiteral("run"));
            if (!autoSave) {
                add(1, 10);
                ASSERT_TRUE(writeBytes(name, old));
            }
            bool written = true;
            {
                // Both guards end with this block, so the write runs while one of them is held and
                // the checks below run after it is released.
                std::unique_ptr<UnwritableDir> readOnlyFolder;
                std::unique_ptr<UnprivilegedUser> user;
                if (readOnlyFile) {
                    // Anybody may make files in the folder; the file is
                    // its owner's to write.
                    chmod("ro", 0777);
                    // This comes after the old file was written, as 0444 takes the write bit from
                    // its owner too. With the folder at 0777, the file's own mode is what is left
                    // to refuse the write. Mode bits do not hold back root, so the mode alone
                    // would not be enough in a run as root.
                    ASSERT_EQ(chmod(QFile::encodeName(name).constData(), 0444), 0);
                    user = std::make_unique<UnprivilegedUser>(QStringLiteral("ro"));
                } else {
                    readOnlyFolder = std::make_unique<UnwritableDir>(QStringLiteral("ro"));
                    // If the folder still took new files, the write could succeed and the failure
                    // would be blamed on the page, so the round stops here.
                    ASSERT_TRUE(readOnlyFolder->holds());
                }
                written = c.write(*page, name);
            }
            chmod("ro", 0755);
            EXPECT_FALSE(written);
            // An assertion that ends the test, because messages[0] is read next and an empty list
            // has no such element.
            ASSERT_EQ(page->messages.size(), 1);
            const QString message = QString::fromLatin1(c.message);
            if (autoSave) {
                // The rest of an autosave's file name is not known here, so the message is matched
                // by its start and its end, with the reason filled into the end.
                EXPECT_TRUE(page->messages[0].startsWith(message)) << page->messages[0].toStdString();
                EXPECT_TRUE(page->messages[0].endsWith(QStringLiteral(".vdf' for writing (%1)\n").arg(denied)))
                    << page->messages[0].toStdString();
            } else {
                EXPECT_EQ(page->messages[0], message.arg(denied));
                EXPECT_EQ(fileBytes(name), old);
            }
            // The name passed is the one file that belongs in the folder. It is empty for the
            // autosave, which had no file there before.
            EXPECT_EQ(strayFiles(QStringLiteral("ro"), {QString::fromLatin1(c.name)}), QStringList());
            // Ends this round's page so that the next build() starts afresh. The framework calls
            // TearDown once more after the test body, so it must bear being run twice.
            TearDown();
        }
    }
}

} // namespace
