#include "ORK/prot/Structure/Indexes/sort/ORK_LeadingRecords.h"

#include <immintrin.h>

#include <algorithm>
#include <limits>
#include <queue>

#include "ZShared/Platform/Machine.h"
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

/// The least and greatest of a batch's keys. The comparisons leave no branch to foresee, and in two lanes
/// each need not wait for the one before it.
RangeKeyBounds::Bounds BoundsInLanes(std::span<const std::uint64_t> inKeys) {
    std::array<std::uint64_t, 2> least = {UINT64_MAX, UINT64_MAX};
    std::array<std::uint64_t, 2> greatest = {0, 0};
    for (std::size_t at = 0; at < inKeys.size(); ++at) {
        const std::size_t lane = at % 2;
        least[lane] = std::min(least[lane], inKeys[at]);
        greatest[lane] = std::max(greatest[lane], inKeys[at]);
    }
    return {std::min(least[0], least[1]), std::max(greatest[0], greatest[1])};
}

/// The same, four keys at a time. The vectors compare signed numbers, so each key has its top bit turned
/// over, which orders them as the keys themselves.
[[gnu::target("avx2")]] RangeKeyBounds::Bounds BoundsInVectors(std::span<const std::uint64_t> inKeys) {
    constexpr std::size_t kLanes = sizeof(__m256i) / sizeof(std::uint64_t);
    const __m256i topBit = _mm256_set1_epi64x(std::numeric_limits<std::int64_t>::min());
    __m256i least = _mm256_set1_epi64x(std::numeric_limits<std::int64_t>::max());
    __m256i greatest = topBit;
    const std::size_t whole = inKeys.size() - inKeys.size() % kLanes;
    for (std::size_t at = 0; at < whole; at += kLanes) {
        const __m256i key =
            _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(&inKeys[at])), topBit);
        least = _mm256_blendv_epi8(least, key, _mm256_cmpgt_epi64(least, key));
        greatest = _mm256_blendv_epi8(greatest, key, _mm256_cmpgt_epi64(key, greatest));
    }
    std::array<std::uint64_t, kLanes> leastOfLane;
    std::array<std::uint64_t, kLanes> greatestOfLane;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(leastOfLane.data()), _mm256_xor_si256(least, topBit));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(greatestOfLane.data()),
                        _mm256_xor_si256(greatest, topBit));
    const RangeKeyBounds::Bounds rest = BoundsInLanes(inKeys.subspan(whole));
    return {std::min(rest.least, std::ranges::min(leastOfLane)),
            std::max(rest.greatest, std::ranges::max(greatestOfLane))};
}

RangeKeyBounds::Bounds BoundsOf(std::span<const std::uint64_t> inKeys) {
    static const bool sHasVectors = HasProcessorFeature(EProcessorFeature::kWideIntegerVectors);
    return sHasVectors ? BoundsInVectors(inKeys) : BoundsInLanes(inKeys);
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
    // Answers the bounds of the batch's keys as read. Once the bound is tight, nearly every batch's least key
    // lies past it, and the batch is done with.
    const auto offer = [&](std::span<const RecID> inBatch) {
        inReadKeys(inBatch, keys);
        const RangeKeyBounds::Bounds bounds = BoundsOf(std::span(keys).first(inBatch.size()));
        if ((inAscending ? bounds.least : ~bounds.greatest) > bound) {
            return bounds;
        }
        // Each key is written past the end and kept only where it passes, with no branch: which ones pass
        // cannot be foreseen.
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
        return bounds;
    };
    const BitSet* bits = inRecords.AsBitSet();
    if (!ioBounds || !bits) {
        ForEachBatch(inRecords, [&](std::span<const RecID> inBatch) { offer(inBatch); });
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
            const RangeKeyBounds::Bounds bounds = offer(items);
            if (const std::size_t range = RangeOf(items.front()); IsWholeRange(items) && !hasBounds(range)) {
                if (range >= ranges.size()) {
                    ranges.resize(range + 1);
                }
                ranges[range] = bounds;
                ++ioBounds->learnt;
            }
        }
    }
    std::vector<RecID> recIDs;
    std::ranges::transform(KeepLeast(picked, inCount), std::back_inserter(recIDs), &KeyedItem::item);
    return recIDs;
}

}  // namespace ork
