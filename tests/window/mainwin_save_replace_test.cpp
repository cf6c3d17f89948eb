// Saving under a name that gets the data files' suffix only after the save
// dialog: through a folder whose name holds a dot and as a name ending in
// one, Qt's dialog neither adds ".vdf" nor asks about the existing file; the
// window asks before it replaces it, in each command that asks for a name
// (File > Save As, File > Save of an unnamed data set, the save of the close
// question). No keeps the old file and ends the command as a cancelled
// dialog does; Yes writes a file that reopens with the traces on screen.
#include "mainwin_files_fixture.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

using MainWinSaveReplaceTest = MainWinFilesTest;

enum class Command { SaveAs, Save, CloseQuestion };

TEST_F(MainWinSaveReplaceTest, AnExistingFileNamedOnlyOnceTheSuffixIsAddedIsReplacedOnlyAfterTheQuestion)
{
    struct Case {
        Command command;
        const char* typed;
        const char* written;
        QMessageBox::StandardButton answer;
    };
    const Case cases[] = {
        {Command::SaveAs, "run.3/plain", "run.3/plain.vdf", QMessageBox::No},
        {Command::SaveAs, "run.3/plain", "run.3/plain.vdf", QMessageBox::Yes},
        {Command::SaveAs, "plain.", "plain.vdf", QMessageBox::No},
        {Command::SaveAs, "plain.", "plain.vdf", QMessageBox::Yes},
        {Command::Save, "run.3/plain", "run.3/plain.vdf", QMessageBox::No},
        {Command::Save, "plain.", "plain.vdf", QMessageBox::Yes},
        {Command::CloseQuestion, "run.3/plain", "run.3/plain.vdf", QMessageBox::No},
        {Command::CloseQuestion, "plain.", "plain.vdf", QMessageBox::Yes},
    };
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("run.3")));
    const QByteArray earlier("an earlier data set");
    for (const Case& c : cases) {
        const char* const commandNames[] = {"Save As", "Save", "the close question's Save"};
        SCOPED_TRACE(std::string(commandNames[int(c.command)]) + " to " + c.typed +
                     (c.answer == QMessageBox::Yes ? ", replaced" : ", kept"));
        ASSERT_TRUE(writeAll(QString::fromLatin1(c.written), earlier));
        auto win = makeWindow();
        addAcquisition(win->plotter(), 30, 1);
        addAcquisition(win->plotter(), 30, 2);
        const std::vector<std::vector<double>> onScreen = plotTraces(win->plotter());
        // The dialog starts here, where a name without a folder is typed.
        const QString start = QDir::current().absoluteFilePath(QStringLiteral("start"));
        win->plotter().saveDirName = start;
        const QString session = win->plotter().sessionName();
        const QString typed = QString::fromLatin1(c.typed).contains('/')
                                  ? QDir::current().absoluteFilePath(QString::fromLatin1(c.typed))
                                  : QString::fromLatin1(c.typed);
        const QString written = QDir::current().absoluteFilePath(QString::fromLatin1(c.written));

        DialogScript script;
        if (c.command == Command::CloseQuestion)
            script.answer(QMessageBox::Save);
        script.typeFile(typed);
        script.then(answerReplaceQuestion(c.command == Command::SaveAs ? "Save As File Name" : "Save File Name",
                                          QFileInfo(written).fileName(), c.answer));
        bool closed = false;
        switch (c.command) {
        case Command::SaveAs:
            win->saveAs();
            break;
        case Command::Save:
            win->save();
            break;
        case Command::CloseQuestion:
            closed = win->close();
            break;
        }
        EXPECT_EQ(script.stepsLeft(), 0u) << "no question about the existing file";
        EXPECT_EQ(script.seen.size(), c.command == Command::CloseQuestion ? 3u : 2u)
            << "one question about the file, none from the dialog";
        EXPECT_FALSE(QFileInfo::exists(typed)) << "nothing written under the typed name";

        if (c.answer == QMessageBox::No) {
            EXPECT_EQ(readAll(written), earlier);
            // As after a cancelled dialog: nothing saved, the next dialog
            // starts where this one did, and the window stays open.
            EXPECT_EQ(win->plotter().saveDirName, start);
            EXPECT_EQ(win->plotter().sessionName(), session);
            EXPECT_TRUE(win->plotter().isModified());
            EXPECT_FALSE(closed);
        } else {
            EXPECT_EQ(win->plotter().saveDirName, written);
            EXPECT_EQ(win->plotter().sessionName(), written);
            EXPECT_FALSE(win->plotter().isModified());
            EXPECT_EQ(closed, c.command == Command::CloseQuestion);
            auto reader = makeWindow();
            EXPECT_TRUE(reader->openDataFile(written));
            EXPECT_EQ(plotTraces(reader->plotter()), onScreen);
        }
    }
}

} // namespace
