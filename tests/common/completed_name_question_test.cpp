// The question before a name completed after a save dialog replaces a file:
// asked only when the completed name differs from the dialog's and exists,
// in the words, title and buttons of Qt's own question; only Yes lets the
// file be written.
#include <gtest/gtest.h>

#include "completednamequestion.h"
#include "modal_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

namespace {

bool createFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write("earlier") == 7;
}

TEST(CompletedNameQuestion, AskedOnlyWhenTheCompletedNameDiffersAndExists)
{
    ASSERT_TRUE(QDir().mkpath("run.3"));
    ASSERT_TRUE(createFile("run.3/plain.vdf"));
    ASSERT_TRUE(createFile("kept.pdf"));
    struct Case {
        const char* confirmed;
        const char* written;
        bool asked;
    };
    const Case cases[] = {
        {"run.3/plain", "run.3/plain.vdf", true},
        {"kept.", "kept.pdf", true},
        // Qt's dialog asked about this very name already.
        {"kept.pdf", "kept.pdf", false},
        {"run.3/plain.vdf", "run.3/plain.vdf", false},
        // Nothing there to replace.
        {"run.3/other", "run.3/other.vdf", false},
        {"new.", "new.svg", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(completedNameNeedsQuestion(QString::fromLatin1(c.confirmed), QString::fromLatin1(c.written)), c.asked)
            << c.confirmed << " -> " << c.written;
}

TEST(CompletedNameQuestion, OnlyYesLetsTheFileBeReplaced)
{
    ASSERT_TRUE(QDir().mkpath("out.2"));
    ASSERT_TRUE(createFile("out.2/plain.pdf"));
    const QString confirmed = QDir::current().absoluteFilePath("out.2/plain");
    const QString written = confirmed + ".pdf";
    QWidget window;
    QFileDialog dialog(&window, "PDF Export File Name");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(confirmed);
    ASSERT_EQ(dialog.selectedFiles().value(0), confirmed);

    struct Case {
        QMessageBox::StandardButton answer;
        bool written;
    };
    for (const Case& c : {Case{QMessageBox::No, false}, Case{QMessageBox::Yes, true}}) {
        SCOPED_TRACE(c.answer == QMessageBox::Yes ? "Yes" : "No");
        DialogScript script;
        script.then(answerReplaceQuestion("PDF Export File Name", "plain.pdf", c.answer));
        EXPECT_EQ(mayWriteCompletedName(dialog, written), c.written);
        EXPECT_EQ(script.stepsLeft(), 0u) << "no question";
    }
    // Closed without an answer, the box means No.
    DialogScript script;
    script.then([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_FALSE(mayWriteCompletedName(dialog, written));
    EXPECT_EQ(script.seen.size(), 1u);
    // A new file needs no question.
    EXPECT_TRUE(mayWriteCompletedName(dialog, confirmed + ".svg"));
    EXPECT_EQ(script.seen.size(), 1u);
}

} // namespace
