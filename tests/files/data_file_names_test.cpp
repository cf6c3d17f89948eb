// Names chosen in the save dialog: a name without a suffix gets the data
// files' one.
#include <gtest/gtest.h>

#include "datafilenames.h"

TEST(DataFileNames, ANameWithoutASuffixGetsTheDataFilesOne)
{
    const std::pair<const char*, const char*> cases[] = {
        {"run", "run.vdf"},
        {"/data/run", "/data/run.vdf"},
        {"/data.d/run", "/data.d/run.vdf"},
        {"run.", "run.vdf"},
        {"run.vdf", "run.vdf"},
        {"RUN.VDF", "RUN.VDF"},
        {"run.csv", "run.csv"},
        {"", ""},
    };
    for (const auto& [given, saved] : cases)
        EXPECT_EQ(withDataFileSuffix(QString::fromLatin1(given)).toStdString(), saved) << given;
}
