#include "ZShared/Platform/MidBlockCache.h"

#include <pthread.h>

#include <algorithm>
#include <bit>
#include <new>
#include <utility>

namespace ork {
namespace {

/// Room for what a join or a grouping over a million rows keeps in lists of this size between its runs,
/// which is little beside the cache of any database.
constexpr std::size_t kMostKept = 16 * 1024 * 1024;

MidBlockCache* gpProcessCache = nullptr;

}  // namespace

MidBlockCache& MidBlockCache::Get() {
    static MidBlockCache* const cache = [] {
        // Never destroyed: blocks may still come back while the process ends.
        gpProcessCache = new MidBlockCache(kMostKept);
        // A child made while another thread holds the lock would wait for it for ever.
        pthread_atfork(PrepareFork, ResumeAfterFork, ResumeAfterFork);
        return gpProcessCache;
    }();
    return *cache;
}

std::size_t MidBlockCache::ClassOf(std::size_t inSize) noexcept {
    return static_cast<std::size_t>(std::bit_width((std::max(inSize, kLeast) - 1) / kLeast));
}

std::size_t MidBlockCache::ClassSize(std::size_t inSize) noexcept {
    return kLeast << ClassOf(inSize);
}

void* MidBlockCache::Take(std::size_t inSize) {
    {
        const std::lock_guard lock(mMutex);
        Class& kept = mClasses[ClassOf(inSize)];
        if (kept.count != 0) {
            mKeptSize -= ClassSize(inSize);
            return kept.blocks[--kept.count];
        }
    }
    return ::operator new(ClassSize(inSize));
}

void MidBlockCache::GiveBack(void* inBlock, std::size_t inSize) noexcept {
    const std::size_t size = ClassSize(inSize);
    {
        const std::lock_guard lock(mMutex);
        Class& kept = mClasses[ClassOf(inSize)];
        if (kept.count < kSlots && mKeptSize + size <= mKeptLimit) {
            kept.blocks[kept.count++] = inBlock;
            mKeptSize += size;
            return;
        }
    }
    ::operator delete(inBlock);
}

void MidBlockCache::Release() noexcept {
    std::array<Class, kClassCount> released;
    {
        const std::lock_guard lock(mMutex);
        released = std::exchange(mClasses, {});
        mKeptSize = 0;
    }
    for (const Class& kept : released) {
        for (std::size_t slot = 0; slot < kept.count; ++slot) {
            ::operator delete(kept.blocks[slot]);
        }
    }
}

std::size_t MidBlockCache::get_KeptSize() const {
    const std::lock_guard lock(mMutex);
    return mKeptSize;
}

void MidBlockCache::PrepareFork() noexcept {
    gpProcessCache->mMutex.lock();
}

void MidBlockCache::ResumeAfterFork() noexcept {
    gpProcessCache->mMutex.unlock();
}

}  // namespace ork
