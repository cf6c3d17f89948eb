// Replays the committed corpus of the open-path fuzz target (search, INI
// part through the settings class, readers, install), so every input the
// fuzzer kept, and every crash it found once fixed, runs in the ordinary
// test suite. The checks are the target's own aborts on an impossible
// result, with the sanitizer builds catching every bad access; a replay that
// returns has passed them.
#include "OpenPathFuzzTarget.h"
#include "fuzzcorpus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

TEST(FuzzCorpus, OpenPath)
{
    const auto inputs = fuzzcorpus::files("openpath");
    ASSERT_GE(inputs.size(), 10u);
    for (const auto& file : inputs) {
        const auto bytes = fuzzcorpus::bytesOf(file);
        EXPECT_EQ(openpathfuzz::fuzzOpenPath(bytes.data(), bytes.size()), 0) << file;
    }
}

// The seeds cover every verdict of the check the window makes first.
TEST(FuzzCorpus, OpenPathSeedsReachEveryVersion)
{
    const std::filesystem::path dir = fuzzcorpus::directory("openpath");
    std::map<DataFileCheck::Verdict, int> verdicts;
    std::set<quint32> versions;
    for (const char* seed : {"native13", "native12-avg17", "native12-no-ini", "legacy10", "legacy11-avginf",
                             "native13-bad-ini", "too-old", "too-new"}) {
        std::ifstream in(dir / seed, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(bytes.empty()) << seed;
        const DataFileCheck check = checkDataBytes(QByteArray(bytes.data(), int(bytes.size())));
        ++verdicts[check.verdict];
        if (check.accepted())
            versions.insert(check.location.version);
    }
    EXPECT_EQ(versions, (std::set<quint32>{10, 11, 12, 13}));
    EXPECT_EQ(verdicts[DataFileCheck::Verdict::Native], 3);
    EXPECT_EQ(verdicts[DataFileCheck::Verdict::AllBinary], 2);
    EXPECT_EQ(verdicts[DataFileCheck::Verdict::BadIniPart], 1);
    EXPECT_EQ(verdicts[DataFileCheck::Verdict::TooOld], 1);
    EXPECT_EQ(verdicts[DataFileCheck::Verdict::TooNew], 1);
}
