#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "ZShared/Platform/LargeBlockPool.h"
#include "ZShared/Platform/Memory.h"

namespace ork {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kPage = kHugePageSize;
constexpr auto kLongAgo = std::chrono::hours(1);

std::byte* Take(LargeBlockPool& ioPool, std::size_t inPages) {
    return static_cast<std::byte*>(ioPool.Take(inPages * kPage));
}

TEST(LargeBlockPool, CutsBlocksFromWhatWasGivenBackAndJoinsNeighbours) {
    LargeBlockPool pool(64 * kPage, kLongAgo);
    std::byte* const whole = Take(pool, 4);
    std::memset(whole, 0x5a, 4 * kPage);
    pool.GiveBack(whole, 4 * kPage);
    EXPECT_EQ(pool.get_KeptSize(), 4 * kPage);

    // The kept memory is handed out again as it was left, the smallest kept block that holds it first.
    std::byte* const first = Take(pool, 1);
    std::byte* const second = Take(pool, 3);
    EXPECT_EQ(first, whole);
    EXPECT_EQ(second, whole + kPage);
    EXPECT_EQ(second[3 * kPage - 1], std::byte{0x5a});
    EXPECT_EQ(pool.get_KeptSize(), 0u);

    // Given back in either order, the parts are one block again.
    pool.GiveBack(second, 3 * kPage);
    pool.GiveBack(first, kPage);
    EXPECT_EQ(Take(pool, 4), whole);

    // A block larger than all kept ones comes from the system.
    std::byte* const larger = Take(pool, 5);
    EXPECT_TRUE(larger + 5 * kPage <= whole || larger >= whole + 4 * kPage);
    pool.GiveBack(larger, 5 * kPage);
    pool.GiveBack(whole, 4 * kPage);
    EXPECT_EQ(pool.get_KeptSize(), 9 * kPage);
}

TEST(LargeBlockPool, KeepsNoMoreThanItsLimit) {
    LargeBlockPool pool(6 * kPage, kLongAgo);
    std::vector<std::byte*> blocks;
    for (int block = 0; block < 4; ++block) {
        blocks.push_back(Take(pool, 2));
    }
    for (std::byte* block : blocks) {
        pool.GiveBack(block, 2 * kPage);
        EXPECT_LE(pool.get_KeptSize(), 6 * kPage);
    }
    EXPECT_EQ(pool.get_KeptSize(), 6 * kPage);

    // Taking a block that no kept one holds makes room for it beside those kept, and one larger than the
    // limit is never kept.
    std::byte* const large = Take(pool, 5);
    EXPECT_LE(pool.get_KeptSize(), kPage);
    pool.GiveBack(large, 5 * kPage);
    std::byte* const tooLarge = Take(pool, 7);
    pool.GiveBack(tooLarge, 7 * kPage);
    EXPECT_LE(pool.get_KeptSize(), 6 * kPage);

    pool.Close();
    EXPECT_EQ(pool.get_KeptSize(), 0u);
    pool.GiveBack(Take(pool, 1), kPage);
    EXPECT_EQ(pool.get_KeptSize(), 0u);
}

TEST(LargeBlockPool, AnExpectedBlockIsMadeReadyForATakeThatNoKeptOneServes) {
    LargeBlockPool pool(64 * kPage, kLongAgo);
    std::byte* const expected = Take(pool, 4);
    int readyCount = 0;
    pool.Expect(expected, 4 * kPage, [&] {
        ++readyCount;
        std::memset(expected, 0x3c, 4 * kPage);
    });

    // A kept block serves first, and a take of less than half the expected block does not cut it.
    std::byte* const kept = Take(pool, 1);
    pool.GiveBack(kept, kPage);
    EXPECT_EQ(Take(pool, 1), kept);
    std::byte* const small = Take(pool, 1);
    EXPECT_NE(small, expected);
    EXPECT_EQ(readyCount, 0);

    // A take that fits is cut from it once it is ready, and the rest is kept.
    std::byte* const cut = Take(pool, 3);
    EXPECT_EQ(cut, expected);
    EXPECT_EQ(readyCount, 1);
    EXPECT_EQ(cut[3 * kPage - 1], std::byte{0x3c});
    EXPECT_EQ(pool.get_KeptSize(), kPage);
    EXPECT_FALSE(pool.Withdraw(expected));

    // Withdrawn before anyone takes it, the block stays its owner's.
    std::byte* const other = Take(pool, 2);
    pool.Expect(other, 2 * kPage, [&] { ++readyCount; });
    EXPECT_TRUE(pool.Withdraw(other));
    EXPECT_NE(Take(pool, 2), other);
    EXPECT_EQ(readyCount, 1);
}

TEST(LargeBlockPool, GivesBlocksToTheSystemOnceUnusedForAWhile) {
    // Long enough that a busy machine does not hold the test up between a give-back and the check after it.
    LargeBlockPool pool(64 * kPage, 500ms);
    pool.GiveBack(Take(pool, 2), 2 * kPage);
    EXPECT_EQ(pool.get_KeptSize(), 2 * kPage);
    const auto deadline = LargeBlockPool::Clock::now() + 10s;
    while (pool.get_KeptSize() != 0 && LargeBlockPool::Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(pool.get_KeptSize(), 0u);

    // The pool keeps blocks again after it has given all back.
    pool.GiveBack(Take(pool, 1), kPage);
    EXPECT_EQ(pool.get_KeptSize(), kPage);
}

TEST(LargeBlockPool, BlocksTakenOnManyThreadsNeverOverlap) {
    LargeBlockPool pool(24 * kPage, 20ms);
    constexpr int kThreadCount = 4;
    std::vector<std::thread> threads;
    std::vector<int> faults(kThreadCount, 0);
    for (int thread = 0; thread < kThreadCount; ++thread) {
        threads.emplace_back([&, thread] {
            std::mt19937 random(thread + 1);
            std::vector<std::pair<std::byte*, std::size_t>> held;
            for (int round = 0; round < 300; ++round) {
                if (held.size() < 3 && random() % 2 == 0) {
                    const std::size_t size = (1 + random() % 4) * kPage;
                    std::byte* const block = static_cast<std::byte*>(pool.Take(size));
                    // The first and last byte of every small page are enough to see another owner.
                    for (std::size_t at = 0; at < size; at += 4096) {
                        block[at] = block[at + 4095] = static_cast<std::byte>(thread * 64 + round % 64);
                    }
                    held.emplace_back(block, size);
                } else if (!held.empty()) {
                    const std::size_t pick = random() % held.size();
                    const auto [block, size] = held[pick];
                    for (std::size_t at = 0; at < size; at += 4096) {
                        faults[thread] += block[at] != block[0] || block[at + 4095] != block[0] ? 1 : 0;
                    }
                    pool.GiveBack(block, size);
                    held.erase(held.begin() + static_cast<std::ptrdiff_t>(pick));
                }
            }
            for (const auto& [block, size] : held) {
                pool.GiveBack(block, size);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(faults, std::vector<int>(kThreadCount, 0));
    EXPECT_LE(pool.get_KeptSize(), 24 * kPage);
}

}  // namespace
}  // namespace ork
