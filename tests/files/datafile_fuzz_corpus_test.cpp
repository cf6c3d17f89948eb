// Replays the committed data-file fuzz corpus through the search, the
// readers and the install, so every input the fuzzer ever kept (and every
// crash it found, once fixed) is run by the ordinary test suite.
#include "../../fuzz/DataFileFuzzTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(FuzzCorpus, DataFiles)
{
    const std::filesystem::path dir = std::filesystem::path(VELTOR_SOURCE_DIR) / "fuzz" / "corpus" / "datafile";
    std::size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(datafilefuzz::fuzzDataFile(bytes.data(), bytes.size()), 0) << entry.path();
        ++replayed;
    }
    ASSERT_GE(replayed, 10u);
}
