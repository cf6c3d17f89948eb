// The console page follows the controller's log file: once a second while
// it is on screen, appending what the log gained and reloading a log that
// shrank or was replaced; hidden, it reads nothing and stops polling.
#include "mainwin_form_fixture.h"
#include "mainwin_test_access.h"

#include <QFile>
#include <QMetaObject>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace {

class MainWinConsoleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initProgramResources(); }

    void SetUp() override
    {
        window = std::make_unique<MainWinTestAccess>();
        window->resize(1280, 900);
        window->show();
        logName = QString::fromLocal8Bit(window->cntrl.getLogFileName());
        ASSERT_FALSE(logName.isEmpty());
        // Manual layout, proficient controls, advanced mode, console page.
        window->setManualLayout();
        window->setProficient(true);
        window->ui.bottomStButton_3->setChecked(true);
        window->setAdvanced(true);
        ASSERT_TRUE(window->ui.consoleEdit->isVisible());
    }

    QByteArray logBytes() const
    {
        QFile log(logName);
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    void appendToLog(const QByteArray& bytes) const
    {
        QFile log(logName);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_EQ(log.write(bytes), bytes.size());
    }
    // Replaces the log by another file under the same name.
    void replaceLog(const QByteArray& bytes) const
    {
        const QString fresh = logName + QStringLiteral(".new");
        QFile log(fresh);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(log.write(bytes), bytes.size());
        log.close();
        QFile::remove(logName);
        ASSERT_TRUE(QFile::rename(fresh, logName));
    }

    // The poll the window armed comes due.
    void pollDue()
    {
        ASSERT_TRUE(window->consoleTimer->isActive()) << "no poll armed";
        EXPECT_EQ(window->consoleTimer->interval(), 1000);
        window->consoleTimer->stop();
        QMetaObject::invokeMethod(window->consoleTimer, "timeout");
    }

    QString console() const { return window->ui.consoleEdit->toPlainText(); }

    // Marks the console's document: a reload starts a new one, appending
    // keeps the mark.
    void markDocument() { window->ui.consoleEdit->document()->firstBlock().setUserState(7); }
    bool documentKept() const { return window->ui.consoleEdit->document()->firstBlock().userState() == 7; }

    std::unique_ptr<MainWinTestAccess> window;
    QString logName;
};

TEST_F(MainWinConsoleTest, FollowsAGrowingLogOnceASecond)
{
    // Showing the page loaded the whole log and armed the next poll.
    EXPECT_FALSE(logBytes().isEmpty());
    EXPECT_EQ(console(), QString::fromLocal8Bit(logBytes()));
    EXPECT_EQ(window->consoleLog.shownSize(), logBytes().size());
    markDocument();

    for (const char* line :
         {"[MESSAGE: scan.cpp 12 first line\n", "[WARNING:second line\n", "[ERROR:   third line, no line feed yet"}) {
        appendToLog(line);
        pollDue();
        EXPECT_EQ(console(), QString::fromLocal8Bit(logBytes()));
        EXPECT_EQ(window->consoleLog.shownSize(), logBytes().size());
        EXPECT_TRUE(documentKept()) << "reloaded instead of appending";
    }
    // An unchanged log is not touched.
    pollDue();
    EXPECT_EQ(console(), QString::fromLocal8Bit(logBytes()));
    EXPECT_TRUE(window->consoleTimer->isActive());
}

TEST_F(MainWinConsoleTest, AConsoleAtItsEndFollowsOneScrolledBackStays)
{
    QScrollBar* scroll = window->ui.consoleEdit->verticalScrollBar();
    QByteArray lines;
    for (int i = 0; i < 200; ++i)
        lines += "[MESSAGE: OneScan.cpp:40] line " + QByteArray::number(i) + "\n";
    replaceLog(lines);
    pollDue();
    ASSERT_GT(scroll->maximum(), 0);
    EXPECT_EQ(scroll->value(), scroll->maximum());

    appendToLog(lines);
    pollDue();
    EXPECT_EQ(scroll->value(), scroll->maximum());

    // A smaller page (as when the page is laid out after it was first
    // shown) keeps the end in view.
    QTextEdit* edit = window->ui.consoleEdit;
    const int before = scroll->maximum();
    edit->resize(edit->width(), edit->height() - 60);
    ASSERT_GT(scroll->maximum(), before);
    EXPECT_EQ(scroll->value(), scroll->maximum());

    scroll->setValue(10);
    appendToLog(lines);
    pollDue();
    EXPECT_EQ(console(), QString::fromLocal8Bit(logBytes()));
    EXPECT_EQ(scroll->value(), 10);
    edit->resize(edit->width(), edit->height() - 20);
    EXPECT_EQ(scroll->value(), 10);
}

TEST_F(MainWinConsoleTest, HiddenItReadsNothingAndStopsPolling)
{
    const qint64 loaded = window->consoleLog.shownSize();
    const QString shown = console();
    window->ui.bottomStButton_1->setChecked(true);
    ASSERT_FALSE(window->ui.consoleEdit->isVisible());

    appendToLog("written while hidden\n");
    pollDue();
    EXPECT_EQ(window->consoleLog.shownSize(), loaded);
    EXPECT_EQ(console(), shown);
    EXPECT_FALSE(window->consoleTimer->isActive()) << "a hidden console keeps polling";

    // Leaving the advanced mode hides it too.
    window->ui.bottomStButton_3->setChecked(true);
    ASSERT_TRUE(window->ui.consoleEdit->isVisible());
    window->setAdvanced(false);
    pollDue();
    EXPECT_FALSE(window->consoleTimer->isActive());

    // Shown again, it catches up at once and polls again, whichever way it
    // comes back, and still with its one timer.
    appendToLog("written while in the plain mode\n");
    window->setAdvanced(true);
    EXPECT_EQ(console(), QString::fromLocal8Bit(logBytes()));
    EXPECT_TRUE(window->consoleTimer->isActive());

    window->ui.actionStandard->setChecked(true);
    pollDue();
    EXPECT_FALSE(window->consoleTimer->isActive());
    appendToLog("written in the automatic layout\n");
    window->ui.actionAdvanced->setChecked(true);
    EXPECT_EQ(console(), QString::fromLocal8Bit(logBytes()));
    EXPECT_TRUE(window->consoleTimer->isActive());
}

TEST_F(MainWinConsoleTest, AShrunkOrReplacedLogIsReloaded)
{
    markDocument();
    replaceLog("short\n");
    pollDue();
    EXPECT_EQ(console(), QStringLiteral("short\n"));
    EXPECT_EQ(window->consoleLog.shownSize(), 6);

    // A longer file that does not continue the shown one.
    markDocument();
    replaceLog("another log, longer than the first\n");
    pollDue();
    EXPECT_EQ(console(), QStringLiteral("another log, longer than the first\n"));
    EXPECT_FALSE(documentKept());

    // A file of the same size is taken for the same log.
    replaceLog("the same size, other bytes here...\n");
    ASSERT_EQ(logBytes().size(), window->consoleLog.shownSize());
    pollDue();
    EXPECT_EQ(console(), QStringLiteral("another log, longer than the first\n"));
}

TEST_F(MainWinConsoleTest, MarkupInTheLogShowsAsText)
{
    const QByteArray markup = "<b>bold</b> &amp; <font color=\"red\">red</font> <br> a < b > c\n";
    replaceLog(markup);
    pollDue();
    EXPECT_EQ(console(), QString::fromLatin1(markup));
    appendToLog(markup);
    pollDue();
    EXPECT_EQ(console(), QString::fromLatin1(markup + markup));
}

TEST_F(MainWinConsoleTest, AMissingLogIsReportedUntilItComesBack)
{
    ASSERT_TRUE(QFile::remove(logName));
    pollDue();
    EXPECT_EQ(console(), QStringLiteral("Console stream not available"));
    pollDue();
    EXPECT_EQ(console(), QStringLiteral("Console stream not available"));
    EXPECT_TRUE(window->consoleTimer->isActive());

    // Back with any size, even that of the log shown before, it is loaded.
    replaceLog("");
    pollDue();
    EXPECT_EQ(console(), QString());
    appendToLog("back\n");
    pollDue();
    EXPECT_EQ(console(), QStringLiteral("back\n"));
}

} // namespace
