#include <algorithm>
#include <random>

#include "ORK/publ/Kernel/ORK_Startup.h"
#include "tests/Hostile/FuzzTargets.h"

extern "C" std::size_t LLVMFuzzerMutate(char* ioData, std::size_t inSize, std::size_t inMaxSize);

namespace {

constexpr std::size_t kWindowSize = 8;
constexpr std::size_t kBlockSize = 512;
constexpr unsigned kMostWounds = 4;

/// A place near bytes that are in use. Every block that has any is as likely as another, so that a short
/// header is hit as often as a full page.
std::size_t PickWindow(std::string_view inFile, std::minstd_rand& ioRandom) {
    static const std::string kBlankBlock(kBlockSize, '\0');
    constexpr int kMostTries = 1000;
    const std::size_t blockCount = inFile.size() / kBlockSize;
    std::size_t start = 0;
    for (int tries = 0; tries < kMostTries; ++tries) {
        start = ioRandom() % blockCount * kBlockSize;
        if (inFile.substr(start, kBlockSize) != kBlankBlock) {
            break;
        }
    }
    const std::size_t usedLength = inFile.substr(start, kBlockSize).find_last_not_of('\0') + 1;
    return std::min(start + ioRandom() % (usedLength + 1), inFile.size() - kWindowSize);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ork::QuillfernInit(ork::test::kFuzzCacheSize);
    return 0;
}

/// Changes bytes of the unpacked file where they lie: to insert one would only shift every page.
extern "C" std::size_t LLVMFuzzerCustomMutator(char* ioData, std::size_t inSize, std::size_t inMaxSize,
                                               unsigned inSeed) {
    std::minstd_rand random(inSeed);
    std::string file = ork::test::UnpackFile({ioData, inSize});
    file.resize(std::max(file.size(), kBlockSize));
    for (unsigned wounds = 1 + random() % kMostWounds; wounds > 0; --wounds) {
        LLVMFuzzerMutate(&file[PickWindow(file, random)], kWindowSize, kWindowSize);
    }
    return ork::test::PackFile(file).copy(ioData, inMaxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const char* inData, std::size_t inSize) {
    ork::test::OpenHostileDatabase({inData, inSize});
    return 0;
}
