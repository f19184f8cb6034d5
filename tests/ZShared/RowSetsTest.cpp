/*
 * Compares row sets, held as bits or as arrays of record numbers, with plain vectors and std::set
 * that hold the same items. Random sets are listed through their iterator, and that list is the
 * measure for set algebra, batches, backward walks and access by position. Record numbers in the
 * random sets start at 1, which leaves 0 free to mean that no item is left. The generators have
 * fixed seeds, so a failing round comes back on the next run.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {
namespace {

using Items = std::vector<RecID>;

Items ItemsOf(const I_RowSet& inSet) {
    Items items;
    for (const RecID recID : inSet) {
        items.push_back(recID);
    }
    return items;
}

Items Sorted(Items inItems) {
    std::ranges::sort(inItems);
    return inItems;
}

/// A bit set, an ascending array or a shuffled one, of a size that is seldom a whole number of words.
smart_ptr<I_RowSet> RandomSet(std::mt19937& ioRandom) {
    // The size may be 0, and then the loop must not run, since the remainder by get_MaxValue()
    // would divide by zero. Repeated numbers fall on the same bit, so the set has no duplicates in
    // any of its three forms.
    auto bits = MakeRef<BitSet>(ioRandom() % 3000);
    for (auto count = ioRandom() % 2000; count > 0 && bits->get_MaxValue() > 0; --count) {
        bits->Append(1 + ioRandom() % bits->get_MaxValue());
    }
    const auto form = ioRandom() % 3;
    if (form == 0) {
        return bits;
    }
    auto array = toArraySet(bits);
    if (form == 1) {
        std::ranges::shuffle(array->EditItems(), ioRandom);
    }
    return array;
}

TEST(RowSets, AlgebraAgreesWithAModelAcrossKindsAndSizes) {
    std::mt19937 random(1);
    for (int round = 0; round < 100; ++round) {
        const auto left = RandomSet(random);
        const auto right = RandomSet(random);
        const Items rightItems = ItemsOf(*right);
        std::set<RecID> either(rightItems.begin(), rightItems.end());
        Items both;
        Items leftOnly;
        // The insertion fails for an item already in the right set, which puts it in both;
        // otherwise it goes to leftOnly. Afterwards either holds the union. The two lists keep the
        // order of left, and Intersection and Difference are compared unsorted, so they must keep
        // it too.
        for (const RecID recID : *left) {
            (either.insert(recID).second ? leftOnly : both).push_back(recID);
        }
        EXPECT_EQ(Sorted(ItemsOf(*Union(*left, *right))), Items(either.begin(), either.end()));
        EXPECT_EQ(ItemsOf(*Intersection(*left, *right)), both);
        EXPECT_EQ(ItemsOf(*Difference(*left, *right)), leftOnly);
        EXPECT_EQ(Difference(*left, *right)->get_Count(), leftOnly.size());
    }
}

// A bit set is listed a part at a time: parts end inside full words and in gaps, and the last one is short.
TEST(RowSets, AListOfALargeBitSetHoldsItsItems) {
    std::mt19937 random(3);
    const auto bits = MakeRef<BitSet>(100'003);
    for (RecID recID = 1; recID <= bits->get_MaxValue(); ++recID) {
        if (recID % 20'000 < 5'000 || random() % 3 == 0) {
            bits->Append(recID);
        }
    }
    const Items items = ItemsOf(*bits);
    ASSERT_GT(items.size(), 40'000U);
    EXPECT_EQ(ItemsOf(*toArraySet(bits)), items);
}

TEST(RowSets, EveryWayOfWalkingSeesTheSameItems) {
    std::mt19937 random(2);
    for (int round = 0; round < 30; ++round) {
        const auto set = RandomSet(random);
        const Items items = ItemsOf(*set);

        Items batched;
        ForEachBatch(*set,
                     [&](auto inBatch) { batched.insert(batched.end(), inBatch.begin(), inBatch.end()); });
        EXPECT_EQ(batched, items);

        // Positions count from 1, so the last item is at get_Count(). An empty set gives 0 from
        // LastItem() at once, and position ending at 0 shows that the backward walk skipped
        // nothing.
        auto position = set->get_Count();
        auto iterator = set->MakeNewIterator();
        for (RecID recID = iterator.LastItem(); recID != 0; recID = iterator.PrevItem(), --position) {
            ASSERT_EQ(recID, items[position - 1]);
            ASSERT_EQ(set->get_ItemAt(position), recID);
            ASSERT_EQ(set->FindIndex(recID), position);
        }
        EXPECT_EQ(position, 0U);
    }
}

TEST(BitSet, KeepsNothingAboveItsSize) {
    BitSet bits(130);
    bits.SetItemsInRange(3, 128);
    // With words of 64 bits, 130 items fill two words and 2 bits of a third. Inverting must leave
    // the other 62 clear, or the list would run past 130.
    bits.Invert();
    EXPECT_EQ(ItemsOf(bits), (Items{1, 2, 129, 130}));
    EXPECT_EQ(bits.NextBit_0(128), 0U);

    bits.put_MaxValue(129);
    bits.put_MaxValue(200);
    EXPECT_EQ(ItemsOf(bits), (Items{1, 2, 129}));
    EXPECT_EQ(bits.NextBit_0(128), 130U);
}

TEST(BitSet, ReadsItsItemsInPiecesOfAnySize) {
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round) {
        // Whole words of items beside sparse ones, and pieces that end inside a word and on its edges.
        BitSet bits(1 + random() % 5000);
        for (auto count = random() % 1500; count > 0; --count) {
            bits.Append(1 + random() % bits.get_MaxValue());
        }
        const RecID start = 1 + random() % bits.get_MaxValue();
        bits.SetItemsInRange(start, std::min<RecID>(start + random() % 700, bits.get_MaxValue()));
        const Items items = ItemsOf(bits);
        for (const std::size_t size : {1, 5, 63, 64, 65, 130, 4096}) {
            Items read;
            std::vector<RecID> piece(size);
            // ReadItems gives the items above after, so the last one read is where the next piece
            // starts, and a count of 0 ends the loop.
            for (RecID after = 0;;) {
                const std::size_t count = bits.ReadItems(after, piece);
                ASSERT_LE(count, size);
                if (count == 0) {
                    break;
                }
                read.insert(read.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(count));
                after = read.back();
            }
            EXPECT_EQ(read, items) << "pieces of " << size;
        }
    }
}

TEST(BitSet, KeepsItsItemsWhenItsWordsMoveToHugePagesAndBack) {
    BitSet bits;
    std::set<RecID> model;
    for (const std::uint32_t size : {1'000U, 9'000'000U, 17'000'000U, 40'000U, 12'000'000U}) {
        bits.put_MaxValue(size);
        // The model drops what a shrink cuts off: going from 17,000,000 to 40,000 leaves 333, 500
        // and 1,000 before the three new items are added. Growing to 12,000,000 must not show
        // 4,500,000 again.
        std::erase_if(model, [&](RecID inRecID) { return inRecID > size; });
        for (const RecID recID : {size / 3, size / 2, size}) {
            bits.Append(recID);
            model.insert(recID);
        }
        EXPECT_EQ(ItemsOf(bits), Items(model.begin(), model.end())) << size;
        EXPECT_EQ(ItemsOf(*bits.Clone()), ItemsOf(bits)) << size;
    }
}

TEST(ArraySet, KeepsOrderRepeatsAndZeros) {
    const ArraySet rows(Items{7, 0, 7, 2});
    EXPECT_EQ(ItemsOf(rows), (Items{7, 0, 7, 2}));
    EXPECT_EQ(ItemsOf(*rows.Subset(3, 9)), (Items{7, 2}));
    EXPECT_EQ(ItemsOf(BitSet(rows)), (Items{2, 7}));
}

}  // namespace
}  // namespace ork
