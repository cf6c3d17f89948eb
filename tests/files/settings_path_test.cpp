// The program's naming rule for settings: an empty name is the settings
// file in the working directory, any other name is used as given.
#include <gtest/gtest.h>

#include "settingspath.h"

TEST(SettingsPathTest, FileNamesFollowTheProgramsConvention)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "veltor.ini"},
        {"scan.vdf", "scan.vdf"},
        {"veltor.ini", "veltor.ini"},
        {"data/other.ini", "data/other.ini"},
    };
    for (const auto& [given, opened] : cases) {
        EXPECT_EQ(settingsFilePath(QString::fromLatin1(given)).toStdString(), opened) << given;
        EXPECT_EQ(namesSettingsFile(QString::fromLatin1(given)), *given == '\0') << given;
    }
    EXPECT_EQ(settingsFilePath().toStdString(), "veltor.ini");
}
