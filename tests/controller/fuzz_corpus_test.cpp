// Replays the committed fuzz corpus through the stream decoders, so every
// input the fuzzer ever kept (and every crash it found, once fixed) is run
// by the ordinary test suite.
#include "../../fuzz/StreamFuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::filesystem::path> corpus(const std::string& target)
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = std::filesystem::path(VELTOR_SOURCE_DIR) / "fuzz" / "corpus" / target;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    return files;
}

std::vector<uint8_t> bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(FuzzCorpus, TimeAveragedStreams)
{
    const auto files = corpus("ta");
    ASSERT_GE(files.size(), 5u);
    for (const auto& file : files) {
        const auto bytes = bytesOf(file);
        EXPECT_EQ(streamfuzz::fuzzTaStream(bytes.data(), bytes.size()), 0) << file;
    }
}

TEST(FuzzCorpus, TimeResolvedStreams)
{
    const auto files = corpus("trm");
    ASSERT_GE(files.size(), 5u);
    for (const auto& file : files) {
        const auto bytes = bytesOf(file);
        EXPECT_EQ(streamfuzz::fuzzTrmStream(bytes.data(), bytes.size()), 0) << file;
    }
}
