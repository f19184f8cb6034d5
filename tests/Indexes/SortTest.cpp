#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <numeric>
#include <random>
#include <thread>

#include "ORK/prot/Structure/Indexes/Keys/ORK_Ordinals.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_DistinctValues.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_LeadingRecords.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_MapSet.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ORK/publ/Field/ORK_FieldTypes.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Threads/Threads.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {
namespace {

using SortTest = KernelTest;

TEST_F(SortTest, RadixSortIsStableWhateverTheSpreadOfTheKeys) {
    std::mt19937_64 random(1);
    const auto expectStable = [&]<class Item>(std::size_t inCount, int inNarrowing) {
        std::vector<Item> items(inCount);
        for (std::uint32_t place = 0; place < inCount; ++place) {
            items[place] = {static_cast<decltype(Item::key)>((random() >> inNarrowing) >> random() % 64),
                            place};
        }
        std::vector<Item> expected = items;
        std::ranges::stable_sort(expected, {},
                                 [](const Item& inItem) -> std::uint64_t { return inItem.key; });
        RadixSort(std::span(items));
        EXPECT_TRUE(std::ranges::equal(items, expected, {}, &Item::item, &Item::item)) << sizeof(Item);
    };
    // Past 2^21 items, the first digit's items are gathered by blocks and written past the caches.
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{33}, std::size_t{20000}, (std::size_t{1} << 21) + 5}) {
        for (const int narrowing : {0, 40, 62}) {
            expectStable.operator()<KeyedItem>(count, narrowing);
            expectStable.operator()<NarrowKeyedItem>(count, narrowing - narrowing / 2);
        }
    }
}

/// Numbers in ascending order, as SQL orders them: the two zeros are one value, every NaN comes last as one.
TEST_F(SortTest, OrdinalsOfRealsOrderAsTheNumbers) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr double kTiny = std::numeric_limits<double>::denorm_min();
    const std::vector<double> ascending = {-kInfinity,
                                           std::numeric_limits<double>::lowest(),
                                           -1.5,
                                           -kTiny,
                                           0.0,
                                           kTiny,
                                           std::numeric_limits<double>::min(),
                                           1.5,
                                           std::numeric_limits<double>::max(),
                                           kInfinity};
    for (std::size_t at = 1; at < ascending.size(); ++at) {
        EXPECT_LT(OrdinalOfReal(ascending[at - 1]), OrdinalOfReal(ascending[at])) << ascending[at];
    }
    EXPECT_EQ(OrdinalOfReal(-0.0), OrdinalOfReal(0.0));
    EXPECT_LT(OrdinalOfRealBits(-0.0), OrdinalOfRealBits(0.0));
    for (const double nan :
         {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
          std::bit_cast<double>(std::uint64_t{0x7ff0000000000001})}) {
        EXPECT_EQ(OrdinalOfReal(nan), UINT64_MAX);
    }
    for (const double number : ascending) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(RealOfOrdinal(OrdinalOfRealBits(number))),
                  std::bit_cast<std::uint64_t>(number));
    }
}

/// The pick keeps the records whose keys come among the first, ties with the last of them included, in the
/// order of the set, also where most keys tie and the set has gaps. Bounds of ranges learnt by one pick, over
/// a set that holds whole ranges, let the picks after it pass over ranges, with the same results, in both
/// directions and over sets with gaps.
TEST_F(SortTest, PickingLeadingRecordsKeepsTheFirstKeysAndTheirTies) {
    std::mt19937 random(5);
    constexpr RecID kLast = 20000;
    BitSet wholeRanges(kLast);
    BitSet gaps(kLast);
    for (RecID record = 1; record <= kLast; ++record) {
        if (record % 7 != 0 || (record - 1) / kRecordBatchSize % 4 != 2) {
            wholeRanges.Append(record);
        }
        if (record % 7 != 0 && (record / BitSet::kWordBits) % 9 != 4) {
            gaps.Append(record);
        }
    }
    for (const std::uint32_t spread : {3U, 1000U, 1U << 30}) {
        std::vector<std::uint64_t> keyOf(kLast + 1);
        std::ranges::generate(keyOf, [&] { return std::uint64_t{random() % spread}; });
        // A few least and greatest keys, so that the bounds of some ranges reach the ends.
        keyOf[3000] = 0;
        keyOf[9000] = UINT64_MAX;
        const auto readKeys = [&](std::span<const RecID> inBatch, std::span<std::uint64_t> outKeys) {
            std::ranges::transform(inBatch, outKeys.begin(), [&](RecID inRecID) { return keyOf[inRecID]; });
        };
        RangeKeyBounds bounds;
        for (const BitSet* records : {&wholeRanges, &gaps}) {
            for (const bool ascending : {true, false}) {
                for (const std::size_t count : {1, 10, 500}) {
                    std::vector<std::uint64_t> keys;
                    std::vector<RecID> all;
                    for (RecID record = 1; record <= kLast; ++record) {
                        if (records->Include(record)) {
                            all.push_back(record);
                            keys.push_back(ascending ? keyOf[record] : ~keyOf[record]);
                        }
                    }
                    std::ranges::nth_element(keys, keys.begin() + static_cast<std::ptrdiff_t>(count - 1));
                    const std::uint64_t last = keys[count - 1];
                    std::vector<RecID> expected;
                    std::ranges::copy_if(all, std::back_inserter(expected), [&](RecID inRecID) {
                        return (ascending ? keyOf[inRecID] : ~keyOf[inRecID]) <= last;
                    });
                    SCOPED_TRACE(testing::Message()
                                 << spread << ' ' << (records == &gaps) << ' ' << ascending << ' ' << count);
                    EXPECT_EQ(PickLeadingRecords(*records, readKeys, ascending, count), expected);
                    EXPECT_EQ(PickLeadingRecords(*records, readKeys, ascending, count, &bounds), expected);
                }
            }
        }
        // The 14 ranges read whole were learnt, those with a gap (every fourth from the third on, the last of
        // them the nineteenth) and the last, part of a range, were not. One whose bounds are the widest may
        // be learnt again.
        EXPECT_GE(bounds.learnt, 14U);
        EXPECT_EQ(bounds.ranges.size(), 18U);
    }
}

/// Values of every length up to well past the short ones, and for each the same bytes with one of them
/// changed, in each place: each is told apart from all the others, and shown again, gets its first number
/// back.
TEST_F(SortTest, DistinctValuesTellApartValuesThatDifferInAnyOneByte) {
    std::vector<std::vector<std::byte>> values;
    for (std::size_t size = 0; size <= 80; ++size) {
        std::vector<std::byte> value(size);
        for (std::size_t at = 0; at < size; ++at) {
            value[at] = std::byte(0x41 + at % 7);
        }
        values.push_back(value);
        for (std::size_t at = 0; at < size; ++at) {
            std::vector<std::byte> changed = value;
            changed[at] ^= std::byte{0x20};
            values.push_back(changed);
        }
    }
    DistinctValues distinct;
    for (std::size_t number = 0; number < values.size(); ++number) {
        ASSERT_EQ(distinct.Add(values[number]), number)
            << "value " << number << " of " << values[number].size();
    }
    for (std::size_t number = values.size(); number-- > 0;) {
        ASSERT_EQ(distinct.Find(values[number]), number);
        ASSERT_EQ(distinct.Add(values[number]), number);
        ASSERT_TRUE(std::ranges::equal(distinct[static_cast<std::uint32_t>(number)], values[number]));
    }
    EXPECT_EQ(distinct.get_Count(), values.size());
}

/// The same through AddPadded, with other bytes past each value: a few short ones that fit its slots, shown
/// again and again in turn and in runs, and then so many values of all sizes that it gives the slots up.
TEST_F(SortTest, DistinctValuesAddPaddedNumbersAsAddDoes) {
    std::vector<std::vector<std::byte>> few;
    for (std::size_t size = 0; size <= DistinctValues::kReadablePast; ++size) {
        std::vector<std::byte> value(size, std::byte{0x61});
        few.push_back(value);
        if (size != 0) {
            // Differ only in the last byte, past the first words for the longer ones.
            value.back() = std::byte{0x62};
            few.push_back(value);
        }
    }
    std::vector<std::vector<std::byte>> many = few;
    for (std::size_t number = 0; number < 600; ++number) {
        std::vector<std::byte> value(number % 40 + 1);
        for (std::size_t at = 0; at < value.size(); ++at) {
            value[at] = std::byte(number >> (8 * (at % 2)));
        }
        value.back() ^= std::byte{0x80};
        many.push_back(value);
    }
    for (const auto* values : {&few, &many}) {
        SCOPED_TRACE(values->size());
        const auto padded = [](const std::vector<std::byte>& inValue, std::byte inPast) {
            std::vector<std::byte> bytes = inValue;
            bytes.resize(inValue.size() + DistinctValues::kReadablePast, inPast);
            return bytes;
        };
        DistinctValues distinct;
        const auto addPadded = [&](std::size_t inNumber, std::byte inPast) {
            const std::vector<std::byte> bytes = padded((*values)[inNumber], inPast);
            return distinct.AddPadded(std::span(bytes).first((*values)[inNumber].size()));
        };
        for (std::size_t number = 0; number < values->size(); ++number) {
            ASSERT_EQ(addPadded(number, std::byte{0x61}), number) << "value " << number;
        }
        for (int round = 0; round < 3; ++round) {
            for (std::size_t number = values->size(); number-- > 0;) {
                ASSERT_EQ(addPadded(number, std::byte(0x62 + round)), number) << "value " << number;
                ASSERT_EQ(addPadded(number, std::byte{0xFF}), number) << "value " << number;
                ASSERT_EQ(distinct.Find((*values)[number]), number);
            }
        }
        EXPECT_EQ(distinct.get_Count(), values->size());
    }
}

/// A key, and where the item stood, so that a sort that loses or repeats items among equal keys shows.
struct Numbered {
    std::uint32_t key;
    std::uint32_t place;
    auto operator<=>(const Numbered&) const = default;
};

std::vector<Numbered> MakeNumbered(std::size_t inCount,
                                   const std::function<std::uint32_t(std::uint32_t)>& inKey) {
    std::vector<Numbered> items(inCount);
    for (std::uint32_t place = 0; place < inCount; ++place) {
        items[place] = {inKey(place), place};
    }
    return items;
}

constexpr auto kByKey = [](const Numbered& inLeft, const Numbered& inRight) {
    return inLeft.key < inRight.key;
};

/// The sorted keys, and every item once.
void ExpectSortedByKey(std::vector<Numbered> inSorted, std::vector<Numbered> inOriginal) {
    EXPECT_TRUE(std::ranges::is_sorted(inSorted, kByKey));
    std::ranges::sort(inSorted);
    std::ranges::sort(inOriginal);
    EXPECT_EQ(inSorted, inOriginal);
}

TEST_F(SortTest, ParallelSortSortsEveryShapeOfInput) {
    const StValue threshold(gQSort_ItemsToUseThreads, 0);
    std::mt19937 random(1);
    const std::function<std::uint32_t(std::uint32_t)> shapes[] = {
        [&](std::uint32_t) { return static_cast<std::uint32_t>(random()); },
        // Few distinct keys make splitters of one key, and runs of equal items across the chunks.
        [&](std::uint32_t) { return static_cast<std::uint32_t>(random() % 3); },
        [](std::uint32_t) { return 7U; },
        [](std::uint32_t inPlace) { return inPlace; },
        [](std::uint32_t inPlace) { return ~inPlace; },
        // One key for half of the items, and others on both sides of it.
        [&](std::uint32_t inPlace) {
            return inPlace % 2 == 0 ? 1U << 31 : static_cast<std::uint32_t>(random());
        },
    };
    for (const std::uint32_t levels : {1, 5}) {
        const StValue setLevels(gQSort_MaxRecursionLevels, levels);
        for (const auto& shape : shapes) {
            for (const std::size_t count : {0, 1, 2, 7, 20001}) {
                const std::vector<Numbered> original = MakeNumbered(count, shape);
                std::vector<Numbered> items = original;
                qsort_auto(items.data(), items.data() + count, kByKey);
                ExpectSortedByKey(items, original);
            }
        }
    }
}

TEST_F(SortTest, ParallelSortSortsOnTheCallingThreadWhereTasksCannotHelp) {
    const StValue threshold(gQSort_ItemsToUseThreads, 0);
    std::mt19937 random(1);
    const std::vector<Numbered> original = MakeNumbered(20001, [&](std::uint32_t) { return random() % 100; });
    const auto sortOnThisThread = [&] {
        std::vector<Numbered> items = original;
        const std::thread::id caller = std::this_thread::get_id();
        qsort_auto(items.data(), items.data() + items.size(),
                   [&](const Numbered& inLeft, const Numbered& inRight) {
                       EXPECT_EQ(std::this_thread::get_id(), caller);
                       return kByKey(inLeft, inRight);
                   });
        ExpectSortedByKey(items, original);
    };
    {
        const StValue noManager(gTaskManager, nullptr);
        sortOnThisThread();
    }
    // A worker that waited for tasks of its own could leave none to run them. Two parts that wait for each
    // other are taken by two threads, the calling one and a worker.
    std::latch bothTaken(2);
    std::atomic<int> sortsOnWorkers = 0;
    ShareOutSortParts(2, [&](std::size_t) {
        bothTaken.arrive_and_wait();
        if (gIsThisZKernelThread) {
            sortOnThisThread();
            ++sortsOnWorkers;
        }
    });
    EXPECT_EQ(sortsOnWorkers, 1);
}

TEST_F(SortTest, ParallelSortPassesOnTheFailureOfATask) {
    const StValue threshold(gQSort_ItemsToUseThreads, 0);
    const StValue levels(gQSort_MaxRecursionLevels, 3);
    std::mt19937 random(1);
    const std::vector<Numbered> original = MakeNumbered(20001, [&](std::uint32_t) { return random(); });
    // The first calls draw the splitters on the calling thread, the next deal the items out, the last sort
    // the buckets.
    for (const std::uint64_t failingCall : {1, 1000, 100000, 300000}) {
        std::vector<Numbered> items = original;
        std::atomic<std::uint64_t> calls = 0;
        const auto failing = [&](const Numbered& inLeft, const Numbered& inRight) {
            if (++calls == failingCall) {
                throw xIndexError(ERR_INDEX_NOT_SORTED);
            }
            return kByKey(inLeft, inRight);
        };
        EXPECT_ERROR(ERR_INDEX_NOT_SORTED, qsort_auto(items.data(), items.data() + items.size(), failing));
    }
}

/// Parts filled on the tasks are taken on the calling thread in their order, each from the slot that it has
/// to itself from its fill to its take, however few the slots, and so on one thread; the failure of a fill or
/// a take is passed on and stops the others.
TEST_F(SortTest, PartsSharedOutInOrderAreTakenInTheirOrderFromSlotsOfTheirOwn) {
    constexpr std::size_t kParts = 5000;
    const auto mark = [](std::size_t inPart) { return inPart * 7 + 1; };
    for (const std::uint32_t levels : {2U, 0U}) {
        const StValue sharing(gQSort_MaxRecursionLevels, levels);
        for (const std::size_t slots : {1, 3, 16}) {
            SCOPED_TRACE(std::to_string(slots) + " slots, levels " + std::to_string(levels));
            std::vector<std::size_t> held(slots);
            std::atomic<bool> isOverwritten = false;
            std::vector<std::size_t> taken;
            const std::thread::id caller = std::this_thread::get_id();
            ShareOutInOrder(
                kParts, slots,
                [&](std::size_t inPart, std::size_t inSlot) {
                    if (held[inSlot] != (inPart < slots ? 0 : mark(inPart - slots))) {
                        isOverwritten = true;
                    }
                    held[inSlot] = mark(inPart);
                },
                [&](std::size_t inPart, std::size_t inSlot) {
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    EXPECT_EQ(inSlot, inPart % slots);
                    EXPECT_EQ(held[inSlot], mark(inPart));
                    taken.push_back(inPart);
                });
            EXPECT_FALSE(isOverwritten);
            ASSERT_EQ(taken.size(), kParts);
            for (std::size_t part = 0; part < kParts; ++part) {
                ASSERT_EQ(taken[part], part);
            }
        }
        for (const bool isTakeFailing : {false, true}) {
            for (const std::size_t failingPart : {std::size_t{0}, kParts / 2, kParts - 1}) {
                using Step = std::function<void(std::size_t inPart, std::size_t inSlot)>;
                const Step failAt = [&](std::size_t inPart, std::size_t) {
                    if (inPart == failingPart) {
                        throw xIndexError(ERR_INDEX_NOT_SORTED);
                    }
                };
                const Step pass = [](std::size_t, std::size_t) {};
                EXPECT_ERROR(ERR_INDEX_NOT_SORTED, ShareOutInOrder(kParts, 4, isTakeFailing ? pass : failAt,
                                                                   isTakeFailing ? failAt : pass));
            }
        }
    }
}

/// Parts made ready a few at a time, in seeded random steps with pauses between, as a first read's pages
/// arrive: each part is filled once, never before it is ready, and taken in its order, with the tasks as on
/// one thread; a fill that fails while parts are still being made ready stops the call, whatever task sleeps.
TEST_F(SortTest, PartsMadeReadyAFewAtATimeAreEachFilledOnceAfterTheyAreReady) {
    constexpr std::size_t kParts = 3000;
    for (const std::uint32_t levels : {3U, 0U}) {
        const StValue sharing(gQSort_MaxRecursionLevels, levels);
        for (const std::uint32_t seed : {1U, 2U, 3U}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", levels " + std::to_string(levels));
            std::mt19937 random(seed);
            std::atomic<std::size_t> ready = 0;
            std::vector<std::atomic<int>> fills(kParts);
            std::atomic<bool> isEarly = false;
            std::vector<std::size_t> taken;
            ShareOutInOrder(
                kParts, kParts,
                [&](std::size_t inPart, std::size_t) {
                    if (inPart >= ready.load()) {
                        isEarly = true;
                    }
                    fills[inPart].fetch_add(1);
                },
                [&](std::size_t inPart, std::size_t) { taken.push_back(inPart); },
                [&](const std::function<void(std::size_t)>& inReady) {
                    for (std::size_t made = 0; made < kParts;) {
                        made = std::min(kParts, made + random() % 9);
                        ready.store(made);
                        inReady(made);
                        if (random() % 8 == 0) {
                            std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
                        }
                    }
                });
            EXPECT_FALSE(isEarly);
            EXPECT_EQ(
                std::ranges::count_if(fills, [](const std::atomic<int>& inFills) { return inFills != 1; }),
                0);
            ASSERT_EQ(taken.size(), kParts);
            for (std::size_t part = 0; part < kParts; ++part) {
                ASSERT_EQ(taken[part], part);
            }
        }
        for (const std::size_t failingPart : {std::size_t{5}, kParts / 2}) {
            EXPECT_ERROR(ERR_INDEX_NOT_SORTED,
                         ShareOutInOrder(
                             kParts, kParts,
                             [&](std::size_t inPart, std::size_t) {
                                 if (inPart == failingPart) {
                                     throw xIndexError(ERR_INDEX_NOT_SORTED);
                                 }
                             },
                             [](std::size_t, std::size_t) {},
                             [&](const std::function<void(std::size_t)>& inReady) {
                                 for (std::size_t made = 0; made < kParts; made += 3) {
                                     inReady(made);
                                     std::this_thread::sleep_for(std::chrono::microseconds(5));
                                 }
                             }));
        }
    }
}

/// With a slot for every part and a take for parts left unfilled, the calling thread does without a part that
/// a task holds rather than wait for it: fills held on the tasks until the taking has passed their part would
/// otherwise wait for ever. Each part is still handed over once, in its order, and only a filled part to the
/// plain take.
TEST_F(SortTest, PartsThatTheirTasksHoldAreTakenUnfilledRatherThanWaitedFor) {
    constexpr std::size_t kParts = 2000;
    for (const std::uint32_t levels : {3U, 0U}) {
        const StValue sharing(gQSort_MaxRecursionLevels, levels);
        SCOPED_TRACE("levels " + std::to_string(levels));
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<std::size_t> passed = 0;
        std::atomic<bool> isTimedOut = false;
        std::vector<std::atomic<bool>> filled(kParts);
        std::vector<std::size_t> handed;
        std::size_t unfilled = 0;
        ShareOutInOrder(
            kParts, kParts,
            [&](std::size_t inPart, std::size_t) {
                if (inPart % 37 == 5 && std::this_thread::get_id() != caller) {
                    const auto start = std::chrono::steady_clock::now();
                    const auto until = start + std::chrono::seconds(5);
                    // Until the taking begins, the task manager may hold the calling thread back while it
                    // queues the tasks, where the machine has fewer workers than tasks: a fill then goes on
                    // after a while, as a slow one would.
                    const auto untilTaking = start + std::chrono::milliseconds(20);
                    while (passed.load() <= inPart) {
                        if (passed.load() == 0 && std::chrono::steady_clock::now() > untilTaking) {
                            break;
                        }
                        if (std::chrono::steady_clock::now() > until) {
                            isTimedOut = true;
                            break;
                        }
                        std::this_thread::yield();
                    }
                }
                filled[inPart] = true;
            },
            [&](std::size_t inPart, std::size_t) {
                EXPECT_TRUE(filled[inPart]);
                handed.push_back(inPart);
                passed = inPart + 1;
            },
            {},
            [&](std::size_t inPart) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                handed.push_back(inPart);
                ++unfilled;
                passed = inPart + 1;
            });
        EXPECT_FALSE(isTimedOut);
        ASSERT_EQ(handed.size(), kParts);
        for (std::size_t part = 0; part < kParts; ++part) {
            ASSERT_EQ(handed[part], part);
        }
        if (levels == 0) {
            EXPECT_EQ(unfilled, 0U);
        }
    }
}

/// More tasks than the manager lets a host thread queue at once, whose parts fill every slot before the
/// calling thread has queued them all: the tasks that find no slot leave their workers, and every part is
/// still taken.
TEST_F(SortTest, PartsSharedOutInOrderAreAllTakenWhenTheirTasksOutnumberTheWorkers) {
    const StValue sharing(gQSort_MaxRecursionLevels, 6);
    constexpr std::size_t kSlots = 256;
    constexpr std::size_t kParts = 4 * kSlots;
    for (int round = 0; round < 20; ++round) {
        std::size_t taken = 0;
        ShareOutInOrder(
            kParts, kSlots, [](std::size_t, std::size_t) {},
            [&](std::size_t inPart, std::size_t) { ASSERT_EQ(inPart, taken++); });
        ASSERT_EQ(taken, kParts);
    }
}

/// Enough items that their passes are shared out among tasks.
constexpr std::size_t kSharedOutCount = kItemsToShareOut + 3;

/// What inWork gives with the tasks' help, and then on the calling thread alone.
template <class Result>
std::pair<Result, Result> RunSharedOutAndAlone(const std::function<Result()>& inWork) {
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    EXPECT_GT(CountRangesToShareOut(kSharedOutCount), 1U);
    Result shared = inWork();
    const StValue noManager(gTaskManager, nullptr);
    EXPECT_EQ(CountRangesToShareOut(kSharedOutCount), 1U);
    return {std::move(shared), inWork()};
}

TEST_F(SortTest, RadixSortSharedOutComesOutAsOnOneThread) {
    // Two levels of sorting tasks, so that the sort is shared out however few cores the machine has.
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    std::mt19937_64 random(1);
    const std::function<std::uint64_t(std::uint32_t)> shapes[] = {
        [&](std::uint32_t) { return random(); },
        // Few keys: long runs of equal keys cross the ranges that deal out the items.
        [&](std::uint32_t) { return random() % 50; },
        // Keys that one digit tells apart, so that the buckets need no more sorting.
        [&](std::uint32_t) { return random() % 2000; },
        [](std::uint32_t inPlace) { return std::uint64_t{inPlace / 3}; },
        // Amounts in cents, whose binary exponents leave about half the items in one bucket of the first
        // digit.
        [&](std::uint32_t) { return OrdinalOfReal(static_cast<double>(random() % 100'000) / 100.0); },
    };
    // The default bound, and a sort told to share out from far fewer items.
    constexpr std::size_t kFewerSharedFrom = std::size_t{1} << 16;
    const std::pair<std::size_t, std::size_t> sizes[] = {{kSharedOutCount, kItemsToShareOut},
                                                         {kFewerSharedFrom + 5, kFewerSharedFrom}};
    const auto expectAsOnOneThread = [&]<class Item>(const std::vector<Item>& inOriginal,
                                                     std::size_t inSharedFrom) {
        const auto [shared, alone] = RunSharedOutAndAlone<std::vector<Item>>([&] {
            std::vector<Item> items = inOriginal;
            RadixSort(std::span(items), inSharedFrom);
            return items;
        });
        // Each item is its first place, so items of one key keep their order where the places rise.
        EXPECT_TRUE(std::ranges::is_sorted(alone, {}, [](const Item& inItem) {
            return std::pair(static_cast<std::uint64_t>(inItem.key), inItem.item);
        }));
        EXPECT_TRUE(std::ranges::equal(shared, alone, [](const Item& inLeft, const Item& inRight) {
            return inLeft.key == inRight.key && inLeft.item == inRight.item;
        }));
    };
    for (const auto& [count, sharedFrom] : sizes) {
        for (const auto& shape : shapes) {
            std::vector<KeyedItem> original(count);
            for (std::uint32_t place = 0; place < original.size(); ++place) {
                original[place] = {shape(place), place};
            }
            EXPECT_GT(CountRangesToShareOut(count, sharedFrom), 1U);
            expectAsOnOneThread(original, sharedFrom);
            // The same keys' lower halves in narrow items.
            std::vector<NarrowKeyedItem> narrow(count);
            for (std::uint32_t place = 0; place < narrow.size(); ++place) {
                narrow[place] = {static_cast<std::uint32_t>(original[place].key), place};
            }
            expectAsOnOneThread(narrow, sharedFrom);
        }
    }
}

/// A sort dealt from counted keys leaves the list as RadixSort leaves the same items, in parts of every size:
/// keys spread over their leading bits, amounts in cents, keys that all agree in their leading bits so that
/// one part holds them, and a third of them in one count of leading bits; in runs as a column's records come,
/// and long enough for the deal to gather blocks past the caches and the parts to go to tasks.
TEST_F(SortTest, ADealtRadixSortLeavesTheItemsAsRadixSortDoesWithTheTasksAndAlone) {
    std::mt19937_64 random(3);
    const std::function<std::uint64_t()> shapes[] = {
        [&] { return random(); },
        [&] { return OrdinalOfReal(static_cast<double>(random() % 100'000) / 100.0); },
        [&] { return std::uint64_t{0xabcd} << 48 | random() % 5000; },
        [&] { return random() % 3 == 0 ? std::uint64_t{7} << 48 | random() % 64 : random(); },
    };
    constexpr std::size_t kRun = 1000;
    for (const std::size_t count : {std::size_t{1}, std::size_t{40}, std::size_t{50'000}, kSharedOutCount}) {
        for (const auto& shape : shapes) {
            std::vector<KeyedItem> original(count);
            for (std::uint32_t place = 0; place < count; ++place) {
                original[place] = {shape(), place};
            }
            std::vector<KeyedItem> expected = original;
            RadixSort(std::span(expected));
            const auto [shared, alone] = RunSharedOutAndAlone<LargeVector<KeyedItem>>([&] {
                DealtRadixSort sort;
                std::vector<std::uint64_t> keys;
                for (std::size_t first = 0; first < count; first += kRun) {
                    keys.clear();
                    for (std::size_t at = first; at < std::min(count, first + kRun); ++at) {
                        keys.push_back(KeyOf(original[at]));
                    }
                    sort.Count(keys);
                }
                LargeVector<KeyedItem> items;
                sort.Start(items);
                for (std::size_t first = 0; first < count; first += kRun) {
                    sort.Deal(std::span(original).subspan(first, std::min(kRun, count - first)));
                }
                sort.Finish();
                return items;
            });
            const auto isSame = [](const KeyedItem& inLeft, const KeyedItem& inRight) {
                return inLeft.key == inRight.key && inLeft.item == inRight.item;
            };
            EXPECT_TRUE(std::ranges::equal(shared, expected, isSame)) << count;
            EXPECT_TRUE(std::ranges::equal(alone, expected, isSame)) << count;
        }
    }
}

/// A long set of bits is listed by ranges of its words: full words, empty ones and scattered bits, with the
/// last word cut short, come out as the set's own listing gives them.
TEST_F(SortTest, ASetOfBitsListedByRangesIsItsOwnListing) {
    std::mt19937_64 random(12);
    const std::uint32_t most = 2 * kSharedOutCount + 37;
    const std::function<bool(RecID)> shapes[] = {
        [](RecID) { return true; },
        [&](RecID) { return random() % 3 != 0; },
        // Runs of whole words set and cleared.
        [](RecID inRecID) { return (inRecID - 1) / 640 % 3 != 1; },
    };
    for (const auto& shape : shapes) {
        BitSet bits(most);
        for (RecID recID = 1; recID <= most; ++recID) {
            if (shape(recID)) {
                bits.Append(recID);
            }
        }
        std::vector<RecID> own(bits.get_Count());
        own.resize(bits.ReadItems(0, own));
        const auto [shared, alone] =
            RunSharedOutAndAlone<LargeVector<RecID>>([&] { return ListItemsShared(bits); });
        EXPECT_TRUE(std::ranges::equal(shared, own));
        EXPECT_TRUE(std::ranges::equal(alone, own));
    }
}

/// A long list's items are added to a set by parts in words of their own: items in any order, repeated, 0 and
/// one beyond the set's size (which grows it) give the set that adding them one by one gives.
TEST_F(SortTest, ItemsAddedToASetByPartsGiveWhatAddingThemInTurnGives) {
    std::mt19937_64 random(44);
    const std::uint32_t size = kSharedOutCount + 100;
    std::vector<RecID> shuffled(kSharedOutCount);
    std::iota(shuffled.begin(), shuffled.end(), RecID{1});
    std::ranges::shuffle(shuffled, random);
    std::vector<RecID> scattered(kSharedOutCount);
    for (RecID& recID : scattered) {
        recID = static_cast<RecID>(random() % (size + 1));
    }
    std::vector<RecID> beyond = shuffled;
    beyond[beyond.size() / 3] = size + 70;
    for (const auto& list : {shuffled, scattered, beyond}) {
        BitSet own(size);
        own.AppendItems(list);
        const auto [shared,
                    alone] = RunSharedOutAndAlone<std::pair<std::vector<BitSet::Word>, std::uint32_t>>([&] {
            BitSet bits(size);
            AppendItemsShared(bits, list);
            return std::pair(std::vector(bits.get_Words().begin(), bits.get_Words().end()), bits.get_Count());
        });
        for (const auto& [words, count] : {shared, alone}) {
            EXPECT_TRUE(std::ranges::equal(words, own.get_Words()));
            EXPECT_EQ(count, own.get_Count());
        }
    }
}

TEST_F(SortTest, AMapSetOfManyRecordsSortsAndNumbersItsRunsAsOnOneThread) {
    std::mt19937_64 random(35);
    // RecIDs with gaps, and keys of two sort items: few values, so that runs of ties cross the ranges and
    // the second item splits them, or many.
    LargeVector<RecID> recIDs;
    for (RecID recID = 1; recIDs.size() < kSharedOutCount; ++recID) {
        if (random() % 7 != 0) {
            recIDs.push_back(recID);
        }
    }
    for (const std::uint64_t spread : {3, 0}) {
        std::vector<std::uint64_t> first(recIDs.back() + 1);
        std::vector<std::uint64_t> second(recIDs.back() + 1);
        for (RecID recID = 0; recID < first.size(); ++recID) {
            first[recID] = spread == 0 ? random() : random() % spread;
            second[recID] = random() % 5;
        }
        const auto loaderOf = [](const std::vector<std::uint64_t>& inKeys) {
            return [&inKeys](std::span<const RecID> inRecords) {
                auto keys = MakeLargeVector<std::uint64_t>(inRecords.size());
                std::ranges::transform(inRecords, keys.begin(),
                                       [&](RecID inRecID) { return inKeys[inRecID]; });
                return keys;
            };
        };
        using Result = std::pair<std::vector<RecID>, std::vector<RecID>>;
        const auto [shared, alone] = RunSharedOutAndAlone<Result>([&] {
            MapSet pairs(recIDs);
            pairs.SortGroupsByValues(loaderOf(first), spread != 3, kNoRecordLimit);
            const smart_ptr<BitSet> starts = pairs.GetGroupStarts();
            pairs.SortGroupsByValues(loaderOf(second), true, kNoRecordLimit);
            Result result;
            for (const RecID start : *starts) {
                result.first.push_back(start);
            }
            const smart_ptr<ArraySet> sortedSet = pairs.GetSortedSet();
            const std::span<const RecID> sorted = sortedSet->get_Items();
            result.second.assign(sorted.begin(), sorted.end());
            return result;
        });
        EXPECT_EQ(shared.first, alone.first);
        EXPECT_EQ(shared.second, alone.second);
        EXPECT_EQ(alone.second.size(), recIDs.size());
    }
}

}  // namespace
}  // namespace ork::test
