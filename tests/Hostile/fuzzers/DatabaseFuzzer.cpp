#include <algorithm>
#include <random>

#include "ORK/publ/Kernel/ORK_Startup.h"
#include "tests/Hostile/FuzzTargets.h"

extern "C" std::size_t LLVMFuzzerMutate(char* ioData, std::size_t inSize, std::size_t inMaxSize);

namespace {

using ork::test::SparseFile;

constexpr std::size_t kWindowSize = 8;
constexpr unsigned kMostWounds = 4;

/// Changes a few bytes near bytes that are in use. Every block that has any is as likely as another, so that
/// a short header is hit as often as a full page.
void Wound(SparseFile& ioFile, std::minstd_rand& ioRandom) {
    const std::uint64_t blockCount = (ioFile.length + SparseFile::kBlockSize - 1) / SparseFile::kBlockSize;
    auto picked = ioFile.blocks.begin();
    std::uint32_t number = 0;
    if (ioFile.blocks.empty()) {
        number = static_cast<std::uint32_t>(ioRandom() % blockCount);
    } else {
        std::advance(picked, ioRandom() % ioFile.blocks.size());
        number = picked->first;
    }
    const std::size_t start = std::size_t{number} * SparseFile::kBlockSize;
    std::string block = ioFile.blocks.empty() ? std::string() : picked->second;
    const std::size_t used = block.size();
    block.resize(std::min<std::size_t>(SparseFile::kBlockSize, ioFile.length - start), '\0');
    const std::size_t width = std::min(kWindowSize, block.size());
    const std::size_t window = std::min(ioRandom() % (used + 1), block.size() - width);
    LLVMFuzzerMutate(&block[window], width, width);
    ioFile.PutBlock(number, block);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ork::QuillfernInit(ork::test::kFuzzCacheSize);
    return 0;
}

/// Changes bytes of the file where they lie: to insert one would only shift every page. The file stays
/// packed.
extern "C" std::size_t LLVMFuzzerCustomMutator(char* ioData, std::size_t inSize, std::size_t inMaxSize,
                                               unsigned inSeed) {
    std::minstd_rand random(inSeed);
    SparseFile file = SparseFile::Read({ioData, inSize});
    file.length = std::max<std::uint64_t>(file.length, SparseFile::kBlockSize);
    for (unsigned wounds = 1 + random() % kMostWounds; wounds > 0; --wounds) {
        Wound(file, random);
    }
    return file.Pack().copy(ioData, inMaxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const char* inData, std::size_t inSize) {
    ork::test::OpenHostileDatabase({inData, inSize});
    return 0;
}
