// The shipped defaults file: it parses, holds every group of the program,
// and each key in it is the default its reader uses when the key is missing,
// so loading the defaults gives the same program as a first start.
#include <gtest/gtest.h>

#include <QFile>
#include <QMainWindow>
#include <QSettings>

#include "dialog_settings_support.h"
#include "exportfiledialog.h"
#include "graphdialog.h"
#include "mainwin_form_fixture.h"
#include "settingsgroups.h"
#include "settingsdialog.h"

#include <iterator>
#include <memory>
#include <set>
#include <utility>

namespace {

const QString kShipped = QStringLiteral(VELTOR_SOURCE_DIR "/share/veltor.defconf");

QStringList keysOf(const QString& file, const QString& group)
{
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(group);
    return settings.childKeys();
}

// Reads a dialog's group into a fresh dialog from the settings file on disk
// and gives back what the dialog writes again.
template <class Dialog>
QVariantMap roundTrip(const char* group)
{
    // The constructor reads veltor.ini and the destructor writes the group back to it, so a caller
    // has to remove or replace that file before the next round trip.
    auto dialog = std::make_unique<Dialog>();
    dialog->writeSettings(QStringLiteral("written.ini"));
    QVariantMap values = readGroup(QStringLiteral("written.ini"), group);
    dialog.reset();
    QFile::remove(QStringLiteral("written.ini"));
    // Where the window stands on this desktop is no default.
    values.remove(QStringLiteral("geometry"));
    return values;
}

class DefaultSettingsFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initProgramResources(); }
    void SetUp() override { QFile::remove(QStringLiteral("veltor.ini")); }
};

TEST_F(DefaultSettingsFileTest, TheShippedFileHoldsEveryGroupOfTheSettingsFile)
{
    // QSettings treats a missing file as an empty one with status NoError, so existence is checked
    // first.
    ASSERT_TRUE(QFile::exists(kShipped)) << kShipped.toStdString();
    QSettings settings(kShipped, QSettings::IniFormat);
    EXPECT_EQ(settings.status(), QSettings::NoError);
    const QStringList groups = settings.childGroups();
    EXPECT_EQ(
        std::set<QString>(groups.begin(), groups.end()),
        (std::set<QString>{QStringLiteral("MainWin"), QStringLiteral("Preferences"), QStringLiteral("TracePlotter"),
                           QStringLiteral("GraphDialog"), QStringLiteral("ExportOptions")}));
    EXPECT_TRUE(settings.childKeys().isEmpty());
}

TEST_F(DefaultSettingsFileTest, TheMainWindowsKeysAreTheTablesDefaults)
{
    using namespace settingsgroups;
    QSettings settings(kShipped, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("MainWin"));
    std::set<QString> tableKeys;
    for (const Key& key : mainWinKeys()) {
        const QString name = QString::fromLatin1(key.key);
        tableKeys.insert(name);
        if (!key.defaultValue.isValid()) {
            // The geometry and layout of the window on this desktop stay.
            EXPECT_FALSE(settings.contains(name)) << key.key;
            continue;
        }
        ASSERT_TRUE(settings.contains(name)) << key.key;
        const QVariant stored = settings.value(name);
        switch (key.kind) {
        case Kind::DoubleSpin:
            // Compared as numbers, because one value can be written in several ways, such as 0.5
            // and 0.50. The integer kinds below compare the text, so 5.0 would not pass for 5.
            EXPECT_EQ(stored.toDouble(), key.defaultValue.toDouble()) << key.key;
            break;
        case Kind::IntSpin:
        case Kind::MeasuringRange:
            EXPECT_EQ(stored.toString(), QString::number(key.defaultValue.toInt())) << key.key;
            break;
        default:
            EXPECT_EQ(stored.toString(), key.defaultValue.toString()) << key.key;
            break;
        }
    }
    // The loop above finds table keys missing from the file; this one finds file keys the table
    // does not have. It needs the MainWin group still open.
    for (const QString& name : settings.childKeys())
        EXPECT_TRUE(tableKeys.count(name)) << name.toStdString();

    settings.endGroup();

    // Read as the settings file, it gives the same controls as no file at all.
    auto formAfterReading = [](const QString& file) {
        QMainWindow window;
        Ui_MainWinClass ui;
        ui.setupUi(&window);
        {
            QSettings source(file, QSettings::IniFormat);
            readSettings(source, FileKind::SettingsFile, ui);
        }
        {
            // The inner block ends before readGroup is called, because destroying the QSettings
            // object writes form.ini to disk.
            QSettings out(QStringLiteral("form.ini"), QSettings::IniFormat);
            // Both calls below use form.ini, so it is emptied first; a key left by the first call
            // could otherwise hide one the second fails to write.
            out.remove(QString());
            writeSettings(out, FileKind::SettingsFile, ui, WindowDescription{}, DataSetHeader{});
        }
        return readGroup(QStringLiteral("form.ini"), "MainWin");
    };
    const QVariantMap fromDefaults = formAfterReading(kShipped);
    const QVariantMap firstStart = formAfterReading(QStringLiteral("missing.ini"));
    // Two empty maps would also be equal, so the size is checked: the form writes one entry per
    // table key, those without a default included.
    EXPECT_EQ(fromDefaults.size(), int(mainWinKeys().size()));
    EXPECT_EQ(fromDefaults, firstStart);
}

TEST_F(DefaultSettingsFileTest, TheDialogsGroupsAreTheirReadersDefaults)
{
    struct Group {
        const char* name;
        QVariantMap (*roundTrip)(const char*);
        std::set<QString> desktopKeys; // kept out of the file: where things are on this machine
    };
    const Group groups[] = {
        {"Preferences", &roundTrip<SettingsDialog>, {QStringLiteral("autoSaveDir")}},
        {"ExportOptions", &roundTrip<ExportFileDialog>, {}},
        {"GraphDialog", &roundTrip<GraphDialog>, {}},
    };
    for (const Group& group : groups) {
        SCOPED_TRACE(group.name);
        QFile::remove(QStringLiteral("veltor.ini"));
        const QVariantMap firstStart = group.roundTrip(group.name);
        // The dialog stored its group as it went.
        QFile::remove(QStringLiteral("veltor.ini"));
        // QFile::copy does not overwrite, so the file stored by the first dialog must be gone by
        // now.
        ASSERT_TRUE(QFile::copy(kShipped, QStringLiteral("veltor.ini")));
        const QVariantMap fromDefaults = group.roundTrip(group.name);
        QFile::remove(QStringLiteral("veltor.ini"));

        EXPECT_EQ(fromDefaults, firstStart);
        // Equal round trips do not prove the file complete, because a key missing from it falls
        // back to the same default. The two loops therefore compare the key names in both
        // directions.
        const QStringList shipped = keysOf(kShipped, QString::fromLatin1(group.name));
        for (const QString& key : shipped) {
            EXPECT_TRUE(firstStart.contains(key)) << key.toStdString();
            EXPECT_FALSE(group.desktopKeys.count(key)) << key.toStdString();
        }
        for (auto it = firstStart.begin(); it != firstStart.end(); ++it) {
            if (!group.desktopKeys.count(it.key())) {
                EXPECT_TRUE(shipped.contains(it.key())) << it.key().toStdString();
            }
        }
    }
}

TEST_F(DefaultSettingsFileTest, ThePlotPagesKeysAreItsDefaultsWithoutDirectories)
{
    const std::pair<const char*, const char*> defaults[] = {{"btnZoom", "false"},
                                                            {"curveIButton", "true"},
                                                            {"curvedIdVButton", "true"},
                                                            {"dispMode", "1"},
                                                            {"averageBox", "0"}};
    QSettings settings(kShipped, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("TracePlotter"));
    // The count rules out extra keys. The loop rules out missing or different ones, as an absent
    // key reads as an empty string and no expected value is empty.
    EXPECT_EQ(settings.childKeys().size(), int(std::size(defaults)));
    for (const auto& [key, value] : defaults)
        EXPECT_EQ(settings.value(QString::fromLatin1(key)).toString(), QString::fromLatin1(value)) << key;
}

} // namespace
