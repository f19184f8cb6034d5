#pragma once

#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "ZShared/Containers/LargeVector.h"
#include "ZShared/RowSets/I_RowSet.h"

namespace ork {

/// A set of the numbers 1 to get_MaxValue(), one bit each, worked on a 64-bit word at a time.
/// Number n is bit (n - 1) % 8 of byte (n - 1) / 8, as in a file of bits. Bits above the size are clear.
class BitSet final : public I_RowSet {
public:
    using Word = std::uint64_t;
    static constexpr std::uint32_t kWordBits = 64;

    explicit BitSet(std::uint32_t inMaxValue = 0);

    /// The items of any set, in a size that is at least inMaxValue.
    explicit BitSet(const I_RowSet& inItems, std::uint32_t inMaxValue = 0);

    ERowSetKind get_Kind() const override { return ERowSetKind::kBitSet; }
    std::uint32_t get_Count() const override { return mCount; }
    bool get_IsSorted() const override { return true; }
    bool get_IsFull() const { return mCount == mMaxValue; }

    std::uint32_t get_MaxValue() const { return mMaxValue; }

    /// Lowering the size drops the items above it.
    void put_MaxValue(std::uint32_t inMaxValue);

    bool Include(RecID inRecID) const override {
        return inRecID - 1 < mMaxValue && (mWords[WordOf(inRecID)] & MaskOf(inRecID)) != 0;
    }
    /// Starts the word that Include reads for inRecID on its way into the processor's cache. Inlined, since
    /// the compiler takes a call to a function that only fetches ahead for one without effects, and drops it.
    [[gnu::always_inline]] void Prefetch(RecID inRecID) const {
        if (inRecID - 1 < mMaxValue) {
            __builtin_prefetch(&mWords[WordOf(inRecID)]);
        }
    }
    RecID get_ItemAt(std::uint32_t inPosition) const override;
    std::uint32_t FindIndex(RecID inRecID) const override;
    RecID get_GreatestItem() const override { return PrevBit_1(0); }

    /// The least item above inAfter, or 0.
    RecID NextBit_1(RecID inAfter) const { return NextDifferentFrom(0, inAfter); }

    /// The least number above inAfter, up to the size, that is no item; or 0.
    RecID NextBit_0(RecID inAfter) const { return NextDifferentFrom(~Word{0}, inAfter); }

    /// The greatest item below inBefore, or 0. An inBefore of 0 starts from the end.
    RecID PrevBit_1(RecID inBefore) const;

    /// Fills outItems with the next items above inAfter and answers how many there were.
    std::size_t ReadItems(RecID inAfter, std::span<RecID> outItems) const;

    void Append(RecID inRecID) override {
        if (inRecID == 0) {
            return;
        }
        if (inRecID > mMaxValue) {
            // Records added in order mostly stay within the last word.
            if (WordOf(inRecID) < mWords.size()) {
                mMaxValue = inRecID;
            } else {
                put_MaxValue(inRecID);
            }
        }
        Word& word = mWords[WordOf(inRecID)];
        mCount += (word & MaskOf(inRecID)) == 0;
        word |= MaskOf(inRecID);
    }
    void AppendItems(std::span<const RecID> inRecIDs) override;

    /// Adds inFirst to inLast, both included.
    void SetItemsInRange(RecID inFirst, RecID inLast);
    void SetAll() { SetItemsInRange(1, mMaxValue); }

    void Remove(RecID inRecID) override {
        if (Include(inRecID)) {
            mWords[WordOf(inRecID)] &= ~MaskOf(inRecID);
            --mCount;
        }
    }
    void Clear() override;
    void Invert();
    void Sort() override {}

    void UnionInPlace(const I_RowSet& inOther) override;
    void IntersectionInPlace(const I_RowSet& inOther) override;
    void DifferenceInPlace(const I_RowSet& inOther) override;

    smart_ptr<I_RowSet> Clone(bool inWithItems = true) const override;

    /// The bits themselves, for scans and files. Whoever writes to them calls RefreshCount_1 afterwards.
    std::span<Word> get_Words() { return mWords; }
    /// The bits set in the words, counted by the processor's own instruction where it has one.
    static std::uint32_t CountBitsOf(std::span<const Word> inWords);
    /// A word of 64 answers of 1 or 0, one a byte, as a test that vector instructions can run writes them:
    /// the first byte's in the lowest bit.
    static Word GatherBytes(std::span<const std::uint8_t, kWordBits> inBytes) {
        // The product gathers the lowest bits of eight bytes in its highest byte.
        constexpr Word kGatherBits = 0x0102040810204080;
        Word word = 0;
        for (std::size_t i = 0; i < kWordBits; i += 8) {
            Word eight;
            std::memcpy(&eight, inBytes.data() + i, sizeof eight);
            word |= (eight * kGatherBits >> 56) << i;
        }
        return word;
    }
    std::span<const Word> get_Words() const { return mWords; }
    std::span<std::byte> get_Bytes() { return std::as_writable_bytes(get_Words()).first(ByteCount()); }
    std::span<const std::byte> get_Bytes() const { return std::as_bytes(get_Words()).first(ByteCount()); }

    /// Clears the bits above the size and counts the others.
    void RefreshCount_1();

private:
    static_assert(std::endian::native == std::endian::little, "words and file bytes must share their layout");

    static std::size_t WordOf(RecID inRecID) { return (inRecID - 1) / kWordBits; }
    static Word MaskOf(RecID inRecID) { return Word{1} << ((inRecID - 1) % kWordBits); }
    std::size_t ByteCount() const { return (std::size_t{mMaxValue} + 7) / 8; }

    RecID NextDifferentFrom(Word inBackground, RecID inAfter) const;

    // The set of a large table's records is read whole when the table is opened.
    std::vector<Word, LargeAllocator<Word>> mWords;
    std::uint32_t mMaxValue = 0;
    std::uint32_t mCount = 0;
};

/// The FindIndex of many items of a set that stays as it is, each in constant time: the items below each
/// word are counted once, when it is made.
class BitSetIndexes {
public:
    /// inSet outlives this and does not change while it lives.
    explicit BitSetIndexes(const BitSet& inSet);

    /// outIndexes[i] = FindIndex(inItems[i]), for items that are all in the set.
    void FindIndexes(std::span<const RecID> inItems, std::span<std::uint32_t> outIndexes) const;

private:
    std::span<const BitSet::Word> mWords;
    /// The items in the words before each.
    LargeVector<std::uint32_t> mCountsBefore;
};

}  // namespace ork
