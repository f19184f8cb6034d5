/*
 * Holds record numbers as a plain list, with positions counted from 1, beside the mark mIsSorted.
 * A true mark promises ascending order, repeats allowed, and search, greatest item and union take
 * a different way on the strength of it. A method that changes mItems must therefore see that a
 * true mark still holds: replacing the list tests it anew, appending tests just the new part, and
 * removing items leaves the rest in order.
 */
#include "ZShared/RowSets/ArraySet.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "ZShared/Containers/LargeVector.h"
#include "ZShared/RowSets/BitSet.h"

namespace ork {

// The test reads mItems because inItems is moved from by then, so the class must declare mItems
// before mIsSorted.
ArraySet::ArraySet(Items inItems) : mItems(std::move(inItems)), mIsSorted(std::ranges::is_sorted(mItems)) {}

void ArraySet::put_Items(Items inItems) {
    mItems = std::move(inItems);
    mIsSorted = std::ranges::is_sorted(mItems);
}

void ArraySet::put_Items(std::span<const RecID> inItems) {
    mItems.assign(inItems.begin(), inItems.end());
    mIsSorted = std::ranges::is_sorted(mItems);
}

ArraySet::ArraySet(const I_RowSet& inItems) : mIsSorted(inItems.get_IsSorted()) {
    if (const BitSet* bits = inItems.AsBitSet()) {
        // Every item is written by the listing, so the list is not cleared first.
        mItems = MakeUnsetLargeVector<RecID>(bits->get_Count());
        mItems.resize(bits->ReadItems(0, mItems));
    } else {
        mItems = inItems.AsArraySet()->mItems;
    }
}

std::uint32_t ArraySet::FindIndex(RecID inRecID) const {
    const auto found =
        mIsSorted ? std::ranges::lower_bound(mItems, inRecID) : std::ranges::find(mItems, inRecID);
    return found != end() && *found == inRecID ? static_cast<std::uint32_t>(found - begin()) + 1 : 0;
}

RecID ArraySet::get_GreatestItem() const {
    if (mItems.empty()) {
        return 0;
    }
    return mIsSorted ? mItems.back() : std::ranges::max(mItems);
}

void ArraySet::SetItemsCount(std::uint32_t inCount) {
    mIsSorted = mIsSorted && inCount <= mItems.size();
    mItems.resize(inCount);
}

void ArraySet::AppendItems(std::span<const RecID> inRecIDs) {
    // The check starts at the last old item to cover the seam: adding 3 to 1, 4 tests 4, 3 and
    // clears the mark.
    const std::size_t joint = mItems.empty() ? 0 : mItems.size() - 1;
    mItems.insert(mItems.end(), inRecIDs.begin(), inRecIDs.end());
    mIsSorted = mIsSorted && std::ranges::is_sorted(get_Items().subspan(joint));
}

std::span<const RecID> ArraySet::Window(std::uint32_t inPosition, std::uint32_t inCount) const {
    // Both ends are cut to the list: of 5 items, position 4 with count 10 gives the last 2.
    // Position 0 wraps to a huge number and gives an empty window.
    const std::size_t first = std::min<std::size_t>(inPosition - 1, mItems.size());
    return get_Items().subspan(first, std::min<std::size_t>(inCount, mItems.size() - first));
}

void ArraySet::RemoveAt(std::uint32_t inPosition, std::uint32_t inCount) {
    const auto window = Window(inPosition, inCount);
    const auto first = mItems.begin() + (window.data() - mItems.data());
    mItems.erase(first, first + std::ssize(window));
}

smart_ptr<ArraySet> ArraySet::Subset(std::uint32_t inPosition, std::uint32_t inCount) const {
    const auto window = Window(inPosition, inCount);
    return MakeRef<ArraySet>(window);
}

void ArraySet::Clear() {
    mItems.clear();
    mIsSorted = true;
}

void ArraySet::Sort() {
    // The records of a set made from a scan come in order already: a look costs far less than a sort.
    if (!mIsSorted && !std::ranges::is_sorted(mItems)) {
        std::ranges::sort(mItems);
        mIsSorted = true;
    }
}

void ArraySet::SortUnique() {
    Sort();
    mItems.erase(std::unique(mItems.begin(), mItems.end()), mItems.end());
}

// Repeats in this set stay, those in inOther are dropped: sorted 1, 3, 3 with 2, 3, 3 gives 1, 2,
// 3, 3. Without the mark, new items go to the end in inOther's order: 5, 2 with 7, 2, 7 gives 5,
// 2, 7.
void ArraySet::UnionInPlace(const I_RowSet& inOther) {
    ArraySet added(inOther);
    if (mIsSorted) {
        added.SortUnique();
        Items merged;
        merged.reserve(mItems.size() + added.mItems.size());
        std::ranges::set_union(mItems, added.mItems, std::back_inserter(merged));
        mItems = std::move(merged);
        return;
    }
    std::unordered_set<RecID> present(begin(), end());
    for (const RecID recID : added) {
        if (present.insert(recID).second) {
            mItems.push_back(recID);
        }
    }
}

void ArraySet::KeepWhereIncluded(const I_RowSet& inOther, bool inIncluded) {
    if (!inOther.get_IsSorted() || &inOther == this) {
        ArraySet searchable(inOther);
        searchable.Sort();
        KeepWhereIncluded(searchable, inIncluded);
        return;
    }
    // True keeps what both sets hold, false what inOther lacks. inOther must not be this set here,
    // as erase_if shifts the very items that Include would be searching.
    std::erase_if(mItems, [&](RecID inRecID) { return inOther.Include(inRecID) != inIncluded; });
}

smart_ptr<I_RowSet> ArraySet::Clone(bool inWithItems) const {
    return inWithItems ? MakeRef<ArraySet>(*this) : MakeRef<ArraySet>();
}

}  // namespace ork
