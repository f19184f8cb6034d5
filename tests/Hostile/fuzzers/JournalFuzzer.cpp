#include "ORK/publ/Kernel/ORK_Startup.h"
#include "tests/Hostile/FuzzTargets.h"

extern "C" std::size_t LLVMFuzzerMutate(char* ioData, std::size_t inSize, std::size_t inMaxSize);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ork::QuillfernInit(ork::test::kFuzzCacheSize);
    return 0;
}

/// Changes bytes of the journal, or of a volume, where they lie, and keeps the files packed.
extern "C" std::size_t LLVMFuzzerCustomMutator(char* ioData, std::size_t inSize, std::size_t inMaxSize,
                                               unsigned inSeed) {
    return ork::test::WoundFileSet(ioData, inSize, inMaxSize, inSeed, LLVMFuzzerMutate);
}

extern "C" int LLVMFuzzerTestOneInput(const char* inData, std::size_t inSize) {
    ork::test::RecoverHostileDatabase({inData, inSize});
    return 0;
}
