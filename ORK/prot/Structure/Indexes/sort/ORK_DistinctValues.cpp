#include "ORK/prot/Structure/Indexes/sort/ORK_DistinctValues.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"

namespace ork {
namespace {

constexpr std::size_t kFirstSlotCount = 16;

std::string_view AsChars(const void* inBytes, std::size_t inSize) {
    return {static_cast<const char*>(inBytes), inSize};
}

std::uint32_t HashOf(std::span<const std::byte> inBytes) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>()(AsChars(inBytes.data(), inBytes.size())));
}

/// The sort keys of all values, end to end.
class SortKeys {
public:
    /// A chunk is this many bytes of a key and, below them, how many of those the key really has.
    static constexpr std::size_t kChunkSize = 7;

    template <class Append>
    SortKeys(std::uint32_t inCount, const Append& inAppend) {
        mStarts.reserve(inCount + 1);
        for (std::uint32_t number = 0; number < inCount; ++number) {
            inAppend(number, mBytes);
            mStarts.push_back(mBytes.size());
        }
    }

    std::uint64_t ChunkOf(std::uint32_t inNumber, std::size_t inOffset) const {
        const std::size_t start = mStarts[inNumber] + inOffset;
        const std::size_t size = std::min(mStarts[inNumber + 1] - start, kChunkSize);
        std::uint64_t chunk = 0;
        for (std::size_t at = 0; at < kChunkSize; ++at) {
            chunk = chunk << 8 | (at < size ? mBytes[start + at] : 0);
        }
        return chunk << 8 | size;
    }

    static bool IsLast(std::uint64_t inChunk) { return (inChunk & 0xFF) < kChunkSize; }

private:
    std::vector<std::uint8_t> mBytes;
    std::vector<std::size_t> mStarts{0};
};

/// Values whose sort keys agree in their first bytes.
struct Tie {
    std::span<KeyedItem> values;
    std::size_t agreedSize;
};

}  // namespace

inline std::size_t DistinctValues::FindSlot(std::span<const std::byte> inBytes, std::uint32_t inHash) const {
    const std::size_t mask = mSlots.size() - 1;
    std::size_t at = inHash & mask;
    for (; mSlots[at].occupant != 0; at = (at + 1) & mask) {
        if (mSlots[at].hash != inHash) {
            continue;
        }
        const std::span<const std::byte> known = (*this)[mSlots[at].occupant - 1];
        if (AsChars(known.data(), known.size()) == AsChars(inBytes.data(), inBytes.size())) {
            break;
        }
    }
    return at;
}

std::uint32_t DistinctValues::Add(std::span<const std::byte> inBytes) {
    if (2 * std::size_t{get_Count()} >= mSlots.size()) {
        Grow();
    }
    const std::uint32_t hash = HashOf(inBytes);
    Slot& slot = mSlots[FindSlot(inBytes, hash)];
    if (slot.occupant == 0) {
        mBytes.insert(mBytes.end(), inBytes.begin(), inBytes.end());
        mStarts.push_back(mBytes.size());
        slot = {hash, get_Count()};
    }
    return slot.occupant - 1;
}

std::optional<std::uint32_t> DistinctValues::Find(std::span<const std::byte> inBytes) const {
    const std::uint32_t occupant = mSlots.empty() ? 0 : mSlots[FindSlot(inBytes, HashOf(inBytes))].occupant;
    return occupant != 0 ? std::optional(occupant - 1) : std::nullopt;
}

void DistinctValues::Grow() {
    std::vector<Slot> slots(std::max(kFirstSlotCount, 2 * mSlots.size()));
    const std::size_t mask = slots.size() - 1;
    for (const Slot& slot : mSlots) {
        if (slot.occupant == 0) {
            continue;
        }
        std::size_t at = slot.hash & mask;
        while (slots[at].occupant != 0) {
            at = (at + 1) & mask;
        }
        slots[at] = slot;
    }
    mSlots = std::move(slots);
}

std::size_t DistinctValues::get_MemorySize() const {
    return mBytes.capacity() + mStarts.capacity() * sizeof(std::size_t) + mSlots.size() * sizeof(Slot);
}

DistinctValues::Ranks DistinctValues::RankBySortKeys(
    const std::function<void(std::uint32_t, std::vector<std::uint8_t>&)>& inAppendSortKey) const {
    const SortKeys keys(get_Count(), inAppendSortKey);
    std::vector<KeyedItem> values(get_Count());
    for (std::uint32_t number = 0; number < get_Count(); ++number) {
        values[number].item = number;
    }
    Ranks ranks(get_Count());
    std::uint32_t rank = 0;
    // The ties still to be broken, the lowest on top. A tie that is final has no agreed size.
    constexpr std::size_t kFinal = SIZE_MAX;
    std::vector<Tie> ties{{values, 0}};
    while (!ties.empty()) {
        const Tie tie = ties.back();
        ties.pop_back();
        if (tie.agreedSize == kFinal || tie.values.size() == 1) {
            ++rank;
            for (const KeyedItem& value : tie.values) {
                ranks[value.item] = rank;
            }
            continue;
        }
        for (KeyedItem& value : tie.values) {
            value.key = keys.ChunkOf(value.item, tie.agreedSize);
        }
        RadixSort(tie.values);
        const std::size_t firstNew = ties.size();
        ForEachRun(tie.values, [&](std::span<KeyedItem> inRun) {
            ties.push_back({inRun, SortKeys::IsLast(inRun.front().key)
                                       ? kFinal
                                       : tie.agreedSize + SortKeys::kChunkSize});
        });
        std::reverse(ties.begin() + static_cast<std::ptrdiff_t>(firstNew), ties.end());
    }
    return ranks;
}

DistinctValues::Ranks DistinctValues::RankByComparison(
    const std::function<int(std::uint32_t, std::uint32_t)>& inCompare, bool inIsThreadSafe) const {
    std::vector<std::uint32_t> order(get_Count());
    std::iota(order.begin(), order.end(), 0);
    const auto less = [&](std::uint32_t inLeft, std::uint32_t inRight) {
        return inCompare(inLeft, inRight) < 0;
    };
    if (inIsThreadSafe) {
        qsort_auto(order.data(), order.data() + order.size(), less);
    } else {
        std::ranges::stable_sort(order, less);
    }
    Ranks ranks(get_Count());
    std::uint32_t rank = 0;
    for (std::size_t place = 0; place < order.size(); ++place) {
        rank += place == 0 || less(order[place - 1], order[place]) ? 1 : 0;
        ranks[order[place]] = rank;
    }
    return ranks;
}

}  // namespace ork
