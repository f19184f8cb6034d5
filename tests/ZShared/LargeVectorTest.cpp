#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <numeric>
#include <vector>

#include "ZShared/Containers/LargeVector.h"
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

}  // namespace
}  // namespace ork
