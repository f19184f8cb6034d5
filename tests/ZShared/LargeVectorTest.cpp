#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <ranges>
#include <thread>
#include <vector>

#include "ZShared/Containers/CopyBytes.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Containers/UnsetBuffer.h"
#include "ZShared/Platform/LargeBlockPool.h"
#include "ZShared/Threads/ThreadPool.h"
#include "tests/Support/PoolStandIn.h"

namespace ork {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

TEST(LargeBlocks, PreparingABlockOnSeveralThreadsKeepsEveryByte) {
    const test::StPoolStandIn pool(4);
    // Blocks that start and end anywhere, large enough to be shared out, and one too small to be.
    for (const auto& [offset, size] :
         {std::pair{std::size_t{0}, 40 * kMiB}, std::pair{std::size_t{1}, 17 * kMiB + 123},
          std::pair{std::size_t{4095}, 3 * kMiB}}) {
        std::vector<std::uint8_t> bytes(offset + size + 64);
        std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
        const std::vector<std::uint8_t> expected = bytes;
        PrepareLargeBlock(bytes.data() + offset, size);
        EXPECT_EQ(bytes, expected) << "offset " << offset << ", size " << size;
    }
    const auto zeros = MakeLargeVector<std::uint64_t>(5'000'000);
    ASSERT_EQ(zeros.size(), 5'000'000u);
    EXPECT_TRUE(std::ranges::all_of(zeros, [](std::uint64_t inItem) { return inItem == 0; }));
}

TEST(LargeBlocks, PreparingABlockDoesNotWaitForAPoolThatIsBusy) {
    const test::StPoolStandIn pool(1);
    std::mutex mutex;
    std::condition_variable released;
    bool isReleased = false;
    gpThreadPool->Push([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return isReleased; });
    });
    // The only thread is held until the block is ready, so the caller must do all of it.
    const auto zeros = MakeLargeVector<std::uint32_t>(10'000'000);
    EXPECT_EQ(zeros.back(), 0u);
    {
        const std::lock_guard lock(mutex);
        isReleased = true;
    }
    released.notify_all();
}

/// Writes a block in stretches of seeded random lengths, each on three threads once ReadyTo has been told
/// of it, and gives the block as it ends.
std::vector<std::uint8_t> WriteInStretches(std::size_t inOffset, std::size_t inSize, unsigned inSeed) {
    std::vector<std::uint8_t> bytes(inOffset + inSize + 64);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    std::uint8_t* const block = bytes.data() + inOffset;
    std::mt19937 random(inSeed);
    PopulationAhead ahead(block, inSize);
    for (std::size_t at = 0; at < inSize;) {
        const std::size_t end =
            std::min(inSize, at + std::uniform_int_distribution<std::size_t>(1, 5 * kMiB)(random));
        if (random() % 4 != 0) {
            ahead.ReadyTo(end);
            std::vector<std::thread> writers;
            for (std::size_t writer = 0; writer < 3; ++writer) {
                writers.emplace_back([=] {
                    for (std::size_t i = at + writer; i < end; i += 3 * 4096) {
                        block[i] = static_cast<std::uint8_t>(i * 7 + 3);
                    }
                });
            }
            for (std::thread& writer : writers) {
                writer.join();
            }
        }
        at = end;
    }
    return bytes;
}

TEST(LargeBlocks, StretchesWrittenAsTheirMemoryIsFaultedInAheadKeepEveryByte) {
    // Blocks that start and end anywhere, large enough to be shared out, and one too small to be; the same
    // writes with threads to spare, with one that is never free, and with none.
    for (const auto& [offset, size, seed] :
         {std::tuple{std::size_t{0}, 41 * kMiB, 1u}, std::tuple{std::size_t{1}, 33 * kMiB + 4097, 2u},
          std::tuple{std::size_t{4095}, 5 * kMiB, 3u}}) {
        std::vector<std::uint8_t> alone;
        {
            auto saved = std::move(gpThreadPool);
            alone = WriteInStretches(offset, size, seed);
            gpThreadPool = std::move(saved);
        }
        {
            const test::StPoolStandIn pool(4);
            EXPECT_EQ(WriteInStretches(offset, size, seed), alone)
                << "offset " << offset << ", size " << size;
        }
        {
            test::StPoolStandIn pool(1, test::StPoolStandIn::EKind::kHeld);
            EXPECT_EQ(WriteInStretches(offset, size, seed), alone)
                << "offset " << offset << ", size " << size;
        }
    }
}

TEST(LargeBlocks, APopulationThatEndsBeforeItsThreadsBeginLeavesTheBlockAlone) {
    test::StPoolStandIn pool(1, test::StPoolStandIn::EKind::kHeld);
    constexpr std::size_t kSize = 24 * kMiB;
    {
        const auto block = std::make_unique<std::uint8_t[]>(kSize);
        const PopulationAhead ahead(block.get(), kSize);
        // Its end must not wait for the held thread, and once the block is gone the thread must not touch it.
    }
    pool.Release();
}

TEST(LargeBlocks, BlocksMadeAheadServeTheListsThatFollowAndWhatIsLeftIsKept) {
    const test::StPoolStandIn threads(4);
    LargeBlockPool& pool = LargeBlockPool::Get();
    // Lists of 3 MiB take 4 MiB each.
    constexpr std::size_t kCount = 3 * kMiB / sizeof(std::uint32_t);
    const std::size_t size = LargeBlockSize<std::uint32_t>(kCount);
    ASSERT_EQ(size, 4 * kMiB);
    // What earlier tests left in the pool is held meanwhile, so that all of the blocks are made ahead.
    std::vector<void*> held;
    while (pool.get_KeptSize() != 0) {
        held.push_back(pool.Take(kHugePageSize));
    }
    const std::size_t keptBefore = pool.get_KeptSize();
    {
        const std::size_t sizes[] = {size, 0, size, size};
        const LargeBlocksAhead ahead(sizes);
        auto zeros = MakeLargeVector<std::uint32_t>(kCount);
        auto filled = MakeUnsetLargeVector<std::uint32_t>(kCount);
        std::iota(filled.begin(), filled.end(), 0u);
        EXPECT_EQ(pool.get_KeptSize(), keptBefore);
        EXPECT_EQ(std::abs(reinterpret_cast<std::byte*>(filled.data()) -
                           reinterpret_cast<std::byte*>(zeros.data())),
                  static_cast<std::ptrdiff_t>(size));
        EXPECT_TRUE(std::ranges::all_of(zeros, [](std::uint32_t inItem) { return inItem == 0; }));
        EXPECT_EQ(filled[kCount - 1], kCount - 1);
    }
    // The block not taken went to the pool, beside the two lists given back.
    EXPECT_EQ(pool.get_KeptSize(), keptBefore + 3 * size);

    // With that kept, nothing more is made ahead.
    {
        const std::size_t sizes[] = {size, size};
        const LargeBlocksAhead ahead(sizes);
        EXPECT_EQ(pool.get_KeptSize(), keptBefore + 3 * size);
    }
    EXPECT_EQ(pool.get_KeptSize(), keptBefore + 3 * size);
    for (void* block : held) {
        pool.GiveBack(block, kHugePageSize);
    }
}

TEST(LargeBlocks, LargeBlocksMadeAheadAreTheirOwnAndServeTheirListsInTurn) {
    const test::StPoolStandIn threads(4);
    LargeBlockPool& pool = LargeBlockPool::Get();
    std::vector<void*> held;
    while (pool.get_KeptSize() != 0) {
        held.push_back(pool.Take(kHugePageSize));
    }
    // Lists of 4 and 20 MiB, small and large in turn, as a join takes them.
    const std::size_t small = LargeBlockSize<std::uint32_t>(kMiB);
    const std::size_t large = LargeBlockSize<std::uint32_t>(5 * kMiB);
    {
        const std::size_t sizes[] = {small, large, small, large};
        const LargeBlocksAhead ahead(sizes);
        auto first = MakeUnsetLargeVector<std::uint32_t>(kMiB);
        auto second = MakeLargeVector<std::uint32_t>(5 * kMiB);
        auto third = MakeUnsetLargeVector<std::uint32_t>(kMiB);
        auto fourth = MakeUnsetLargeVector<std::uint32_t>(5 * kMiB);
        std::iota(fourth.begin(), fourth.end(), 0u);
        EXPECT_EQ(pool.get_KeptSize(), 0u);
        // The small ones share a block; no small one lies inside or between the large ones.
        const auto* smallBlock = reinterpret_cast<std::byte*>(first.data());
        EXPECT_EQ(reinterpret_cast<std::byte*>(third.data()) - smallBlock,
                  static_cast<std::ptrdiff_t>(small));
        for (const auto* list : {second.data(), fourth.data()}) {
            const auto* block = reinterpret_cast<const std::byte*>(list);
            EXPECT_TRUE(block >= smallBlock + 2 * small || block + large <= smallBlock);
        }
        EXPECT_TRUE(std::ranges::all_of(second, [](std::uint32_t inItem) { return inItem == 0; }));
        EXPECT_EQ(fourth.back(), 5 * kMiB - 1);
    }
    EXPECT_EQ(pool.get_KeptSize(), 2 * (small + large));
    for (void* block : held) {
        pool.GiveBack(block, kHugePageSize);
    }
}

TEST(LargeBlocks, GrowingUnsetKeepsTheItemsBeforeAndResizeStillClears) {
    // Grown within its room, past it in the heap, and into huge pages; then grown the usual way.
    LargeVector<std::uint32_t> items{7, 8, 9};
    for (const std::size_t count : {std::size_t{3}, std::size_t{4}, std::size_t{1000}, 3 * kMiB}) {
        ResizeUnset(items, count);
        ASSERT_EQ(items.size(), count);
        EXPECT_EQ((std::vector<std::uint32_t>(items.begin(), items.begin() + 3)),
                  (std::vector<std::uint32_t>{7, 8, 9}));
        std::fill(items.begin() + 3, items.end(), 5u);
    }
    ResizeUnset(items, 10);
    EXPECT_EQ(items.size(), 3 * kMiB) << "never shrinks";
    items.resize(3 * kMiB + 100);
    EXPECT_EQ(items.back(), 0u);
    EXPECT_EQ(items[3 * kMiB - 1], 5u);
    // Appends that move the list to larger blocks, which no longer clears the room first, keep every item.
    LargeVector<std::uint32_t> pushed;
    for (std::uint32_t item = 0; item < 400'000; ++item) {
        PushLarge(pushed, item);
    }
    EXPECT_TRUE(std::ranges::equal(pushed, std::views::iota(0u, 400'000u)));
    EXPECT_EQ(MakeUnsetLargeVector<std::uint64_t>(2'000'000).size(), 2'000'000u);
}

TEST(UnsetBuffer, GrowsKeepingItsItemsAndSetsWhatAValueIsGivenFor) {
    UnsetBuffer<std::uint8_t> bytes;
    bytes.resize(3, 7);
    bytes.ResizeUnset(5000);
    ASSERT_EQ(bytes.size(), 5000u);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 3)),
              (std::vector<std::uint8_t>{7, 7, 7}));
    // Shrunk within its room and grown again with a value: the item left behind is set anew.
    bytes.ResizeUnset(2);
    bytes.resize(4, 0);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin(), bytes.end())),
              (std::vector<std::uint8_t>{7, 7, 0, 0}));
    const UnsetBuffer<std::uint8_t> moved = std::move(bytes);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(moved.size(), 4u);
    EXPECT_EQ(moved[1], 7);
}

/// A byte that is not 0 is found wherever it lies, in the words and in the bytes after the last whole word.
TEST(Bytes, ANonZeroByteIsFoundWhereverItLies) {
    for (std::size_t size = 0; size <= 19; ++size) {
        std::vector<std::uint8_t> bytes(size);
        EXPECT_FALSE(HoldsNonZeroByte(bytes)) << size;
        for (std::size_t at = 0; at < size; ++at) {
            bytes[at] = 0x80;
            EXPECT_TRUE(HoldsNonZeroByte(bytes)) << size << ", " << at;
            bytes[at] = 0;
        }
    }
}

}  // namespace
}  // namespace ork
