#include "ORK/prot/Structure/Indexes/sort/ORK_LeadingRecords.h"

#include <algorithm>
#include <queue>

#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

std::span<KeyedItem> KeepLeast(std::span<KeyedItem> ioItems, std::size_t inCount) {
    std::priority_queue<std::uint64_t> least;
    for (const KeyedItem& item : ioItems) {
        if (least.size() < inCount) {
            least.push(KeyOf(item));
        } else if (item.key < least.top()) {
            least.pop();
            least.push(KeyOf(item));
        }
    }
    const auto dropped =
        std::ranges::remove_if(ioItems, [&](const KeyedItem& inItem) { return inItem.key > least.top(); });
    return {ioItems.begin(), dropped.begin()};
}

std::vector<RecID> PickLeadingRecords(const I_RowSet& inRecords, const RoughKeyReader& inReadKeys,
                                      bool inAscending, std::size_t inCount) {
    const std::uint64_t inversion = inAscending ? 0 : UINT64_MAX;
    std::vector<KeyedItem> picked;
    std::size_t keptCount = inCount;
    std::uint64_t bound = UINT64_MAX;
    std::array<std::uint64_t, kRecordBatchSize> keys;
    std::array<KeyedItem, kRecordBatchSize> passing;
    ForEachBatch(inRecords, [&](std::span<const RecID> inBatch) {
        inReadKeys(inBatch, keys);
        // Each key is written past the end and kept only where it passes, with no branch: once the bound is
        // tight few pass, and which ones cannot be foreseen.
        std::size_t passed = 0;
        for (std::size_t at = 0; at < inBatch.size(); ++at) {
            const std::uint64_t key = keys[at] ^ inversion;
            passing[passed] = {key, inBatch[at]};
            passed += key <= bound ? 1 : 0;
        }
        picked.insert(picked.end(), passing.begin(), passing.begin() + static_cast<std::ptrdiff_t>(passed));
        // Weeding only when the list has doubled keeps the work linear, also when most keys tie.
        if (picked.size() >= 2 * keptCount) {
            keptCount = KeepLeast(picked, inCount).size();
            picked.resize(keptCount);
            bound = std::ranges::max(picked, {}, KeyOf).key;
        }
    });
    std::vector<RecID> recIDs;
    std::ranges::transform(KeepLeast(picked, inCount), std::back_inserter(recIDs), &KeyedItem::item);
    return recIDs;
}

}  // namespace ork
