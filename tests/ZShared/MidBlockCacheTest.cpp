/*
 * Takes blocks from small caches, gives them back, and reads from the kept size what each cache
 * holds on to. A size is rounded up to a class, kLeast doubled as often as needed, and the kept
 * size counts whole classes rather than the bytes asked for. Each test has a cache of its own, so
 * its counts start at zero.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "ZShared/Platform/MidBlockCache.h"

namespace ork {
namespace {

constexpr std::size_t kLeast = MidBlockCache::kLeast;

TEST(MidBlockCache, SizesFallIntoClassesOfPowersOfTwo) {
    const struct {
        std::size_t size;
        std::size_t classSize;
    } cases[] = {
        {1, kLeast},           {kLeast, kLeast},         {kLeast + 1, 2 * kLeast},
        {400'008, 8 * kLeast}, {8 * kLeast, 8 * kLeast}, {MidBlockCache::kMost, MidBlockCache::kMost},
    };
    for (const auto& [size, classSize] : cases) {
        EXPECT_EQ(MidBlockCache::ClassSize(size), classSize) << size;
    }
}

TEST(MidBlockCache, ABlockGivenBackServesTheNextTakeOfItsClassOnly) {
    MidBlockCache cache(16 * kLeast);
    void* const block = cache.Take(400'000);
    cache.GiveBack(block, 400'000);
    EXPECT_EQ(cache.get_KeptSize(), 8 * kLeast);

    // Another class gets a block of its own; the kept one goes to the next take of its class.
    void* const smaller = cache.Take(100'000);
    EXPECT_NE(smaller, block);
    // 300,000 and 400,000 bytes both round up to 8 * kLeast, so a block given back under one size
    // serves the other.
    EXPECT_EQ(cache.Take(300'000), block);
    EXPECT_EQ(cache.get_KeptSize(), 0u);
    cache.GiveBack(smaller, 100'000);
    cache.GiveBack(block, 300'000);
    // 8 * kLeast for the one block and 2 * kLeast for the 100,000 bytes.
    EXPECT_EQ(cache.get_KeptSize(), 10 * kLeast);

    cache.Release();
    EXPECT_EQ(cache.get_KeptSize(), 0u);
    void* const again = cache.Take(kLeast);
    cache.GiveBack(again, kLeast);
    EXPECT_EQ(cache.get_KeptSize(), kLeast);
}

TEST(MidBlockCache, KeepsNoMoreThanItsLimitNorItsSlots) {
    // Room for two blocks of 8 * kLeast, but not for a third, which would make 24.
    MidBlockCache cache(20 * kLeast);
    std::vector<void*> large;
    for (int block = 0; block < 3; ++block) {
        large.push_back(cache.Take(8 * kLeast));
    }
    for (void* block : large) {
        cache.GiveBack(block, 8 * kLeast);
    }
    // The third would pass the limit, so it went back to the heap.
    EXPECT_EQ(cache.get_KeptSize(), 16 * kLeast);

    std::vector<void*> small;
    for (std::size_t block = 0; block < MidBlockCache::kSlots + 2; ++block) {
        small.push_back(cache.Take(kLeast / 2));
    }
    // Drops the two large blocks, so that the slots rather than the limit decide what is kept
    // below.
    cache.Release();
    for (void* block : small) {
        cache.GiveBack(block, kLeast / 2);
    }
    EXPECT_EQ(cache.get_KeptSize(), MidBlockCache::kSlots * kLeast);
}

}  // namespace
}  // namespace ork
