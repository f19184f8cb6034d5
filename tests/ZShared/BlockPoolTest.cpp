/*
 * A hash map whose nodes come from a BlockPool is run through random inserts and erases beside a
 * plain std::map and must agree with it after each round. The test then looks at the pool itself:
 * the reuse of a freed node, the number of heap allocations and the alignment.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <unordered_map>

#include "ZShared/Containers/BlockPool.h"
#include "tests/Support/AllocationCounter.h"

namespace ork {
namespace {

struct Payload {
    std::uint32_t values[6];
};

using PooledMap =
    std::unordered_map<std::uint32_t, Payload, std::hash<std::uint32_t>, std::equal_to<std::uint32_t>,
                       BlockPoolAllocator<std::pair<const std::uint32_t, Payload>>>;

TEST(BlockPool, AMapOnItHoldsWhatAPlainOneHoldsAndTakesItsNodesFromFewBlocksOfTheHeap) {
    // Declared before the map, so that it is destroyed after it: the map's destructor still gives
    // its nodes back.
    BlockPool pool;
    PooledMap map{PooledMap::allocator_type(pool)};
    std::map<std::uint32_t, std::uint32_t> model;
    std::mt19937 random(4711);
    for (int round = 0; round < 4; ++round) {
        for (int step = 0; step < 3000; ++step) {
            const std::uint32_t key = random() % 1500;
            if (random() % 3 == 0) {
                EXPECT_EQ(map.erase(key), model.erase(key));
            } else {
                const std::uint32_t value = random();
                // Only the last of the six words is written, the one that a neighbour would
                // overwrite if a node's block were too short.
                map[key].values[5] = value;
                model[key] = value;
            }
        }
        ASSERT_EQ(map.size(), model.size());
        for (const auto& [key, value] : model) {
            const auto found = map.find(key);
            ASSERT_NE(found, map.end());
            EXPECT_EQ(found->second.values[5], value);
        }
        // The later rounds fill the map again from nodes given back all at once.
        if (round == 1) {
            map.clear();
            model.clear();
        }
    }

    // A node given back is the next one taken, and a thousand new nodes take a few chunks and the buckets.
    map.clear();
    // With the buckets made now and the default load factor of 1, the thousand inserts counted
    // below cause no rehash.
    map.rehash(4096);
    const Payload* first = &map[1];
    map.erase(1);
    EXPECT_EQ(&map[2], first);
    const test::StAllocations allocations;
    for (std::uint32_t key = 10; key < 1010; ++key) {
        map[key].values[0] = key;
    }
    EXPECT_LT(allocations.get_Count(), 10u);
    for (std::uint32_t key = 10; key < 1010; ++key) {
        EXPECT_EQ(map.at(key).values[0], key);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&map.at(key)) % alignof(Payload), 0u);
    }
}

}  // namespace
}  // namespace ork
