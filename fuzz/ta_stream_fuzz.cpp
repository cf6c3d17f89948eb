/*
 * Feeds libFuzzer input to the time-averaged decoders; under six bytes, nothing is decoded.
 */
#include "StreamFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return streamfuzz::fuzzTaStream(data, size); }
