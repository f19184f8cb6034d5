/*
 * Takes a new block when the arena's current one runs short, and rewinds the arena to its first
 * block.
 */
#include "ZSQL/Grammar/Lexer/ZSQL_MemPool.h"

#include <algorithm>

namespace ork::zsql {

void MemPool::Reset() {
    if (mBlocks.empty()) {
        return;
    }
    mBlocks.resize(1);
    mFree = mBlocks.front().get();
    // The first block may be larger, but is never smaller.
    mFreeSize = kBlockSize;
}

void MemPool::AddBlock(std::size_t inLeastSize) {
    const std::size_t size = std::max(kBlockSize, inLeastSize);
    mFree = mBlocks.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
    mFreeSize = size;
}

}  // namespace ork::zsql
