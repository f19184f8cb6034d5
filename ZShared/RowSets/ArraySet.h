#pragma once

#include <cassert>
#include <utility>
#include <vector>

#include "ZShared/Containers/LargeVector.h"
#include "ZShared/RowSets/I_RowSet.h"

namespace ork {

/// A list of RecIDs in the order given, with positions from 1. Repeats and zeros are kept, so it also
/// holds the rows of a join, where 0 stands for a missing side. It notices by itself when it is ascending.
class ArraySet final : public I_RowSet {
public:
    /// A list of all the rows of a query is one of its largest arrays.
    using Items = LargeVector<RecID>;

    explicit ArraySet(std::uint32_t inCapacity = 0) { mItems.reserve(inCapacity); }
    explicit ArraySet(Items inItems);
    /// For a list that its maker knows to ascend, as the listing of a set of bits does, which need not be
    /// looked through again.
    struct Ascending {};
    ArraySet(Items inItems, Ascending) : mItems(std::move(inItems)), mIsSorted(true) {}
    /// Copies the list.
    explicit ArraySet(std::span<const RecID> inItems) : ArraySet(Items(inItems.begin(), inItems.end())) {}
    explicit ArraySet(const I_RowSet& inItems);

    ERowSetKind get_Kind() const override { return ERowSetKind::kArraySet; }
    std::uint32_t get_Count() const override { return static_cast<std::uint32_t>(mItems.size()); }
    bool get_IsSorted() const override { return mIsSorted; }

    bool Include(RecID inRecID) const override { return FindIndex(inRecID) != 0; }
    std::uint32_t FindIndex(RecID inRecID) const override;
    RecID get_GreatestItem() const override;

    RecID get_ItemAt(std::uint32_t inPosition) const override {
        return inPosition - 1 < mItems.size() ? mItems[inPosition - 1] : 0;
    }
    void put_ItemAt(RecID inRecID, std::uint32_t inPosition) {
        assert(inPosition - 1 < mItems.size());
        mItems[inPosition - 1] = inRecID;
        mIsSorted = false;
    }

    /// Cuts the list, or lengthens it with zeros.
    void SetItemsCount(std::uint32_t inCount);

    void Append(RecID inRecID) override {
        mIsSorted = mIsSorted && (mItems.empty() || mItems.back() <= inRecID);
        mItems.push_back(inRecID);
    }
    void AppendItems(std::span<const RecID> inRecIDs) override;

    void Remove(RecID inRecID) override { RemoveAt(FindIndex(inRecID)); }

    /// Removes up to inCount items from a position on.
    void RemoveAt(std::uint32_t inPosition, std::uint32_t inCount = 1);
    void Clear() override;
    void Sort() override;

    /// Sorts, and leaves one of each item.
    void SortUnique();

    void UnionInPlace(const I_RowSet& inOther) override;
    void IntersectionInPlace(const I_RowSet& inOther) override { KeepWhereIncluded(inOther, true); }
    void DifferenceInPlace(const I_RowSet& inOther) override { KeepWhereIncluded(inOther, false); }

    smart_ptr<I_RowSet> Clone(bool inWithItems = true) const override;

    /// Up to inCount items from a position on.
    smart_ptr<ArraySet> Subset(std::uint32_t inPosition, std::uint32_t inCount) const;

    std::span<const RecID> get_Items() const { return mItems; }

    /// Takes inItems as the list, as the constructor does.
    void put_Items(Items inItems);
    /// Copies inItems into the list, in the memory that it has where that is enough.
    void put_Items(std::span<const RecID> inItems);
    /// Hands the list, and its memory, to the caller, and leaves the set empty.
    Items TakeItems() {
        mIsSorted = true;
        return std::exchange(mItems, {});
    }

    /// The list itself, to fill or rearrange in bulk. The set no longer counts as sorted.
    Items& EditItems() {
        mIsSorted = false;
        return mItems;
    }

    auto begin() const { return mItems.begin(); }
    auto end() const { return mItems.end(); }

private:
    std::span<const RecID> Window(std::uint32_t inPosition, std::uint32_t inCount) const;
    void KeepWhereIncluded(const I_RowSet& inOther, bool inIncluded);

    Items mItems;
    bool mIsSorted = true;
};

}  // namespace ork
