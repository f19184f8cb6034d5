/*
 * Reads, searches, changes and resizes an array of bits that is stored behind a header. Bulk and
 * sparse reads first ask whether the whole file is known to be clear. That knowledge comes from
 * one survey, which is put off until enough bits have been read and is void once the pages' change
 * count moves. The searches take 64-bit words from ReadWord and mask off the numbers outside their
 * range. The walk methods share one position, which moves only when a search succeeds.
 */
#include "ORK/prot/Structure_Storage/LogicalFile/ORK_FileOfBits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "ZShared/RowSets/BitSet.h"

namespace ork {

namespace {

constexpr std::uint64_t kWordBits = 64;
constexpr std::uint64_t kAllBits = ~std::uint64_t{0};

/// The least and the greatest of some numbers, and whether they run on from the first without a gap.
struct Survey {
    std::uint32_t least = UINT32_MAX;
    std::uint32_t greatest = 0;
    bool isRun = false;
};

// For no numbers, least stays UINT32_MAX and greatest 0. In ReadBits their difference then wraps
// to 1, and 1 / 64 = 0 is not less than a count of 0, so no word is looked at.
Survey SurveyNumbers(std::span<const std::uint32_t> inNumbers) {
    if (inNumbers.empty()) {
        return {};
    }
    // Eight chains of comparisons side by side rather than one, each waiting on its last, which the processor
    // runs at once and the compiler may turn into instructions on several numbers.
    constexpr std::size_t kLanes = 8;
    std::array<std::uint32_t, kLanes> least;
    least.fill(UINT32_MAX);
    std::array<std::uint32_t, kLanes> greatest{};
    const std::uint32_t first = inNumbers.front();
    std::uint32_t differences = 0;
    std::size_t at = 0;
    for (; at + kLanes <= inNumbers.size(); at += kLanes) {
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            const std::uint32_t number = inNumbers[at + lane];
            least[lane] = std::min(least[lane], number);
            greatest[lane] = std::max(greatest[lane], number);
            // Stays 0 only while every number equals the first plus its place. For 5, 6, 8 the
            // last step gives 8 ^ 7 = 15, and no later number can take those bits out again.
            differences |= number ^ static_cast<std::uint32_t>(first + at + lane);
        }
    }
    for (; at < inNumbers.size(); ++at) {
        least[0] = std::min(least[0], inNumbers[at]);
        greatest[0] = std::max(greatest[0], inNumbers[at]);
        differences |= inNumbers[at] ^ static_cast<std::uint32_t>(first + at);
    }
    // A run that would pass the greatest number wraps round, and is none.
    const bool fits = inNumbers.size() - 1 <= UINT32_MAX - first;
    // A run from 0 is refused because 0 names no bit, and the offset computed for it would be
    // meaningless.
    return {*std::ranges::min_element(least), *std::ranges::max_element(greatest),
            first != 0 && fits && differences == 0};
}

}  // namespace

FileOfBits::FileOfBits(smart_ptr<I_File> inFile, std::uint16_t inHeaderLength)
    : LogicalFile_Imp(std::move(inFile)), mHeaderLength(inHeaderLength) {}

std::uint64_t FileOfBits::get_StoredBitCount() const {
    // A file shorter than its header counts as holding no bits, rather than letting the
    // subtraction wrap. The cap keeps every count within the 32-bit bit numbers.
    const std::uint64_t length = std::max<std::uint64_t>(get_Length(), mHeaderLength);
    return std::min<std::uint64_t>((length - mHeaderLength) * 8, UINT32_MAX);
}

std::uint64_t FileOfBits::ReadWord(std::uint64_t inWordIndex) {
    std::uint8_t bytes[sizeof(std::uint64_t)] = {};
    Read(bytes, mHeaderLength + inWordIndex * sizeof bytes, sizeof bytes);
    // The first byte must become the lowest of the word on every processor. Bit n is then bit (n -
    // 1) % 64 of word (n - 1) / 64, as the searches assume.
    return LoadNumber<std::uint64_t>(bytes, std::endian::native == std::endian::big);
}

bool FileOfBits::ReadUnsurveyedBit(std::uint32_t inNumber) {
    return !IsKnownClear(1) && get_Bit(inNumber);
}

void FileOfBits::PrefetchBits(std::span<const std::uint32_t> inNumbers) {
    const PageBatchReader pages = BeginBatch();
    for (const std::uint32_t number : inNumbers) {
        // For 0, OffsetOf would wrap to byte 536870911 behind the header.
        if (number != 0) {
            pages.Prefetch(OffsetOf(number));
        }
    }
}

bool FileOfBits::ReadBits(std::span<const std::uint32_t> inNumbers, std::span<std::uint8_t> outBits) {
    if (IsKnownClear(inNumbers.size())) {
        std::fill_n(outBits.begin(), inNumbers.size(), 0);
        return false;
    }
    const auto [least, greatest, isRun] = SurveyNumbers(inNumbers);
    // Close means that the span in words is less than the count of numbers, so checking whole
    // words costs about as much as the single reads. For 10, 130 and 200, 190 / 64 = 2 is less
    // than 3, and words 0 to 3 are checked. A least of 0 is left out because least - 1 would wrap.
    const bool areClose = least != 0 && (greatest - least) / kWordBits < inNumbers.size();
    if (areClose && AreWordsClear((least - 1) / kWordBits, (greatest - 1) / kWordBits)) {
        std::fill_n(outBits.begin(), inNumbers.size(), 0);
        return false;
    }
    PageBatchReader pages = BeginBatch();
    if (isRun) {
        // outBits may be longer than inNumbers, and ReadRunOfBits fills all that it is given.
        ReadRunOfBits(pages, least, outBits.first(inNumbers.size()));
        return true;
    }
    std::ranges::transform(inNumbers, outBits.begin(), [&](std::uint32_t inNumber) {
        const std::uint64_t offset = OffsetOf(inNumber);
        // The test for 0 comes first, so that View is not called with the wrapped offset.
        return inNumber != 0 && (pages.View(offset / kPageSize)[offset % kPageSize] & MaskOf(inNumber)) != 0;
    });
    return true;
}

// Goes through the run in up to three parts. For 20 bits from number 3, the first byte gives 3 to
// 8, the next gives 9 to 16 in one copy, and 17 to 22 are taken singly.
void FileOfBits::ReadRunOfBits(PageBatchReader& ioPages, std::uint32_t inFirst,
                               std::span<std::uint8_t> outBits) {
    // Each byte of marks becomes its eight bits at once.
    static constexpr auto kSpread = [] {
        std::array<std::array<std::uint8_t, 8>, 256> spread{};
        for (std::size_t byte = 0; byte < spread.size(); ++byte) {
            for (std::size_t bit = 0; bit < 8; ++bit) {
                spread[byte][bit] = static_cast<std::uint8_t>(byte >> bit & 1);
            }
        }
        return spread;
    }();
    std::size_t done = 0;
    while (done < outBits.size()) {
        const auto number = static_cast<std::uint32_t>(inFirst + done);
        const std::uint64_t offset = OffsetOf(number);
        const std::uint8_t* const page = ioPages.View(offset / kPageSize);
        std::size_t at = offset % kPageSize;
        std::size_t bit = (number - 1) % 8;
        if (bit == 0) {
            for (; at < kPageSize && outBits.size() - done >= 8; ++at, done += 8) {
                std::memcpy(&outBits[done], kSpread[page[at]].data(), 8);
            }
            // The page is used up, so the next round views the one after it; page[at] would lie
            // outside this one.
            if (at == kPageSize) {
                continue;
            }
        }
        // The bits of one byte, where the run begins or ends inside it.
        for (; bit < 8 && done < outBits.size(); ++bit) {
            outBits[done++] = page[at] >> bit & 1;
        }
    }
}

// Looks at whole words, so a set bit beside the wanted numbers also makes it answer false. That
// costs the caller its shortcut but does not falsify its result.
bool FileOfBits::AreWordsClear(std::uint64_t inFirstIndex, std::uint64_t inLastIndex) {
    for (std::uint64_t index = inFirstIndex; index <= inLastIndex; ++index) {
        if (ReadWord(index) != 0) {
            return false;
        }
    }
    return true;
}

bool FileOfBits::IsKnownClear(std::size_t inReads) {
    const std::uint64_t changeCount = get_Pages().get_ChangeCount();
    if (mSurvey.changeCount != changeCount) {
        mSurvey = {.changeCount = changeCount};
    }
    if (!mSurvey.isDone) {
        // A survey reads every stored byte once. It waits until the reads since the last change have cost
        // about as much, so that a file that changes between small reads is not surveyed for each.
        mSurvey.reads += inReads;
        // With 64000 stored bits the survey waits for 1000 reads, so calls with 600 and then 500
        // start it on the second. Below 64 bits the first call does. MayHoldSetBit passes this
        // very quotient and so gets its survey at once.
        if (mSurvey.reads < get_StoredBitCount() / kWordBits) {
            return false;
        }
        // Set before the search: should HasSetBit throw, isClear is still false, and later reads
        // go on looking at the bits.
        mSurvey.isDone = true;
        mSurvey.isClear = !HasSetBit();
    }
    return mSurvey.isClear;
}

void FileOfBits::ClearBits(std::span<const std::uint32_t> inNumbers) {
    const std::uint64_t length = get_Length();
    for (std::size_t first = 0; first < inNumbers.size();) {
        const std::uint64_t start = OffsetOf(inNumbers[first]);
        // SetBit ignores 0 and grows the file for a number past its end. The length is taken once,
        // so later numbers past the old end come here too, with the same result.
        if (inNumbers[first] == 0 || start >= length) {
            SetBit(inNumbers[first++], false);
            continue;
        }
        // A mark that is clear already is left as it is; the first that is not is cleared as SetBit does.
        const std::span<const std::uint8_t> marks = ViewBytes(start);
        // Bytes of the view past the end of the file are not stored marks, and skipping them as
        // clear would leave the file too short.
        const std::uint64_t end = std::min<std::uint64_t>(start + marks.size(), length);
        std::size_t next = first;
        for (; next < inNumbers.size(); ++next) {
            const std::uint64_t offset = OffsetOf(inNumbers[next]);
            // The numbers need not ascend. One whose byte lies before the view ends this pass, and
            // the next pass starts a view from it.
            if (inNumbers[next] == 0 || offset < start || offset >= end ||
                (marks[offset - start] & MaskOf(inNumbers[next])) != 0) {
                break;
            }
        }
        if (next == first) {
            SetBit(inNumbers[first++], false);
        } else {
            first = next;
        }
    }
}

bool FileOfBits::HasSetBit() {
    const std::uint64_t end = get_Length();
    for (std::uint64_t offset = mHeaderLength; offset < end;) {
        const auto bytes =
            ViewBytes(offset).first(std::min<std::uint64_t>(kPageSize - offset % kPageSize, end - offset));
        // Eight bytes at a step: a file's first survey reads all of it, on the calling thread of the first
        // query over its column, where a byte at a step took four instructions for each.
        std::uint64_t any = 0;
        std::size_t at = 0;
        for (; at + sizeof(any) <= bytes.size(); at += sizeof(any)) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + at, sizeof(word));
            // Only whether some bit is set matters, so the byte order of the words does not. The
            // result is tested once for each stretch within a page.
            any |= word;
        }
        for (; at < bytes.size(); ++at) {
            any |= bytes[at];
        }
        if (any != 0) {
            return true;
        }
        offset += bytes.size();
    }
    return false;
}

// Number n is bit n - 1, so shifting by n drops the bits up to n itself: after 5, the first
// candidate is 6. An inversion of all ones turns clear bits into set ones, and one search serves
// both.
std::uint32_t FileOfBits::FindAfter(std::uint32_t inNumber, std::uint64_t inInversion) {
    const std::uint64_t count = get_StoredBitCount();
    std::uint64_t mask = kAllBits << inNumber % kWordBits;
    for (std::uint64_t index = inNumber / kWordBits; index * kWordBits < count; ++index, mask = kAllBits) {
        if (const std::uint64_t word = (ReadWord(index) ^ inInversion) & mask) {
            const std::uint64_t found = index * kWordBits + std::countr_zero(word) + 1;
            // The last word may reach past the stored bits, where inverted zeros look like finds.
            // With 8 stored bits, all set, a search for a clear one finds 9, which becomes 0.
            return found <= count ? static_cast<std::uint32_t>(found) : 0;
        }
    }
    return 0;
}

std::uint32_t FileOfBits::FindSetBitAfter(std::uint32_t inNumber) {
    return FindAfter(inNumber, 0);
}

std::uint32_t FileOfBits::FindClearBitAfter(std::uint32_t inNumber) {
    return FindAfter(inNumber, kAllBits);
}

std::uint32_t FileOfBits::FindSetBitBefore(std::uint64_t inNumber) {
    // Bits 1 to candidates remain to be searched. The parameter has 64 bits so that FindLastSetBit
    // can pass the count plus 1 even when the count is UINT32_MAX.
    std::uint64_t candidates = inNumber == 0 ? 0 : std::min(inNumber - 1, get_StoredBitCount());
    while (candidates > 0) {
        const std::uint64_t index = (candidates - 1) / kWordBits;
        // Keeps the bits up to candidates. For 70, index is 1 and the shift 128 - 70 = 58, which
        // leaves 6 bits, numbers 65 to 70. The shift stays between 0 and 63.
        const std::uint64_t mask = kAllBits >> ((index + 1) * kWordBits - candidates);
        if (const std::uint64_t word = ReadWord(index) & mask) {
            return static_cast<std::uint32_t>(index * kWordBits + std::bit_width(word));
        }
        candidates = index * kWordBits;
    }
    return 0;
}

// After a failed search the position stays on the last bit found, so a walk that ran off one end
// can turn back.
std::uint32_t FileOfBits::MoveWalkTo(std::uint32_t inFound) {
    if (inFound != 0) {
        mWalkPosition = inFound;
    }
    return inFound;
}

std::uint32_t FileOfBits::FindFirstSetBit() {
    return MoveWalkTo(FindSetBitAfter(0));
}

std::uint32_t FileOfBits::FindNextSetBit() {
    return MoveWalkTo(FindSetBitAfter(mWalkPosition));
}

std::uint32_t FileOfBits::FindLastSetBit() {
    return MoveWalkTo(FindSetBitBefore(get_StoredBitCount() + 1));
}

std::uint32_t FileOfBits::FindPrevSetBit() {
    return MoveWalkTo(FindSetBitBefore(mWalkPosition));
}

smart_ptr<BitSet> FileOfBits::LoadBitSet() {
    const auto count = static_cast<std::uint32_t>(get_StoredBitCount());
    if (count == 0) {
        return nullptr;
    }
    auto bits = MakeRef<BitSet>(count);
    Read(bits->get_Bytes().data(), mHeaderLength, static_cast<std::uint32_t>(bits->get_Bytes().size()));
    bits->RefreshCount_1();
    return bits;
}

void FileOfBits::SetBitCount(std::uint32_t inCount) {
    put_Length(inCount == 0 ? mHeaderLength : OffsetOf(inCount) + 1);
    // The last byte is full, or there is none, and then OffsetOf(0) must not be used.
    if (inCount % 8 == 0) {
        return;
    }
    const std::uint8_t last = Read_uchar(OffsetOf(inCount));
    // For 10 bits the mask is 2 * 2 - 1 = 3, which keeps bits 9 and 10. Left set, bits 11 to 16
    // would still count as stored, and searches would find them.
    const auto kept = static_cast<std::uint8_t>(last & (2 * MaskOf(inCount) - 1));
    if (kept != last) {
        Write_uchar(OffsetOf(inCount), kept);
    }
}

// Growing from 5 to 30 sets bits 6 to 8 singly, 9 to 24 as two whole bytes, and 25 to 30 singly.
// When the count shrinks, only SetBitCount has an effect.
void FileOfBits::SetBitCountFill(std::uint32_t inOldCount, std::uint32_t inCount, bool inFill) {
    SetBitCount(inCount);

    std::uint32_t done = inOldCount;
    while (done < inCount && done % 8 != 0) {
        SetBit(++done, inFill);
    }
    // Without this test inCount - done would wrap when the count shrinks.
    if (done < inCount) {
        const std::uint32_t wholeBytes = (inCount - done) / 8;
        FillBy(OffsetOf(done + 1), wholeBytes, inFill);
        done += wholeBytes * 8;
    }
    while (done < inCount) {
        SetBit(++done, inFill);
    }
}

}  // namespace ork
