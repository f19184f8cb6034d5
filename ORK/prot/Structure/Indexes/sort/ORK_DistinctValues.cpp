/*
 * Gives distinct byte strings numbers from 0 in the order they first come, and later ranks them.
 * Add hashes a value, probes the slots for it and appends it to a shared buffer when it is new;
 * AddPaddedMissed does the same and also leaves short values in a smaller table. Ranks start at 1
 * without gaps, and equal values share one. RankTexts ranks by sort keys, and falls back on
 * comparisons when the collator's own order turns out to differ.
 */
#include "ORK/prot/Structure/Indexes/sort/ORK_DistinctValues.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>
#include <string_view>

#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat_Text.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ZShared/Unicode/I_Collator.h"

namespace ork {
namespace {

// A power of two, which Grow keeps by doubling, so that the slot count less one serves as a mask.
constexpr std::size_t kFirstSlotCount = 16;

std::string_view AsChars(const void* inBytes, std::size_t inSize) {
    return {static_cast<const char*>(inBytes), inSize};
}

/// Most values that are told apart here are short texts. Up to 64 bytes are hashed and compared a word at a
/// time, inline, the last word ending on the last byte (so that it may overlap the one before), rather than
/// by calls into the library, which cost more than the work for so few bytes.
constexpr std::size_t kMostShortBytes = 64;

using Word = std::uint64_t;

// Copies the bytes out, since a word of a value may lie at an address that is not aligned for it.
template <class Load>
Load LoadAt(const std::byte* inBytes) {
    Load word;
    std::memcpy(&word, inBytes, sizeof(Load));
    return word;
}

/// inVisit is called with the short value's words, which between them hold every byte.
template <class Visit>
void ForEachWord(std::span<const std::byte> inBytes, Visit inVisit) {
    const std::byte* bytes = inBytes.data();
    const std::size_t size = inBytes.size();
    if (size >= sizeof(Word)) {
        // For 20 bytes this visits the words at 0 and 8, and the last one starts at 12. The strict
        // comparison keeps 16 bytes from having their last word visited twice.
        for (std::size_t at = 0; at + sizeof(Word) < size; at += sizeof(Word)) {
            inVisit(LoadAt<Word>(bytes + at));
        }
        inVisit(LoadAt<Word>(bytes + size - sizeof(Word)));
    } else if (size >= sizeof(std::uint32_t)) {
        // For 4 to 7 bytes two halves overlap in the same way: 5 bytes give bytes 0 to 3 and 1 to
        // 4.
        inVisit(Word{LoadAt<std::uint32_t>(bytes)} << 32 | LoadAt<std::uint32_t>(bytes + size - 4));
    } else {
        Word word = 0;
        for (std::size_t at = 0; at < size; ++at) {
            word = word << 8 | std::to_integer<Word>(bytes[at]);
        }
        inVisit(word);
    }
}

std::uint32_t HashOf(std::span<const std::byte> inBytes) {
    if (inBytes.size() > kMostShortBytes) {
        return static_cast<std::uint32_t>(
            std::hash<std::string_view>()(AsChars(inBytes.data(), inBytes.size())));
    }
    // The size goes in first because the words alone do not tell lengths apart: one zero byte and
    // two zero bytes both give the word 0.
    Word hash = inBytes.size();
    ForEachWord(inBytes, [&hash](Word inWord) {
        // A multiplication carries differences only towards the higher bits, so the shift after it
        // folds those back into the lower ones before the next word.
        hash = (hash ^ inWord) * 0x9E3779B97F4A7C15;
        hash ^= hash >> 29;
    });
    hash *= 0xBF58476D1CE4E5B9;
    // The upper half is the better mixed one after the multiplication, and the slot is chosen by
    // the low bits of what is returned.
    return static_cast<std::uint32_t>(hash >> 32);
}

bool AreEqual(std::span<const std::byte> inLeft, std::span<const std::byte> inRight) {
    if (inLeft.size() != inRight.size()) {
        return false;
    }
    const std::size_t size = inLeft.size();
    // Fewer than 8 bytes hold no whole word to load, so they go to memcmp. Size 0 is answered
    // first, as an empty span may have a null pointer.
    if (size > kMostShortBytes || size < sizeof(Word)) {
        return size == 0 || std::memcmp(inLeft.data(), inRight.data(), size) == 0;
    }
    Word differ = LoadAt<Word>(inLeft.data() + size - sizeof(Word)) ^
                  LoadAt<Word>(inRight.data() + size - sizeof(Word));
    // The last word is already in differ, so the loop covers those before it. Differences are
    // gathered with or, without a branch for each word.
    for (std::size_t at = 0; at + sizeof(Word) < size; at += sizeof(Word)) {
        differ |= LoadAt<Word>(inLeft.data() + at) ^ LoadAt<Word>(inRight.data() + at);
    }
    return differ == 0;
}

/// The sort keys of all values, end to end.
class SortKeys {
public:
    /// A chunk is this many bytes of a key and, below them, how many of those the key really has.
    static constexpr std::size_t kChunkSize = 7;

    // inAppend must add the sort key of the given number at the end of the buffer and leave what
    // is there alone, since the size after each call becomes the start of the next key.
    template <class Append>
    SortKeys(std::uint32_t inCount, const Append& inAppend) {
        mStarts.reserve(inCount + 1);
        for (std::uint32_t number = 0; number < inCount; ++number) {
            inAppend(number, mBytes);
            mStarts.push_back(mBytes.size());
        }
    }

    // Compares as the key's bytes do, a shorter key first: the bytes 41 42 give
    // 0x4142000000000002, and 41 42 00 gives 0x4142000000000003, so the zero padding is not taken
    // for real bytes. inOffset must not lie past the key's end, or the size would wrap around.
    std::uint64_t ChunkOf(std::uint32_t inNumber, std::size_t inOffset) const {
        const std::size_t start = mStarts[inNumber] + inOffset;
        const std::size_t size = std::min(mStarts[inNumber + 1] - start, kChunkSize);
        std::uint64_t chunk = 0;
        for (std::size_t at = 0; at < kChunkSize; ++at) {
            chunk = chunk << 8 | (at < size ? mBytes[start + at] : 0);
        }
        return chunk << 8 | size;
    }

    // A key of exactly 7 bytes is not over with its first chunk; the next one has size 0 and ends
    // it.
    static bool IsLast(std::uint64_t inChunk) { return (inChunk & 0xFF) < kChunkSize; }

private:
    std::vector<std::uint8_t> mBytes;
    std::vector<std::size_t> mStarts{0};
};

/// Values whose sort keys agree in their first bytes.
struct Tie {
    // A part of the one array that RankBySortKeys sorts in place; different ties on its stack do
    // not overlap.
    std::span<KeyedItem> values;
    std::size_t agreedSize;
};

}  // namespace

// Returns the slot of the value, or the empty one where it belongs. There must be slots, and an
// empty one among them, or the probing would not end; Add sees to both by growing first. Comparing
// the stored hash spares most reads of the value's bytes.
inline std::size_t DistinctValues::FindSlot(std::span<const std::byte> inBytes, std::uint32_t inHash) const {
    const std::size_t mask = mSlots.size() - 1;
    std::size_t at = inHash & mask;
    for (; mSlots[at].occupant != 0; at = (at + 1) & mask) {
        if (mSlots[at].hash != inHash) {
            continue;
        }
        if (AreEqual((*this)[mSlots[at].occupant - 1], inBytes)) {
            break;
        }
    }
    return at;
}

std::uint32_t DistinctValues::Add(std::span<const std::byte> inBytes) {
    // Keeps at least half of the slots free: with 16 slots, the call that finds 8 values grows to
    // 32. It also makes the first slots, and must come before FindSlot, whose result would be
    // outdated by the move.
    if (2 * std::size_t{get_Count()} >= mSlots.size()) {
        Grow();
    }
    const std::uint32_t hash = HashOf(inBytes);
    Slot& slot = mSlots[FindSlot(inBytes, hash)];
    if (slot.occupant == 0) {
        mBytes.insert(mBytes.end(), inBytes.begin(), inBytes.end());
        mStarts.push_back(mBytes.size());
        // Read after the value has been appended, the count is the value's number plus one. That
        // is what occupant holds, so that 0 can mean an empty slot.
        slot = {hash, get_Count()};
    }
    return slot.occupant - 1;
}

std::uint32_t DistinctValues::AddPaddedMissed(std::span<const std::byte> inBytes) {
    if (get_Count() > kShortSlotCount) {
        // So many values are not short ones of a grouping: the slots are given up, and AddPadded takes the
        // road of Add at once.
        if (!mShortSlots.empty()) {
            mShortSlots = {};
        }
        return Add(inBytes);
    }
    // Longer values bypass the short slots and live in the main table alone.
    if (inBytes.size() > kReadablePast) {
        return Add(inBytes);
    }
    if (mShortSlots.empty()) {
        mShortSlots.resize(kShortSlotCount);
    }
    ShortSlot value = ShortOf(inBytes);
    ShortSlot& slot = mShortSlots[ShortSlotOf(value)];
    // Add does not touch mShortSlots, so the reference to the slot stays valid across the call.
    const std::uint32_t number = Add(inBytes);
    value.occupant = number + 1;
    // Replaces whatever short value held the slot. That one loses nothing but the shortcut: Add
    // still finds it in the main table under the same number.
    slot = value;
    return number;
}

std::optional<std::uint32_t> DistinctValues::Find(std::span<const std::byte> inBytes) const {
    // Without slots the mask in FindSlot would be meaningless, so an empty table is answered here.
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
        // The stored hash places the value anew without reading its bytes, and no comparison is
        // needed, as the values in the table are distinct.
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

// Sorts by 7 bytes of the sort keys at a time, and goes on to the next 7 only within groups that
// still agree. An explicit stack takes the place of recursion, so long common beginnings do not
// deepen the call stack.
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
        // A value alone in its tie needs no further bytes, even if its key has more.
        if (tie.agreedSize == kFinal || tie.values.size() == 1) {
            ++rank;
            for (const KeyedItem& value : tie.values) {
                ranks[value.item] = rank;
            }
            continue;
        }
        for (KeyedItem& value : tie.values) {
            // Overwrites the chunk of the round before, which is equal throughout the tie and no
            // longer needed.
            value.key = keys.ChunkOf(value.item, tie.agreedSize);
        }
        RadixSort(tie.values);
        const std::size_t firstNew = ties.size();
        ForEachRun(tie.values, [&](std::span<KeyedItem> inRun) {
            // Values with the same last chunk have keys that end together, so they are equal and
            // will share a rank. Otherwise all of the run have 7 more bytes in common, and the
            // next chunk starts within or at the end of each key.
            ties.push_back({inRun, SortKeys::IsLast(inRun.front().key)
                                       ? kFinal
                                       : tie.agreedSize + SortKeys::kChunkSize});
        });
        // The runs were pushed in ascending order; reversed, the least is popped first, and its
        // whole subtree is ranked before the next run. The running rank depends on this.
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
    // The comparison may be called from several threads only when the caller says so; otherwise
    // the sort stays with the standard library on this thread.
    if (inIsThreadSafe) {
        qsort_auto(order.data(), order.data() + order.size(), less);
    } else {
        std::ranges::stable_sort(order, less);
    }
    Ranks ranks(get_Count());
    std::uint32_t rank = 0;
    for (std::size_t place = 0; place < order.size(); ++place) {
        // The rank rises where a value is greater than its neighbour: an order of a, a, b gives 1,
        // 1, 2. The order of equal values among themselves therefore does not matter.
        rank += place == 0 || less(order[place - 1], order[place]) ? 1 : 0;
        ranks[order[place]] = rank;
    }
    return ranks;
}

DistinctValues::Ranks DistinctValues::RankTexts(const I_Collator* inCollator) const {
    const auto textOf = [this](std::uint32_t inNumber) {
        // Every text has an even size, so each one is aligned.
        const std::span<const std::byte> bytes = (*this)[inNumber];
        return std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()),
                                   bytes.size() / sizeof(char16_t));
    };
    Ranks ranks = RankBySortKeys([&](std::uint32_t inNumber, std::vector<std::uint8_t>& ioSortKey) {
        AppendTextSortKey(textOf(inNumber), inCollator, ioSortKey);
    });
    // The check takes about one comparison for each value, far fewer than a sort, so the sort by
    // comparison is run only when the ranks fail it.
    if (inCollator && inCollator->get_MayDisagreeWithSortKeys()) {
        const auto compare = [&](std::uint32_t inLeft, std::uint32_t inRight) {
            return inCollator->Compare(textOf(inLeft), textOf(inRight));
        };
        if (!RanksFollowComparison(ranks, compare)) {
            ranks = RankByComparison(compare, false);
        }
    }
    return ranks;
}

// Compares each value with the first of its rank, then the first values of neighbouring ranks.
// Given a consistent comparison, that settles all other pairs.
bool DistinctValues::RanksFollowComparison(
    const Ranks& inRanks, const std::function<int(std::uint32_t, std::uint32_t)>& inCompare) {
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    // The ranks run from 1 with no gap, a value of each standing for its rank.
    std::vector<std::uint32_t> valueOfRank(inRanks.size() + 2, kNone);
    for (std::uint32_t value = 0; value < inRanks.size(); ++value) {
        std::uint32_t& first = valueOfRank[inRanks[value]];
        if (first == kNone) {
            first = value;
        } else if (inCompare(first, value) != 0) {
            return false;
        }
    }
    for (std::size_t rank = 1; rank + 1 < valueOfRank.size() && valueOfRank[rank + 1] != kNone; ++rank) {
        if (inCompare(valueOfRank[rank], valueOfRank[rank + 1]) >= 0) {
            return false;
        }
    }
    return true;
}

}  // namespace ork
