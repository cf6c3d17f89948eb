// Replays the committed fuzz corpus through the stream decoders, so every
// input the fuzzer ever kept (and every crash it found, once fixed) is run
// by the ordinary test suite. The checks are the targets' own: each aborts
// on an impossible result (a size beyond the input, a value out of range),
// and the sanitizer builds catch every bad access; a replay that returns
// has passed them.
#include "StreamFuzzTargets.h"
#include "fuzzcorpus.h"

#include <gtest/gtest.h>

using fuzzcorpus::bytesOf;
using fuzzcorpus::files;

TEST(FuzzCorpus, TimeAveragedStreams)
{
    const auto inputs = files("ta");
    ASSERT_GE(inputs.size(), 5u);
    for (const auto& file : inputs) {
        const auto bytes = bytesOf(file);
        EXPECT_EQ(streamfuzz::fuzzTaStream(bytes.data(), bytes.size()), 0) << file;
    }
}

TEST(FuzzCorpus, TimeResolvedStreams)
{
    const auto inputs = files("trm");
    ASSERT_GE(inputs.size(), 5u);
    for (const auto& file : inputs) {
        const auto bytes = bytesOf(file);
        EXPECT_EQ(streamfuzz::fuzzTrmStream(bytes.data(), bytes.size()), 0) << file;
    }
}
