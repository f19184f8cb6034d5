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

namespace {

/// Whether a batch holds exactly the records of one range, as a set of records in their order gives them.
bool IsWholeRange(std::span<const RecID> inBatch) {
    return inBatch.size() == kRecordBatchSize && (inBatch.front() - 1) % kRecordBatchSize == 0 &&
           inBatch.back() - inBatch.front() == kRecordBatchSize - 1;
}

/// The least and greatest of a whole range's keys. The comparisons leave no branch to foresee, and in two
/// lanes each need not wait for the one before it.
RangeKeyBounds::Bounds BoundsOf(const std::array<std::uint64_t, kRecordBatchSize>& inKeys) {
    std::array<std::uint64_t, 2> least = {UINT64_MAX, UINT64_MAX};
    std::array<std::uint64_t, 2> greatest = {0, 0};
    for (std::size_t at = 0; at < kRecordBatchSize; at += 2) {
        for (std::size_t lane = 0; lane < 2; ++lane) {
            const std::uint64_t key = inKeys[at + lane];
            least[lane] = key < least[lane] ? key : least[lane];
            greatest[lane] = key > greatest[lane] ? key : greatest[lane];
        }
    }
    return {std::min(least[0], least[1]), std::max(greatest[0], greatest[1])};
}

std::size_t RangeOf(RecID inRecID) {
    return (inRecID - 1) / kRecordBatchSize;
}

}  // namespace

std::vector<RecID> PickLeadingRecords(const I_RowSet& inRecords, const RoughKeyReader& inReadKeys,
                                      bool inAscending, std::size_t inCount, RangeKeyBounds* ioBounds) {
    const std::uint64_t inversion = inAscending ? 0 : UINT64_MAX;
    std::vector<KeyedItem> picked;
    std::size_t keptCount = inCount;
    std::uint64_t bound = UINT64_MAX;
    std::array<std::uint64_t, kRecordBatchSize> keys;
    std::array<KeyedItem, kRecordBatchSize> passing;
    const auto offer = [&](std::span<const RecID> inBatch) {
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
    };
    const BitSet* bits = inRecords.AsBitSet();
    if (!ioBounds || !bits) {
        ForEachBatch(inRecords, offer);
    } else {
        std::vector<RangeKeyBounds::Bounds>& ranges = ioBounds->ranges;
        // A range is passed over only where even its least key is past the bound: a key equal to it may tie.
        const auto hasNoChance = [&](std::size_t inRange) {
            return inRange < ranges.size() &&
                   (inAscending ? ranges[inRange].least : ~ranges[inRange].greatest) > bound;
        };
        const auto hasBounds = [&](std::size_t inRange) {
            return inRange < ranges.size() &&
                   (ranges[inRange].least != 0 || ranges[inRange].greatest != UINT64_MAX);
        };
        std::array<RecID, kRecordBatchSize> batch;
        RecID last = 0;
        for (;;) {
            for (std::size_t range = last / kRecordBatchSize; hasNoChance(range); ++range) {
                last = static_cast<RecID>((range + 1) * kRecordBatchSize);
            }
            const std::size_t count = bits->ReadItems(last, batch);
            if (count == 0) {
                break;
            }
            std::span<const RecID> items(batch.data(), count);
            // A full batch is ended where a range ends, so that the batches after a gap in the set come back
            // to whole ranges.
            if (const RecID rangeEnd = items.back() - items.back() % kRecordBatchSize;
                count == kRecordBatchSize && rangeEnd >= items.front()) {
                items = items.first(
                    static_cast<std::size_t>(std::ranges::upper_bound(items, rangeEnd) - items.begin()));
            }
            last = items.back();
            bool isRuledOut = true;
            for (std::size_t range = RangeOf(items.front()); isRuledOut && range <= RangeOf(items.back());
                 ++range) {
                isRuledOut = hasNoChance(range);
            }
            if (isRuledOut) {
                continue;
            }
            offer(items);
            if (const std::size_t range = RangeOf(items.front()); IsWholeRange(items) && !hasBounds(range)) {
                if (range >= ranges.size()) {
                    ranges.resize(range + 1);
                }
                ranges[range] = BoundsOf(keys);
                ++ioBounds->learnt;
            }
        }
    }
    std::vector<RecID> recIDs;
    std::ranges::transform(KeepLeast(picked, inCount), std::back_inserter(recIDs), &KeyedItem::item);
    return recIDs;
}

}  // namespace ork
