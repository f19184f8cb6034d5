/*
 * Starts the engine once per process, then imports each fuzzer input as text.
 */
#include "ORK/publ/Kernel/ORK_Startup.h"
#include "tests/Hostile/FuzzTargets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ork::QuillfernInit(ork::test::kFuzzCacheSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const char* inData, std::size_t inSize) {
    ork::test::ImportHostileText({inData, inSize});
    // Zero leaves libFuzzer free to keep the input in its corpus.
    return 0;
}
