/*
 * Feeds libFuzzer input to the time-resolved decoder; the first eight bytes choose settings.
 */
#include "StreamFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return streamfuzz::fuzzTrmStream(data, size); }
