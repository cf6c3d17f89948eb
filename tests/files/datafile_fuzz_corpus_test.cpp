// Replays the committed data-file fuzz corpus through the search, the
// readers and the install, so every input the fuzzer ever kept (and every
// crash it found, once fixed) is run by the ordinary test suite. The checks
// are the target's own aborts on an impossible result, with the sanitizer
// builds catching every bad access; a replay that returns has passed them.
#include "DataFileFuzzTarget.h"
#include "fuzzcorpus.h"

#include <gtest/gtest.h>

TEST(FuzzCorpus, DataFiles)
{
    const auto inputs = fuzzcorpus::files("datafile");
    ASSERT_GE(inputs.size(), 10u);
    for (const auto& file : inputs) {
        const auto bytes = fuzzcorpus::bytesOf(file);
        EXPECT_EQ(datafilefuzz::fuzzDataFile(bytes.data(), bytes.size()), 0) << file;
    }
}
