/*
 * Hands each libFuzzer input to fuzzDataFile, where a failed check aborts the process.
 */
#include "DataFileFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return datafilefuzz::fuzzDataFile(data, size); }
