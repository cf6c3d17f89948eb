// The Help command opens the user guide through the desktop, the About box
// shows the version and the controller's description in both modes.
#include "mainwin_form_fixture.h"
#include "mainwin_test_access.h"
#include "modal_dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QUrl>

#include <cstring>
#include <memory>

namespace {

// A bare file name, so the program and these tests both resolve it against the working directory.
// The failure text checked below repeats it in full.
const char* GUIDE = "Installation and User Guide.pdf";

// Stands in for the desktop: receives the URLs the program asks it to open.
class DesktopStandIn : public QObject {
    Q_OBJECT
public:
    // Holds one entry per URL handed over, in order, so its size is also the number of times the
    // desktop was asked.
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this by the name "open" through the meta-object at run time. Renaming
    // it or changing its single QUrl argument still compiles, but no URL would arrive any more.
    void open(const QUrl& url) { opened << url; }
};

class MainWinHelpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initProgramResources(); }

    void SetUp() override
    {
        // A run that ended before TearDown may have left the guide behind, and the test of the
        // missing guide needs the folder without it.
        QFile::remove(QString::fromLatin1(GUIDE));
        window = std::make_unique<MainWinTestAccess>();
        window->show();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    }
    void TearDown() override
    {
        // The registration belongs to the process, not to the fixture, so it is taken back here
        // and a later test does not inherit it.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        window.reset();
        QFile::remove(QString::fromLatin1(GUIDE));
    }

    static void writeGuide()
    {
        // The QFile closes when the function returns, so the bytes are on disk before the Help
        // command looks for the guide.
        QFile guide(QString::fromLatin1(GUIDE));
        ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
        guide.write("%PDF-1.4\n");
    }

    DesktopStandIn desktop;
    std::unique_ptr<MainWinTestAccess> window;
};

TEST_F(MainWinHelpTest, AMissingGuideIsReportedAndNothingIsOpened)
{
    const ShownBox box = runWithModalBox([&] { window->ui.actionHelp->trigger(); });
    EXPECT_EQ(box.count, 1);
    EXPECT_EQ(box.title, QStringLiteral("Veltor System"));
    EXPECT_EQ(box.text, QStringLiteral("Failed to find documentation files."));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(MainWinHelpTest, TheGuideInTheWorkingDirectoryIsOpenedByTheDesktop)
{
    writeGuide();
    const ShownBox box = runWithModalBox([&] { window->ui.actionHelp->trigger(); });
    // Success is silent: the only trace of it is the URL that reached the desktop.
    EXPECT_EQ(box.count, 0);
    ASSERT_EQ(desktop.opened.size(), 1);
    const QUrl url = desktop.opened.front();
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), QDir::current().absoluteFilePath(QString::fromLatin1(GUIDE)));
    EXPECT_TRUE(QFileInfo::exists(url.toLocalFile()));
}

TEST_F(MainWinHelpTest, ADesktopThatCannotOpenTheGuideIsReported)
{
    // The guide has to exist here, or the message about missing documentation would come up before
    // the desktop is asked at all.
    writeGuide();
    // A handler without the named slot: the desktop reports failure.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "noSuchViewer");
    // The second registration for the scheme has replaced the one from SetUp. With no slot of that
    // name the call cannot be delivered, and openUrl() returns false.
    const ShownBox box = runWithModalBox([&] { window->help(); });
    EXPECT_EQ(box.count, 1);
    EXPECT_EQ(box.title, QStringLiteral("Veltor System"));
    EXPECT_EQ(box.text, QStringLiteral("Failed to open Installation and User Guide.pdf"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(desktop.opened.isEmpty());
}

// The box text starts with exactly these characters. The description follows straight after the
// last newline, which is why mid() with this size cuts it out below.
const QString ABOUT_HEAD = QStringLiteral("--------------- VELTOR SYSTEM CONTROL ---------------\n"
                                          "Software Version: 2.5.1\n");

TEST_F(MainWinHelpTest, AboutShowsTheShortOrTheLongDescription)
{
    // The second false shows that the short text comes back after the long one, not just that a
    // new window starts with it.
    for (bool advanced : {false, true, false}) {
        SCOPED_TRACE(advanced ? "advanced mode" : "plain mode");
        window->setAdvanced(advanced);
        const ShownBox box = runWithModalBox([&] { window->ui.actionAboutVeltor->trigger(); });
        ASSERT_EQ(box.count, 1);
        EXPECT_EQ(box.title, QStringLiteral("Veltor System"));
        ASSERT_TRUE(box.text.startsWith(ABOUT_HEAD)) << box.text.toStdString();
        const QString description = box.text.mid(ABOUT_HEAD.size());
        EXPECT_TRUE(description.startsWith(QStringLiteral("-------------------- Rafton API --------------------\n"
                                                          "API Version: ")));
        EXPECT_TRUE(description.contains(QStringLiteral("System SN: ")));
        // Only the long form carries the calibration record's lines.
        EXPECT_EQ(description.contains(QStringLiteral("\nManufacturing date: -\n")), advanced);
        EXPECT_EQ(description.contains(QStringLiteral("\nFirmware Version: -\n")), advanced);
    }
}

TEST_F(MainWinHelpTest, ADescriptionTheControllerRefusesLeavesTheVersionAlone)
{
    // Module identity strings at their longest make the long description of
    // a connected unit overflow the About box's 1000 characters; the short
    // one still fits. The flag alone is set: the window must not try to
    // disconnect a unit that was never opened.
    RaftonCntrl& c = window->cntrl;
    c.connected = true;
    // A scope guard, not an owner: its deleter frees nothing and only clears the flag. It runs
    // when the test body is left, also through a failed ASSERT, and so before TearDown destroys
    // the window.
    const std::unique_ptr<RaftonCntrl, void (*)(RaftonCntrl*)> notConnected(
        &c, [](RaftonCntrl* c) { c->connected = false; });
    // Here field is a plain pointer, so sizeof would give the pointer's size. The 127 characters
    // and the terminator at index 127 are therefore written as numbers.
    for (char* field : {c.qusbMake, c.qusbModel, c.qusbSerial}) {
        std::memset(field, 'M', 127);
        field[127] = '\0';
    }
    std::memset(c.qusbHWRev, 'H', sizeof c.qusbHWRev - 1);
    c.qusbHWRev[sizeof c.qusbHWRev - 1] = '\0';
    std::memset(c.devName, 'D', sizeof c.devName - 1);
    c.devName[sizeof c.devName - 1] = '\0';
    std::memset(c.qDevName, 'Q', sizeof c.qDevName - 1);
    c.qDevName[sizeof c.qDevName - 1] = '\0';
    std::array<char, 1000> probe{};
    // The length goes in as the room in the buffer and comes back as the length of the text, which
    // is how a refused call can report more than 1000.
    int length = 1000;
    ASSERT_EQ(c.getSystemDescription(probe.data(), length), 0) << "the long text fits after all";
    ASSERT_GT(length, 1000);
    // The refused call has overwritten the length, so the room is stated again before the second
    // call.
    length = 1000;
    ASSERT_EQ(c.getSystemShortDescription(probe.data(), length), 1);

    window->setAdvanced(true);
    const ShownBox refused = runWithModalBox([&] { window->about(); });
    ASSERT_EQ(refused.count, 1);
    // Equality, not startsWith: the box still appears, but no part of the refused description may
    // follow the version.
    EXPECT_EQ(refused.text, ABOUT_HEAD);

    window->setAdvanced(false);
    const ShownBox delivered = runWithModalBox([&] { window->about(); });
    ASSERT_EQ(delivered.count, 1);
    EXPECT_TRUE(delivered.text.startsWith(ABOUT_HEAD));
    // The unbroken run of 127 letters shows that the short text was built from the same lengthened
    // fields.
    EXPECT_TRUE(delivered.text.contains(QString(127, QLatin1Char('M'))));
}

} // namespace

#include "mainwin_help_test.moc"
