#pragma once

#include <cstdint>
#include <span>

#include "ORK/prot/Structure_Storage/LogicalFile/ORK_LogicalFile.h"

namespace ork {

class BitSet;

/// Bits numbered from 1, behind a header that belongs to the owner. Bit n is bit (n - 1) % 8 of
/// byte (n - 1) / 8. Searches work a word at a time and answer 0 when they find nothing.
class FileOfBits final : public LogicalFile_Imp {
public:
    explicit FileOfBits(smart_ptr<I_File> inFile, std::uint16_t inHeaderLength = 0);

    /// False for 0 and past the stored bits.
    bool get_Bit(std::uint32_t inNumber) {
        return inNumber != 0 && (ViewBytes(OffsetOf(inNumber))[0] & MaskOf(inNumber)) != 0;
    }
    /// The same, for a file that is read at random, bit by bit, and seldom holds a set bit, as a column's
    /// NULL marks: once the file is known to hold none, it reads nothing.
    bool ReadSparseBit(std::uint32_t inNumber) { return !IsSurveyedClear() && ReadUnsurveyedBit(inNumber); }

    /// get_Bit for each of the numbers, as 0 or 1. Over a file that holds no set bit, as a column without
    /// NULLs keeps its null marks, they cost nothing once the file is known to be clear. Answers false where
    /// the bits are known to be clear without looking at each, true where any may be set.
    bool ReadBits(std::span<const std::uint32_t> inNumbers, std::span<std::uint8_t> outBits);

    /// The bytes before bit 1, which belong to the owner.
    std::uint16_t get_HeaderLength() const { return mHeaderLength; }

    /// False where the file is known to hold no set bit, having been surveyed once since it last changed.
    bool MayHoldSetBit() { return !IsKnownClear(get_StoredBitCount() / 64); }

    /// Starts the bytes of these bits on their way into the processor's cache, where their pages are in
    /// memory.
    void Prefetch(std::span<const std::uint32_t> inNumbers) {
        // The reads that follow will read nothing.
        if (!IsSurveyedClear()) {
            PrefetchBits(inNumbers);
        }
    }

    /// The file grows to hold the bit. Nothing happens for 0.
    void SetBit(std::uint32_t inNumber, bool inValue) {
        if (inNumber == 0) {
            return;
        }
        const std::uint64_t offset = OffsetOf(inNumber);
        const std::uint8_t stored = Read_uchar(offset);
        const std::uint8_t wanted = inValue ? stored | MaskOf(inNumber) : stored & ~MaskOf(inNumber);
        if (wanted != stored || offset >= get_Length()) {
            Write_uchar(offset, wanted);
        }
    }

    /// SetBit(number, false) for each of the numbers in turn, looking once at the page of marks for a run
    /// of clear ones that lie in it.
    void ClearBits(std::span<const std::uint32_t> inNumbers);

    /// The nearest such bit strictly after or before inNumber, among the stored bits.
    std::uint32_t FindSetBitAfter(std::uint32_t inNumber);
    std::uint32_t FindClearBitAfter(std::uint32_t inNumber);
    std::uint32_t FindSetBitBefore(std::uint64_t inNumber);

    /// A walk over the set bits. Only these four move its position, and only when they succeed.
    std::uint32_t FindFirstSetBit();
    std::uint32_t FindNextSetBit();
    std::uint32_t FindLastSetBit();
    std::uint32_t FindPrevSetBit();
    void put_WalkPosition(std::uint32_t inNumber) { mWalkPosition = inNumber; }

    std::uint32_t FindFirstClearBit() { return FindClearBitAfter(0); }

    /// All stored bits, a multiple of 8 of them; null when there are none.
    smart_ptr<BitSet> LoadBitSet();

    /// Makes the file hold just the bytes that inCount bits need. Bits above inCount are cleared.
    void SetBitCount(std::uint32_t inCount);

    /// The same, and the bits above inOldCount up to inCount take the value inFill.
    void SetBitCountFill(std::uint32_t inOldCount, std::uint32_t inCount, bool inFill);

private:
    /// What reads have learnt of the stored bits since the file last changed. It lives in memory alone and is
    /// void once the file's change count moves or its content is replaced.
    struct Survey {
        std::uint64_t changeCount = UINT64_MAX;  ///< The file's, when the reads began.
        std::uint64_t reads = 0;                 ///< Bits read since then.
        bool isDone = false;
        bool isClear = false;  ///< Whether it found no set bit.
    };

    void ForgetContent() override { mSurvey = {}; }

    std::uint64_t OffsetOf(std::uint32_t inNumber) const {
        return std::uint64_t{mHeaderLength} + (inNumber - 1) / 8;
    }
    static std::uint8_t MaskOf(std::uint32_t inNumber) {
        return static_cast<std::uint8_t>(1U << (inNumber - 1) % 8);
    }

    std::uint64_t get_StoredBitCount() const;
    std::uint64_t ReadWord(std::uint64_t inWordIndex);
    bool AreWordsClear(std::uint64_t inFirstIndex, std::uint64_t inLastIndex);
    /// Whether no stored bit is set, as far as this is known after inReads more bits read.
    bool IsKnownClear(std::size_t inReads);
    /// ReadSparseBit and Prefetch where the file is not known to be clear.
    bool ReadUnsurveyedBit(std::uint32_t inNumber);
    void PrefetchBits(std::span<const std::uint32_t> inNumbers);
    /// ReadBits for the numbers from inFirst on, one after the other, as a run of a table's records is: a
    /// byte of marks at a time.
    void ReadRunOfBits(PageBatchReader& ioPages, std::uint32_t inFirst, std::span<std::uint8_t> outBits);
    bool IsSurveyedClear() const {
        return mSurvey.isDone && mSurvey.isClear && mSurvey.changeCount == get_ChangeCount();
    }
    bool HasSetBit();
    std::uint32_t FindAfter(std::uint32_t inNumber, std::uint64_t inInversion);
    std::uint32_t MoveWalkTo(std::uint32_t inFound);

    const std::uint16_t mHeaderLength;
    std::uint32_t mWalkPosition = 0;
    Survey mSurvey;
};

}  // namespace ork
