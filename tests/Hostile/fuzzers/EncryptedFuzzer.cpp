#include "ORK/publ/Kernel/ORK_Startup.h"
#include "tests/Hostile/FuzzTargets.h"

extern "C" std::size_t LLVMFuzzerMutate(char* ioData, std::size_t inSize, std::size_t inMaxSize);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ork::QuillfernInit(ork::test::kFuzzCacheSize);
    return 0;
}

/// Changes bytes of the file where they lie, and keeps it packed: the volume's headers, maps and tables of
/// files are plain, its pages enciphered.
extern "C" std::size_t LLVMFuzzerCustomMutator(char* ioData, std::size_t inSize, std::size_t inMaxSize,
                                               unsigned inSeed) {
    return ork::test::WoundPackedFile(ioData, inSize, inMaxSize, inSeed, LLVMFuzzerMutate);
}

extern "C" int LLVMFuzzerTestOneInput(const char* inData, std::size_t inSize) {
    ork::test::OpenHostileEncryptedDatabase({inData, inSize});
    return 0;
}
