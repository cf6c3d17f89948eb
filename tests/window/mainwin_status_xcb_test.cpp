// The status bar on a real X server, with the fonts a user's desktop has, at
// the size the window takes at its first start (no settings file): the whole
// state text of a running scan can be read, and no other label cuts its text.
#include "mainwin_form_fixture.h"
#include "mainwin_test_access.h"

#include "statustexts.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

class MainWinStatusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initProgramResources(); }

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        window = std::make_unique<MainWinTestAccess>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::unique_ptr<MainWinTestAccess> window;
};

// A label's text is whole when the label is as wide as the text asks.
void expectWhole(const QLabel* label)
{
    EXPECT_GE(label->width(), label->sizeHint().width())
        << label->objectName().toStdString() << " cuts \"" << label->text().toStdString() << '"';
}

TEST_F(MainWinStatusTest, EveryLabelShowsItsWholeTextAtTheFirstStartsSize)
{
    const QSize firstStart = window->size();
    // Each label with the widest texts it shows in daily use. The state
    // text: a run with its progress and a countdown of hours.
    const QString runningState = statustexts::progress(true, 100, 359999.0, 0, 0, 0).state;
    ASSERT_EQ(runningState, QStringLiteral("Scan Running...   Progress 100%   Time Left 99:59:59"));
    const std::vector<std::pair<QLabel*, std::vector<QString>>> cases = {
        {window->stateLabel, {runningState}},
        {window->scanNoLabel, {statustexts::scanNumber(99999)}},
        {window->memoryLabel, {statustexts::memory(130000000), statustexts::memory(999 * 128)}},
        {window->tscanLabel,
         {statustexts::scanTime(86399.0, 0), statustexts::scanTime(3599.0, 0), statustexts::scanTime(0.1234567, 0)}},
        {window->fsweepLabel, {statustexts::sweepFrequency(999999.0), statustexts::sweepFrequency(0.0000123)}},
        {window->fsyncLabel,
         {statustexts::syncFrequency(999999.0), statustexts::syncFrequency(-2.0), statustexts::syncFrequency(-3.0),
          statustexts::syncFrequency(-4.0)}},
        {window->connectionLabel, {statustexts::CONNECTED, statustexts::NOT_CONNECTED}},
    };
    // One label's text at a time, while the others show one of theirs.
    for (const auto& [label, texts] : cases)
        label->setText(texts.front());
    for (const auto& [label, texts] : cases) {
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            label->setText(text);
            QApplication::processEvents();
            for (const auto& shown : cases)
                expectWhole(shown.first);
            EXPECT_EQ(window->size(), firstStart) << "the window grew to make room";
        }
        label->setText(texts.front());
    }
}

} // namespace
