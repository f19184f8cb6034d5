#include <random>

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {
namespace {

using SortTest = KernelTest;

TEST_F(SortTest, RadixSortIsStableWhateverTheSpreadOfTheKeys) {
    std::mt19937_64 random(1);
    for (const std::size_t count : {0, 1, 33, 20000}) {
        for (const int narrowing : {0, 40, 62}) {
            std::vector<KeyedItem> items(count);
            for (std::uint32_t place = 0; place < count; ++place) {
                items[place] = {(random() >> narrowing) >> random() % 64, place};
            }
            std::vector<KeyedItem> expected = items;
            std::ranges::stable_sort(expected, {}, &KeyedItem::key);
            RadixSort(items);
            EXPECT_TRUE(std::ranges::equal(items, expected, {}, &KeyedItem::item, &KeyedItem::item));
        }
    }
}

TEST_F(SortTest, ParallelSortSortsOrPassesOnTheFailureOfATask) {
    const StValue threshold(gQSort_ItemsToUseThreads, 0);
    const StValue levels(gQSort_MaxRecursionLevels, 5);
    std::mt19937 random(1);
    std::vector<std::uint32_t> numbers;
    // Few distinct keys make runs of equal items that cross the places where merges are shared out.
    for (const std::uint32_t spread : {0xFFFFFFFFU, 3U}) {
        for (const std::size_t count : {0, 7, 20001}) {
            numbers.resize(count);
            std::ranges::generate(numbers, [&] { return random() % spread; });
            std::vector<std::uint32_t> expected = numbers;
            std::ranges::sort(expected);
            qsort_auto(numbers.data(), numbers.data() + count, std::less<>());
            EXPECT_EQ(numbers, expected);
        }
    }
    const auto failing = [poison = numbers[777]](std::uint32_t inLeft, std::uint32_t inRight) {
        if (inLeft == poison || inRight == poison) {
            throw xIndexError(ERR_INDEX_NOT_SORTED);
        }
        return inLeft < inRight;
    };
    EXPECT_ERROR(ERR_INDEX_NOT_SORTED, qsort_auto(numbers.data(), numbers.data() + numbers.size(), failing));
}

}  // namespace
}  // namespace ork::test
