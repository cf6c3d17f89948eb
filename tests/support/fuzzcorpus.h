// The committed corpus of a fuzz target, for the tests that replay it: every
// input the fuzzer kept (and every crash it found, once fixed) runs in the
// ordinary test suite.
#ifndef VELTOR_TESTS_FUZZCORPUS_H
#define VELTOR_TESTS_FUZZCORPUS_H

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fuzzcorpus {

inline std::filesystem::path directory(const std::string& target)
{
    return std::filesystem::path(VELTOR_SOURCE_DIR) / "fuzz" / "corpus" / target;
}

// The regular files of fuzz/corpus/<target>.
inline std::vector<std::filesystem::path> files(const std::string& target)
{
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory(target)))
        if (entry.is_regular_file())
            found.push_back(entry.path());
    return found;
}

inline std::vector<uint8_t> bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace fuzzcorpus

#endif
