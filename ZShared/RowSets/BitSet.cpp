/*
 * Keeps a set of record numbers as bits in 64-bit words, beside a stored size and a stored count
 * of the bits set. Small helpers turn a number into a mask and a bit back into a number, and the
 * searches skip or scan a word at a time. Inverting, or combining with another set of bits, leaves
 * the count stale until RefreshCount_1, which also clears the bits past the size; adding a single
 * item or a range adjusts it along the way. BitSetIndexes views the same words and adds running
 * counts, for looking up many positions.
 */
#include "ZShared/RowSets/BitSet.h"

#include <algorithm>
#include <numeric>

#include "ZShared/Platform/Machine.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork {
namespace {

using Word = BitSet::Word;
constexpr std::uint32_t kWordBits = BitSet::kWordBits;
constexpr Word kAllBits = ~Word{0};

/// The bits of a word up to that of inRecID, included.
Word MaskThrough(RecID inRecID) {
    // For 67, (67 - 1) % 64 is 2, so the shift is 61 and the three lowest bits stay. A multiple of
    // 64 shifts by 0 and keeps the whole word.
    return kAllBits >> (kWordBits - 1 - (inRecID - 1) % kWordBits);
}

// The word must not be 0: countr_zero would then be 64, and the answer the first number of the
// next word.
RecID LowestItem(std::size_t inIndex, Word inWord) {
    return static_cast<RecID>(inIndex * kWordBits + std::countr_zero(inWord) + 1);
}

/// Inlined into each caller, so that the count takes the instructions that the caller is compiled for.
[[gnu::always_inline]] inline std::uint32_t SumOfBits(std::span<const Word> inWords) {
    std::uint32_t count = 0;
    for (const Word word : inWords) {
        count += std::popcount(word);
    }
    return count;
}

// Counting the live records of a large table is most of opening it. The processor's own instruction does it
// many times faster than the portable code, on the processors that have it. The choice is made here rather
// than by the loader, whose early resolvers the sanitizers' run-times do not survive.
[[gnu::target("popcnt")]] std::uint32_t CountBitsByInstruction(std::span<const Word> inWords) {
    return SumOfBits(inWords);
}

std::uint32_t CountBits(std::span<const Word> inWords) {
    // Asked once, at the first call. The check must come before the call, since a processor
    // without the instruction cannot run the function compiled for it.
    static const bool sHasInstruction = HasProcessorFeature(EProcessorFeature::kPopCount);
    return sHasInstruction ? CountBitsByInstruction(inWords) : SumOfBits(inWords);
}

[[gnu::always_inline]] inline void FindIndexesByCounts(std::span<const Word> inWords,
                                                       std::span<const std::uint32_t> inCountsBefore,
                                                       std::span<const RecID> inItems,
                                                       std::span<std::uint32_t> outIndexes) {
    for (std::size_t at = 0; at < inItems.size(); ++at) {
        // Nothing is checked here: an item of 0 or above the size would index past the words, and
        // one that is not in the set would get the number of items below it instead of 0.
        const std::size_t index = (inItems[at] - 1) / kWordBits;
        outIndexes[at] = inCountsBefore[index] +
                         static_cast<std::uint32_t>(std::popcount(inWords[index] & MaskThrough(inItems[at])));
    }
}

[[gnu::target("popcnt")]] void FindIndexesByInstruction(std::span<const Word> inWords,
                                                        std::span<const std::uint32_t> inCountsBefore,
                                                        std::span<const RecID> inItems,
                                                        std::span<std::uint32_t> outIndexes) {
    FindIndexesByCounts(inWords, inCountsBefore, inItems, outIndexes);
}

}  // namespace

std::uint32_t BitSet::CountBitsOf(std::span<const Word> inWords) {
    return CountBits(inWords);
}

BitSet::BitSet(std::uint32_t inMaxValue) {
    put_MaxValue(inMaxValue);
}

BitSet::BitSet(const I_RowSet& inItems, std::uint32_t inMaxValue) : BitSet(inMaxValue) {
    UnionInPlace(inItems);
}

void BitSet::put_MaxValue(std::uint32_t inMaxValue) {
    const bool shrinks = inMaxValue < mMaxValue;
    // Rounds up, so that 64 takes one word and 65 takes two. The sum is made in size_t because it
    // could wrap in 32 bits for sizes near the greatest.
    mWords.resize((std::size_t{inMaxValue} + kWordBits - 1) / kWordBits);
    mMaxValue = inMaxValue;
    // Growing adds no items, so the count holds. Shrinking may leave items above the new size in
    // the last word, which would come back as members if the size grew again.
    if (shrinks) {
        RefreshCount_1();
    }
}

void BitSet::RefreshCount_1() {
    if (!mWords.empty()) {
        // The last word must be the one that holds the bit of mMaxValue, so the words are resized
        // before this is called.
        mWords.back() &= MaskThrough(mMaxValue);
    }
    mCount = CountBits(mWords);
}

RecID BitSet::get_ItemAt(std::uint32_t inPosition) const {
    if (inPosition == 0 || inPosition > mCount) {
        return 0;
    }
    // With every number present, position n holds n, and the scan is spared.
    if (get_IsFull()) {
        return inPosition;
    }
    std::uint32_t toSkip = inPosition - 1;
    std::size_t index = 0;
    // Passes over whole words while the item lies beyond them. With 3 items in the first word,
    // position 5 starts with 4 to skip, and enters the second word with 1. The check against
    // mCount is what ends the loop within the words, so a stale count would break it.
    for (; static_cast<std::uint32_t>(std::popcount(mWords[index])) <= toSkip; ++index) {
        toSkip -= std::popcount(mWords[index]);
    }
    Word word = mWords[index];
    for (; toSkip > 0; --toSkip) {
        // Clears the lowest bit set, which drops one item.
        word &= word - 1;
    }
    return LowestItem(index, word);
}

std::uint32_t BitSet::FindIndex(RecID inRecID) const {
    if (!Include(inRecID)) {
        return 0;
    }
    const std::size_t index = WordOf(inRecID);
    // For the items 3, 64 and 70, the position of 70 is 2 from the first word plus 1 from the
    // second. This counts all the words before the item; BitSetIndexes serves many lookups better.
    return CountBits(get_Words().first(index)) + std::popcount(mWords[index] & MaskThrough(inRecID));
}

RecID BitSet::NextDifferentFrom(Word inBackground, RecID inAfter) const {
    if (inAfter >= mMaxValue) {
        return 0;
    }
    std::size_t index = inAfter / kWordBits;
    // The XOR turns the bits sought into ones, whether set or clear ones are wanted. Number n is
    // bit n - 1, so shifting by inAfter % 64 drops inAfter itself and all below it.
    Word word = (mWords[index] ^ inBackground) & (kAllBits << (inAfter % kWordBits));
    while (word == 0) {
        if (++index == mWords.size()) {
            return 0;
        }
        word = mWords[index] ^ inBackground;
    }
    const RecID found = LowestItem(index, word);
    // When clear bits are sought, those past the size in the last word match too, and are no
    // numbers of this set.
    return found <= mMaxValue ? found : 0;
}

RecID BitSet::PrevBit_1(RecID inBefore) const {
    // An inBefore of 0 wraps to the greatest value, so that min picks the size. An inBefore of 1
    // gives 0, with nothing below it.
    const RecID start = std::min(inBefore - 1, mMaxValue);
    if (start == 0) {
        return 0;
    }
    std::size_t index = WordOf(start);
    Word word = mWords[index] & MaskThrough(start);
    while (word == 0) {
        if (index == 0) {
            return 0;
        }
        word = mWords[--index];
    }
    // bit_width already counts from 1, so no 1 is added as in LowestItem.
    return static_cast<RecID>(index * kWordBits + std::bit_width(word));
}

std::size_t BitSet::ReadItems(RecID inAfter, std::span<RecID> outItems) const {
    std::size_t count = 0;
    // Masks only the first word read; later words are taken whole.
    Word unread = kAllBits << (inAfter % kWordBits);
    for (std::size_t index = inAfter / kWordBits; index < mWords.size() && count < outItems.size(); ++index) {
        Word word = mWords[index] & unread;
        unread = kAllBits;
        if (outItems.size() - count >= kWordBits) {
            // Every bit of the word finds room, so that the items need no test of it one by one.
            RecID* out = &outItems[count];
            if (word == kAllBits) {
                std::iota(out, out + kWordBits, LowestItem(index, word));
                count += kWordBits;
                continue;
            }
            const auto first = static_cast<RecID>(index * kWordBits + 1);
            for (; word != 0; word &= word - 1) {
                *out++ = first + static_cast<RecID>(std::countr_zero(word));
            }
            count = static_cast<std::size_t>(out - outItems.data());
            continue;
        }
        // With room for fewer than 64 items, the loop may stop inside a word. A caller goes on by
        // passing the last item it received as inAfter.
        for (; word != 0 && count < outItems.size(); word &= word - 1) {
            outItems[count++] = LowestItem(index, word);
        }
    }
    return count;
}

void BitSet::AppendItems(std::span<const RecID> inRecIDs) {
    // A long list only sets its bits, counted once at the end, so that its items need not wait for each
    // other; counting all the words after a short one would cost more than it saves.
    if (inRecIDs.size() < mWords.size()) {
        for (const RecID recID : inRecIDs) {
            Append(recID);
        }
        return;
    }
    for (const RecID recID : inRecIDs) {
        if (recID == 0) {
            continue;
        }
        if (recID > mMaxValue) {
            put_MaxValue(recID);
        }
        // Leaves mCount stale, and repeats need no test, as setting a bit twice changes nothing.
        mWords[WordOf(recID)] |= MaskOf(recID);
    }
    RefreshCount_1();
}

void BitSet::SetItemsInRange(RecID inFirst, RecID inLast) {
    inFirst = std::max<RecID>(inFirst, 1);
    if (inFirst > inLast) {
        return;
    }
    put_MaxValue(std::max(mMaxValue, inLast));
    // Takes the bit of inFirst and those above it. For 60 to 70, the first word gets 5 bits and
    // the second, cut by MaskThrough, gets 6.
    Word mask = ~(MaskOf(inFirst) - 1);
    for (std::size_t index = WordOf(inFirst); index <= WordOf(inLast); ++index) {
        if (index == WordOf(inLast)) {
            mask &= MaskThrough(inLast);
        }
        // Counts only the bits not yet set, so it must come before the OR.
        mCount += std::popcount(mask & ~mWords[index]);
        mWords[index] |= mask;
        mask = kAllBits;
    }
}

void BitSet::Clear() {
    std::ranges::fill(mWords, 0);
    mCount = 0;
}

void BitSet::Invert() {
    for (Word& word : mWords) {
        word = ~word;
    }
    // The flip also set the bits past the size in the last word, which must be cleared before they
    // are counted.
    RefreshCount_1();
}

void BitSet::UnionInPlace(const I_RowSet& inOther) {
    const BitSet* other = inOther.AsBitSet();
    if (!other) {
        AppendItems(inOther.AsArraySet()->get_Items());
        return;
    }
    // Grows first, so that each word of the other set has a counterpart here. The size never
    // drops.
    put_MaxValue(std::max(mMaxValue, other->mMaxValue));
    for (std::size_t index = 0; index < other->mWords.size(); ++index) {
        mWords[index] |= other->mWords[index];
    }
    RefreshCount_1();
}

void BitSet::IntersectionInPlace(const I_RowSet& inOther) {
    const BitSet* other = inOther.AsBitSet();
    if (!other) {
        // Converts the list to bits, which drops its order, zeros and repeats, and comes back here
        // for the word-wise path.
        IntersectionInPlace(BitSet(inOther, mMaxValue));
        return;
    }
    for (std::size_t index = 0; index < mWords.size(); ++index) {
        // A shorter set has no items past its words, so the rest is cleared; the size of this set
        // stays.
        mWords[index] &= index < other->mWords.size() ? other->mWords[index] : 0;
    }
    RefreshCount_1();
}

void BitSet::DifferenceInPlace(const I_RowSet& inOther) {
    const BitSet* other = inOther.AsBitSet();
    if (!other) {
        for (const RecID recID : *inOther.AsArraySet()) {
            // Remove passes over zeros, repeats and items above the size, so the count drops once
            // for each item really removed.
            Remove(recID);
        }
        return;
    }
    for (std::size_t index = 0; index < std::min(mWords.size(), other->mWords.size()); ++index) {
        mWords[index] &= ~other->mWords[index];
    }
    RefreshCount_1();
}

smart_ptr<I_RowSet> BitSet::Clone(bool inWithItems) const {
    return inWithItems ? MakeRef<BitSet>(*this) : MakeRef<BitSet>(mMaxValue);
}

// BitSetIndexes

BitSetIndexes::BitSetIndexes(const BitSet& inSet)
    : mWords(inSet.get_Words()), mCountsBefore(MakeLargeVector<std::uint32_t>(mWords.size())) {
    std::uint32_t count = 0;
    for (std::size_t index = 0; index < mWords.size(); ++index) {
        // Stored before the word's own bits are added: words with 3, 0 and 5 items get 0, 3 and 3.
        mCountsBefore[index] = count;
        count += static_cast<std::uint32_t>(std::popcount(mWords[index]));
    }
}

void BitSetIndexes::FindIndexes(std::span<const RecID> inItems, std::span<std::uint32_t> outIndexes) const {
    static const bool sHasInstruction = HasProcessorFeature(EProcessorFeature::kPopCount);
    if (sHasInstruction) {
        FindIndexesByInstruction(mWords, mCountsBefore, inItems, outIndexes);
    } else {
        FindIndexesByCounts(mWords, mCountsBefore, inItems, outIndexes);
    }
}

}  // namespace ork
