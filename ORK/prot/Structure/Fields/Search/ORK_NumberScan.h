#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "ORK/prot/LowLevel/Cache/ORK_PageBatchReader.h"
#include "ORK/prot/LowLevel/Cache/ORK_StorageLock.h"
#include "ORK/prot/Structure/Fields/Search/ORK_ValuePredicates.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_PinnedReads.h"
#include "ORK/prot/Structure_Storage/LogicalFile/ORK_LogicalFile.h"
#include "ORK/publ/Field/ORK_FieldTypes.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Threads/AheadJob.h"
#include "ZShared/Values/OrderedSum.h"

// Typed loops over a file that holds one number of type T for each record.

namespace ork {

/// The numbers from low to high, both included.
template <class T>
struct Interval {
    T low;
    T high;

    /// The ends of the type's order. NaN comes after every number.
    static constexpr T kLowest =
        std::is_integral_v<T> ? std::numeric_limits<T>::min() : -std::numeric_limits<T>::infinity();
    static constexpr T kHighest =
        std::is_integral_v<T> ? std::numeric_limits<T>::max() : std::numeric_limits<T>::quiet_NaN();

    static bool IsNaN(T inNumber) { return inNumber != inNumber; }
    static bool IsBelow(T inLeft, T inRight) {
        return inLeft < inRight || (IsNaN(inRight) && !IsNaN(inLeft));
    }

    /// The neighbours of a number in that order, if it has them.
    static std::optional<T> Next(T inNumber) {
        if (!IsBelow(inNumber, kHighest)) {
            return std::nullopt;
        }
        if constexpr (std::is_integral_v<T>) {
            return static_cast<T>(inNumber + 1);
        } else {
            return inNumber == -kLowest ? kHighest : std::nextafter(inNumber, -kLowest);
        }
    }

    static std::optional<T> Previous(T inNumber) {
        if (inNumber == kLowest) {
            return std::nullopt;
        }
        if constexpr (std::is_integral_v<T>) {
            return static_cast<T>(inNumber - 1);
        } else {
            return IsNaN(inNumber) ? -kLowest : std::nextafter(inNumber, kLowest);
        }
    }
};

/// What a filter accepts, as disjoint intervals in ascending order.
template <class T>
std::vector<Interval<T>> ToIntervals(const Predicate_Field_ValuesAndRanges& inFilter) {
    using Span = Interval<T>;
    const auto numberOf = [](const I_Value& inValue) { return LoadNumber<T>(inValue.get_Data().data()); };
    std::vector<Span> spans;
    for (const smart_ptr<I_Value>& value : inFilter.get_Values()) {
        spans.push_back({numberOf(*value), numberOf(*value)});
    }
    for (const smart_ptr<Range>& range : inFilter.get_Ranges()) {
        std::optional<T> low = Span::kLowest;
        std::optional<T> high = Span::kHighest;
        if (const I_Value* left = range->get_LeftValue()) {
            low = range->get_IncludeLeft() ? numberOf(*left) : Span::Next(numberOf(*left));
        }
        if (const I_Value* right = range->get_RightValue()) {
            high = range->get_IncludeRight() ? numberOf(*right) : Span::Previous(numberOf(*right));
        }
        if (low && high && !Span::IsBelow(*high, *low)) {
            spans.push_back({*low, *high});
        }
    }

    std::ranges::sort(spans, Span::IsBelow, &Span::low);
    std::vector<Span> merged;
    for (const Span& span : spans) {
        if (merged.empty() || Span::IsBelow(merged.back().high, span.low)) {
            merged.push_back(span);
        } else {
            merged.back().high = std::max(merged.back().high, span.high, Span::IsBelow);
        }
    }
    return merged;
}

/// The 64 numbers of a word of 32-bit integers in the machine's byte order, widened to 64 bits.
void WidenWordOfIntegers(const std::uint8_t* inSlots, std::int64_t (&outNumbers)[BitSet::kWordBits]);

/// A bit for each of 64 numbers. A test of one number writes a byte for each first, which lets the compiler
/// use vector instructions; a test of a word takes the 64 numbers widened to 64 bits and gives the word
/// itself.
template <class T, class Test>
BitSet::Word TestWordOfNumbers(const std::uint8_t* inSlots, bool inSwap, const Test& inTest) {
    if constexpr (std::is_same_v<T, std::int32_t> && !std::is_invocable_v<const Test&, T>) {
        if (!inSwap) {
            std::int64_t widened[BitSet::kWordBits];
            WidenWordOfIntegers(inSlots, widened);
            return inTest(std::span<const std::int64_t, BitSet::kWordBits>(widened));
        }
    }
    T numbers[BitSet::kWordBits];
    std::memcpy(numbers, inSlots, sizeof numbers);
    if (inSwap) {
        std::ranges::transform(numbers, numbers, SwapBytes<T>);
    }
    if constexpr (std::is_invocable_v<const Test&, T>) {
        std::uint8_t passes[BitSet::kWordBits];
        for (std::size_t i = 0; i < BitSet::kWordBits; ++i) {
            passes[i] = inTest(numbers[i]);
        }
        return BitSet::GatherBytes(passes);
    } else {
        std::int64_t widened[BitSet::kWordBits];
        std::ranges::copy(numbers, widened);
        return inTest(std::span<const std::int64_t, BitSet::kWordBits>(widened));
    }
}

/// The pages of a file of inBytesPerWord bytes for each word of records that hold a record of a set's words;
/// those past the end of the file are left out.
inline std::vector<bool> FindPagesOfWords(const LogicalFile_Imp& inFile,
                                          std::span<const BitSet::Word> inWords,
                                          std::uint64_t inBytesPerWord) {
    const std::size_t wordsPerPage = kPageSize / inBytesPerWord;
    const std::size_t pageCount = std::min<std::size_t>((inFile.get_Length() + kPageSize - 1) / kPageSize,
                                                        (inWords.size() + wordsPerPage - 1) / wordsPerPage);
    std::vector<bool> isNeeded(pageCount);
    for (std::size_t page = 0; page < pageCount; ++page) {
        const std::size_t first = page * wordsPerPage;
        isNeeded[page] =
            std::ranges::any_of(inWords.subspan(first, std::min(wordsPerPage, inWords.size() - first)),
                                [](BitSet::Word inWord) { return inWord != 0; });
    }
    return isNeeded;
}

/// The pages that hold a record of a set's words in a file of inBytesPerWord bytes for each word of records
/// (Of<T> for one number of type T a record), pinned for as long as this lives: here at once or, where
/// inIsDeferred, by Pin, which a read calls while its workers begin on the pages pinned first.
class StPinnedWordPages {
public:
    template <class T>
    static StPinnedWordPages Of(LogicalFile_Imp& ioFile, std::span<const BitSet::Word> inWords,
                                bool inIsDeferred = false) {
        return StPinnedWordPages(ioFile, inWords, BitSet::kWordBits * sizeof(T), inIsDeferred);
    }
    StPinnedWordPages(LogicalFile_Imp& ioFile, std::span<const BitSet::Word> inWords,
                      std::uint64_t inBytesPerWord, bool inIsDeferred)
        : mFile(ioFile),
          mWordCount(inWords.size()),
          mWordsPerPage(kPageSize / inBytesPerWord),
          mIsNeeded(FindPagesOfWords(ioFile, inWords, inBytesPerWord)) {
        if (!inIsDeferred) {
            try {
                Pin();
            } catch (...) {
                UnpinPages(mPins);
                throw;
            }
        }
    }
    StPinnedWordPages(const StPinnedWordPages&) = delete;
    StPinnedWordPages& operator=(const StPinnedWordPages&) = delete;
    ~StPinnedWordPages() { UnpinPages(mPins); }

    /// Pins the pages, where they are not yet, on the calling thread. inOnReady, where given, is told how
    /// many of the set's first words have their pages pinned each time more have, under the storage lock,
    /// and last with them all; their bytes may then be read on any thread.
    void Pin(const std::function<void(std::size_t inReadyWords)>* inOnReady = nullptr) {
        if (!mIsPinned) {
            mIsPinned = true;
            const PagesPinnedBefore onPinned = [&](std::size_t inPage) {
                (*inOnReady)(inPage >= mIsNeeded.size() ? mWordCount
                                                        : std::min(mWordCount, inPage * mWordsPerPage));
            };
            PinPages(mFile, mIsNeeded, mPins, mBytes, inOnReady ? &onPinned : nullptr);
        } else if (inOnReady) {
            (*inOnReady)(mWordCount);
        }
    }

    LogicalFile_Imp& get_File() const { return mFile; }
    /// The bytes of each page, by page; those that Pin has yet to pin are null.
    const PinnedPages& get_Bytes() const { return mBytes; }

private:
    LogicalFile_Imp& mFile;
    std::size_t mWordCount;
    std::size_t mWordsPerPage;
    std::vector<bool> mIsNeeded;
    bool mIsPinned = false;
    PagePins mPins;
    PinnedPages mBytes;
};

/// Removes from the words from inFirst to inEnd of a set those records whose number fails a test, in place:
/// what a read by parts does to each part first, where a search's test goes with it.
using PartFilter = std::function<void(std::size_t inFirst, std::size_t inEnd)>;

/// The numbers of the word inAt of a set among the pages of a file pinned in order; past the last page of the
/// file, numbers that read as 0, as a page's view gives them.
template <class T>
[[gnu::always_inline]] inline const std::uint8_t* NumbersOfWordIn(const PinnedPages& inBytes,
                                                                  std::size_t inAt) {
    constexpr std::uint64_t kBytesPerWord = BitSet::kWordBits * sizeof(T);
    constexpr std::size_t kWordsPerPage = kPageSize / kBytesPerWord;
    static constexpr std::uint8_t kZeros[kBytesPerWord] = {};
    const std::size_t page = inAt / kWordsPerPage;
    return page < inBytes.size() ? inBytes[page] + inAt % kWordsPerPage * kBytesPerWord : kZeros;
}

/// Calls inUse(filter, pages) with a PartFilter that tests the numbers of a file for the records of ioWords,
/// from its pages, and those pages, which the use pins (StPinnedWordPages::Pin) before the filter first runs
/// and which stay pinned for as long as the call lasts; any thread may run the filter on parts of its own
/// once their pages are pinned.
template <class T, class Test, class Use>
void UsePartFilter(LogicalFile_Imp& inFile, std::span<BitSet::Word> ioWords, const Test& inTest,
                   Use&& inUse) {
    StPinnedWordPages pages = StPinnedWordPages::Of<T>(inFile, ioWords, true);
    const PinnedPages& bytes = pages.get_Bytes();
    const bool swap = inFile.get_NeedByteSwap();
    const PartFilter filter = [&](std::size_t inFirst, std::size_t inEnd) {
        for (std::size_t at = inFirst; at < inEnd; ++at) {
            if (ioWords[at] != 0) {
                ioWords[at] &= TestWordOfNumbers<T>(NumbersOfWordIn<T>(bytes, at), swap, inTest);
            }
        }
    };
    inUse(filter, pages);
}

/// A test of each record's number costs a few instructions, and waking the workers and pinning the pages
/// pays from fewer records than a pass that only moves items.
inline constexpr std::size_t kRecordsToFilterShared = std::size_t{1} << 18;

/// FilterNumbers without a limit, on the kernel's workers as well as the calling thread, each range of
/// words testing its own, from pages pinned for them: a long scan is bound by the speed of memory, which
/// one thread does not use up. False, and nothing tested, where the records stay on this thread or the
/// cache could not hold the file's pages beside others.
template <class T, class Test>
bool FilterNumbersShared(LogicalFile_Imp& inFile, std::span<BitSet::Word> ioWords, const Test& inTest) {
    const std::size_t ranges =
        CountRangesToShareOut(ioWords.size() * BitSet::kWordBits, kRecordsToFilterShared);
    if (ranges == 1 || !inFile.get_FitsCacheTwice()) {
        return false;
    }
    UsePartFilter<T>(inFile, ioWords, inTest, [&](const PartFilter& inFilter, StPinnedWordPages& ioPages) {
        ioPages.Pin();
        ShareOutRanges(ioWords.size(), ranges, [&](std::size_t, std::size_t inFirst, std::size_t inEnd) {
            inFilter(inFirst, inEnd);
        });
    });
    return true;
}

/// Removes from ioRecords those whose number fails the test. Pages without a record are not read, nor
/// those that follow once inLimit records have passed.
template <class T, class Test>
void FilterNumbers(LogicalFile_Imp& inFile, BitSet& ioRecords, std::uint32_t inLimit, const Test& inTest) {
    constexpr std::uint64_t kBytesPerWord = BitSet::kWordBits * sizeof(T);
    static_assert(kPageSize % kBytesPerWord == 0, "the numbers of one word must lie in one page");
    if (inLimit == kNoRecordLimit && FilterNumbersShared<T>(inFile, ioRecords.get_Words(), inTest)) {
        ioRecords.RefreshCount_1();
        return;
    }
    const bool swap = inFile.get_NeedByteSwap();
    std::uint64_t offset = 0;
    std::uint32_t count = 0;
    for (BitSet::Word& word : ioRecords.get_Words()) {
        if (count >= inLimit) {
            word = 0;
        } else if (word != 0) {
            word &= TestWordOfNumbers<T>(inFile.ViewBytes(offset).data(), swap, inTest);
            count += std::popcount(word);
        }
        offset += kBytesPerWord;
    }
    ioRecords.RefreshCount_1();
}

/// Calls inUse with the test of a number that tells whether it lies in one of the intervals: one range, as
/// most conditions are, is tested without a search.
template <class T, class Use>
void UseIntervalTest(std::span<const Interval<T>> inIntervals, Use&& inUse) {
    using Span = Interval<T>;
    if (inIntervals.size() != 1 || Span::IsNaN(inIntervals[0].low)) {
        inUse([inIntervals](T inNumber) {
            const auto span = std::ranges::lower_bound(inIntervals, inNumber, Span::IsBelow, &Span::high);
            return span != inIntervals.end() && !Span::IsBelow(inNumber, span->low);
        });
        return;
    }
    const Span span = inIntervals[0];
    if (Span::IsNaN(span.high)) {
        inUse([span](T inNumber) { return !(inNumber < span.low); });
    } else {
        inUse([span](T inNumber) { return (inNumber >= span.low) & (inNumber <= span.high); });
    }
}

template <class T>
void FilterByIntervals(LogicalFile_Imp& inFile, BitSet& ioRecords, std::uint32_t inLimit,
                       std::span<const Interval<T>> inIntervals) {
    UseIntervalTest<T>(inIntervals,
                       [&](const auto& inTest) { FilterNumbers<T>(inFile, ioRecords, inLimit, inTest); });
}

/// The records of a part of a read by parts: enough that handing a part over costs little beside it, few
/// enough that the parts in flight stay in the processors' caches.
inline constexpr std::size_t kWordsPerNumberPart = 256;

/// How many of the kernel's workers copy the parts of a read by parts out at most.
inline constexpr std::size_t kTasksToReadNumberParts = 8;

/// Whether ReadNumberParts may read a set of so many words from the file, with inPinnedBytes pinned in the
/// cache for the whole read (the file's own, and those of another file read along).
inline bool CanReadNumberParts(const LogicalFile_Imp& inFile, std::size_t inWordCount,
                               std::uint64_t inPinnedBytes = 0) {
    return CountRangesToShareOut(inWordCount * BitSet::kWordBits, kRecordsToFilterShared) > 1 &&
           inFile.FitsCacheTwice(std::max(inPinnedBytes, inFile.get_Length()));
}

/// The 64 numbers of a word, in their order, as ReadNumberParts hands them over.
template <class T, class Result>
void CopyWordOfNumbers(const std::uint8_t* inNumbers, bool inSwap, Result* outNumbers) {
    if constexpr (std::is_same_v<T, Result>) {
        if (!inSwap) {
            std::memcpy(outNumbers, inNumbers, BitSet::kWordBits * sizeof(T));
            return;
        }
    }
    // Apart, each loop widens its numbers several at a step.
    if (inSwap) {
        for (std::size_t i = 0; i < BitSet::kWordBits; ++i) {
            outNumbers[i] = static_cast<Result>(LoadNumber<T>(inNumbers + i * sizeof(T), true));
        }
    } else {
        for (std::size_t i = 0; i < BitSet::kWordBits; ++i) {
            outNumbers[i] = static_cast<Result>(LoadNumber<T>(inNumbers + i * sizeof(T), false));
        }
    }
}

/// The numbers of the records that inWord holds, in their order, written from outNumbers on; answers how
/// many. Every record of a full word, as a read of a whole table meets them, is a run that the compiler
/// copies several numbers at a step, without a bit's search each.
template <class T, class Result>
[[gnu::always_inline]] inline std::size_t CopyNumbersOfWord(BitSet::Word inWord,
                                                            const std::uint8_t* inNumbers, bool inSwap,
                                                            Result* outNumbers) {
    if (inWord == ~BitSet::Word{0}) {
        CopyWordOfNumbers<T>(inNumbers, inSwap, outNumbers);
        return BitSet::kWordBits;
    }
    Result* out = outNumbers;
    for (; inWord != 0; inWord &= inWord - 1) {
        *out++ = static_cast<Result>(LoadNumber<T>(inNumbers + std::countr_zero(inWord) * sizeof(T), inSwap));
    }
    return static_cast<std::size_t>(out - outNumbers);
}

/// Hands inUse the numbers of the records of the words from inFirst to inEnd that inWordOf gives, in their
/// order, a run of at most kRunSize that stays in the processor's nearest cache at a time, with the word
/// after the run's last. Where a run begins, inInPlace may give the kRunSize numbers of the kRunWords words
/// from there where they lie, which are then not copied.
template <class T, std::size_t kRunSize, std::size_t kRunWords, class WordOf, class NumbersOf, class InPlace,
          class Use>
[[gnu::always_inline]] inline void ForEachRunOfNumbers(std::size_t inFirst, std::size_t inEnd,
                                                       const WordOf& inWordOf, const NumbersOf& inNumbersOf,
                                                       bool inSwap, const InPlace& inInPlace,
                                                       const Use& inUse) {
    double run[kRunSize];
    std::size_t count = 0;
    for (std::size_t at = inFirst; at < inEnd; ++at) {
        if constexpr (kRunWords != 0) {
            if (count == 0) {
                if (const double* inPlace = inInPlace(at, inEnd)) {
                    inUse(std::span<const double>(inPlace, kRunSize), at + kRunWords);
                    at += kRunWords - 1;
                    continue;
                }
            }
        }
        const BitSet::Word word = inWordOf(at);
        if (word == 0) {
            continue;
        }
        if (count + BitSet::kWordBits > kRunSize) {
            inUse(std::span<const double>(run, count), at);
            count = 0;
        }
        count += CopyNumbersOfWord<T>(word, inNumbersOf(at), inSwap, run + count);
    }
    if (count != 0) {
        inUse(std::span<const double>(run, count), inEnd);
    }
}

/// The reals of the records of a set's words added to ioSum and counted, in the records' order and exactly as
/// adding them one by one would, with inFilter, inKept and inFilterPages as ReadNumberParts takes them. The
/// thread that fills a part copies its numbers out of the pinned pages a run at a time into a buffer on its
/// own stack, and sums each run on the grid of the binade that the sum is likely to be in at the run's start;
/// the calling thread continues the sum by those runs where it can (ContinueOrderedSum), which in a long sum
/// is all but the runs that cross a power of two, and adds the others one by one from the pages. No part's
/// numbers are kept: a first read makes no fresh memory for them.
///
/// The pages are pinned while the parts are filled: those of the first parts as soon as they arrive, while
/// the calling thread pins the rest, so that a first read's sum runs beside the reads of the file that it
/// would otherwise wait for. The takes follow once every page is pinned, each part's runs waiting for them in
/// a place of its own.
template <class T>
void SumNumberParts(LogicalFile_Imp& inFile, std::span<const BitSet::Word> inWords,
                    const PartFilter* inFilter, std::span<const BitSet::Word> inKept,
                    StPinnedWordPages* inFilterPages, RealSum& ioSum) {
    constexpr std::uint64_t kBytesPerWord = BitSet::kWordBits * sizeof(T);
    const std::size_t partCount = (inWords.size() + kWordsPerNumberPart - 1) / kWordsPerNumberPart;
    // A part's place is small, so that every part of a long read has its own, up to a bound past which the
    // fills wait for the takes.
    constexpr std::size_t kMostSlots = 4096;
    const std::size_t slots = std::max<std::size_t>(1, std::min(partCount, kMostSlots));
    const bool isFilterFile = inFilterPages && &inFilterPages->get_File() == &inFile;
    std::optional<StPinnedWordPages> ownPages;
    if (!isFilterFile) {
        ownPages.emplace(inFile, inWords, kBytesPerWord, true);
    }
    StPinnedWordPages& pages = isFilterFile ? *inFilterPages : *ownPages;
    const PinnedPages& bytes = pages.get_Bytes();
    const bool swap = inFile.get_NeedByteSwap();
    const auto numbersOf = [&](std::size_t inAt) { return NumbersOfWordIn<T>(bytes, inAt); };
    const auto keptWord = [&](std::size_t inAt) {
        return inKept.empty() ? inWords[inAt] : inWords[inAt] & (inAt < inKept.size() ? inKept[inAt] : 0);
    };
    // The kept records' numbers, none of whose runs is read where it lies.
    constexpr std::size_t kRunSize = 16 * BitSet::kWordBits;
    const auto forEachRun = [&](std::size_t inFirst, std::size_t inEnd, const auto& inUse) {
        const auto noneInPlace = [](std::size_t, std::size_t) -> const double* { return nullptr; };
        ForEachRunOfNumbers<T, kRunSize, 0>(inFirst, inEnd, keptWord, numbersOf, swap, noneInPlace, inUse);
    };
    // Each run of a part on the grid of the binade that the sum is likely to be in at the run's start, so
    // that a part whose sum crosses a power of two is continued but for the run that crosses it. Every run
    // but a part's last holds more than kRunSize less a word's numbers, so a part has at most kMostRuns.
    static constexpr std::size_t kMostRuns =
        kWordsPerNumberPart * BitSet::kWordBits / (kRunSize - BitSet::kWordBits) + 1;
    struct PartOnGrid {
        std::array<GridSum, kMostRuns> runs;
        /// The word after each run's last.
        std::array<std::size_t, kMostRuns> ends;
        std::size_t runCount = 0;
        std::uint32_t count = 0;
    };
    std::vector<PartOnGrid> parts(slots);
    // The sum as last taken, and after how many parts, from which a filling thread guesses the sum at the
    // start of its own part, taking each part between for the mean of the whole parts filled so far, or,
    // before any is, for as much as its own, which a sample of its first run tells; then each run's start by
    // the runs before it. A first read's fills run far ahead of the takes, which begin only once every page
    // is pinned, and one sample times many parts would miss the binade for whole parts. A wrong guess costs
    // a run added one by one, nothing more.
    std::atomic<double> takenSum = 0;
    std::atomic<std::size_t> takenParts = 0;
    std::atomic<double> filledSum = 0;
    std::atomic<std::size_t> filledParts = 0;
    // The filter's pages, where they are another file's, are pinned first and whole.
    const auto pinPages = [&](const std::function<void(std::size_t inReadyParts)>& inReady) {
        if (inFilterPages && !isFilterFile) {
            inFilterPages->Pin();
        }
        const std::function<void(std::size_t)> onReady = [&](std::size_t inReadyWords) {
            inReady(inReadyWords >= inWords.size() ? partCount : inReadyWords / kWordsPerNumberPart);
        };
        pages.Pin(&onReady);
    };
    ShareOutInOrder(
        partCount, slots,
        [&](std::size_t inPart, std::size_t inSlot) {
            const std::size_t first = inPart * kWordsPerNumberPart;
            const std::size_t end = std::min(inWords.size(), first + kWordsPerNumberPart);
            if (inFilter) {
                (*inFilter)(first, end);
            }
            PartOnGrid& part = parts[inSlot];
            part.runCount = 0;
            part.count = 0;
            double guess = 0;
            double start = 0;
            forEachRun(first, end, [&](std::span<const double> inRun, std::size_t inEnd) {
                if (part.runCount == 0) {
                    const std::size_t filled = filledParts.load(std::memory_order_relaxed);
                    double partSum = 0;
                    if (filled != 0) {
                        partSum = filledSum.load(std::memory_order_relaxed) / static_cast<double>(filled);
                    } else {
                        constexpr std::size_t kSampleStep = 16;
                        double sample = 0;
                        for (std::size_t at = 0; at < inRun.size(); at += kSampleStep) {
                            sample += inRun[at];
                        }
                        partSum = sample * kSampleStep * static_cast<double>(end - first) /
                                  static_cast<double>(inEnd - first);
                    }
                    const std::size_t taken = takenParts.load(std::memory_order_relaxed);
                    guess = takenSum.load(std::memory_order_relaxed) +
                            partSum * static_cast<double>(inPart - std::min(taken, inPart));
                    start = guess;
                }
                GridSum sum;
                int exponent = 0;
                if (FindSumBinade(guess, exponent)) {
                    sum = SumOnGrid(inRun, exponent);
                }
                if (sum.isOnGrid) {
                    guess += std::ldexp(static_cast<double>(sum.total), exponent - 52);
                } else {
                    for (const double number : inRun) {
                        guess += number;
                    }
                }
                part.runs[part.runCount] = sum;
                part.ends[part.runCount++] = inEnd;
                part.count += static_cast<std::uint32_t>(inRun.size());
            });
            if (part.runCount != 0 && end - first == kWordsPerNumberPart && std::isfinite(guess - start)) {
                filledSum.fetch_add(guess - start, std::memory_order_relaxed);
                filledParts.fetch_add(1, std::memory_order_relaxed);
            }
        },
        [&](std::size_t inPart, std::size_t inSlot) {
            const PartOnGrid& part = parts[inSlot];
            double sum = ioSum.sum;
            for (std::size_t run = 0; run < part.runCount; ++run) {
                if (!ContinueOrderedSum(sum, part.runs[run])) {
                    const std::size_t runFirst = run == 0 ? inPart * kWordsPerNumberPart : part.ends[run - 1];
                    forEachRun(runFirst, part.ends[run], [&](std::span<const double> inRun, std::size_t) {
                        for (const double number : inRun) {
                            sum += number;
                        }
                    });
                }
            }
            ioSum.sum = sum;
            ioSum.count += part.count;
            takenSum.store(sum, std::memory_order_relaxed);
            takenParts.store(inPart + 1, std::memory_order_relaxed);
        },
        pinPages);
}

/// The groups of a run as four-byte numbers, those of a byte widened into ioRoom, which holds as many.
template <class Rank, std::size_t kRoom>
std::span<const std::uint32_t> WidenGroups(std::span<const Rank> inGroups,
                                           std::array<std::uint32_t, kRoom>& ioRoom) {
    if constexpr (std::is_same_v<Rank, std::uint32_t>) {
        return inGroups;
    } else {
        const std::size_t count = std::min(inGroups.size(), kRoom);
        std::copy_n(inGroups.begin(), count, ioRoom.begin());
        return std::span(ioRoom).first(count);
    }
}

/// The reals of the records of a set's words added to the sums of their groups and counted, inGroups[row]
/// the group of the set's row-th record, below ioSums.size() (at most kMostGroupsOnGrid), each group's sum in
/// the records' order and exactly as adding its numbers one by one would. As in SumNumberParts, the thread
/// that fills a part copies its numbers out of the pinned pages a run at a time and sums each group's numbers
/// of the run on the grid of the binade that the group's sum is likely to be in at the run's start
/// (SumGroupsOnGrid), in one pass over the run; the calling thread continues each group's sum by its runs,
/// and adds a group's numbers of a run that it cannot continue one by one from the pages. So a grouping by
/// few groups is summed on all the workers, its rows in their own order. False, having added nothing, where
/// inGroups does not hold a group for each record, or there are more groups than that. The groups may be
/// bytes, which each run widens for its sums.
template <class T, class Rank>
bool SumGroupedNumberParts(LogicalFile_Imp& inFile, std::span<const BitSet::Word> inWords,
                           std::span<const Rank> inGroups, std::span<RealSum> ioSums) {
    constexpr std::uint64_t kBytesPerWord = BitSet::kWordBits * sizeof(T);
    constexpr std::size_t kWordsPerPage = kPageSize / kBytesPerWord;
    const std::size_t groupCount = ioSums.size();
    if (groupCount == 0 || groupCount > kMostGroupsOnGrid) {
        return false;
    }
    const std::size_t partCount = (inWords.size() + kWordsPerNumberPart - 1) / kWordsPerNumberPart;
    // The row of each part's first record.
    std::vector<std::size_t> firstRows(partCount + 1);
    for (std::size_t part = 0; part < partCount; ++part) {
        std::size_t count = 0;
        for (const BitSet::Word word :
             inWords.subspan(part * kWordsPerNumberPart)
                 .first(std::min(kWordsPerNumberPart, inWords.size() - part * kWordsPerNumberPart))) {
            count += static_cast<std::size_t>(std::popcount(word));
        }
        firstRows[part + 1] = firstRows[part] + count;
    }
    if (firstRows.back() != inGroups.size()) {
        return false;
    }
    // Every part has a place of its own, so that the calling thread adds the numbers of a part that a task
    // has yet to finish one by one rather than wait for a task that the machine holds up.
    const std::size_t slots = std::max<std::size_t>(1, partCount);
    StPinnedWordPages pages(inFile, inWords, kBytesPerWord, true);
    const PinnedPages& bytes = pages.get_Bytes();
    const bool swap = inFile.get_NeedByteSwap();
    const auto numbersOf = [&](std::size_t inAt) { return NumbersOfWordIn<T>(bytes, inAt); };
    // Runs four times as long as a sole sum's, since each holds a sum for every group: a run is a few
    // microseconds of adding, which one that crosses a power of two costs again on the calling thread.
    constexpr std::size_t kRunWords = 64;
    constexpr std::size_t kRunSize = kRunWords * BitSet::kWordBits;
    // A run of whole words of reals stored as the machine holds them, whose pages lie side by side in memory,
    // is summed where it lies.
    const auto viewInPlace = [&](std::size_t inAt, std::size_t inEnd) -> const double* {
        if constexpr (std::is_same_v<T, double> && kWordsPerPage <= kRunWords &&
                      kRunWords % kWordsPerPage == 0) {
            if (swap || inAt % kRunWords != 0 || inAt + kRunWords > inEnd ||
                (inAt + kRunWords) / kWordsPerPage > bytes.size()) {
                return nullptr;
            }
            for (std::size_t at = inAt; at < inAt + kRunWords; ++at) {
                if (inWords[at] != ~BitSet::Word{0}) {
                    return nullptr;
                }
            }
            const std::size_t page = inAt / kWordsPerPage;
            for (std::size_t next = 1; next < kRunWords / kWordsPerPage; ++next) {
                if (bytes[page + next] != bytes[page] + next * kPageSize) {
                    return nullptr;
                }
            }
            return reinterpret_cast<const double*>(bytes[page]);
        } else {
            return nullptr;
        }
    };
    const auto forEachRun = [&](std::size_t inFirst, std::size_t inEnd, const auto& inUse) {
        const auto wordOf = [&](std::size_t inAt) { return inWords[inAt]; };
        ForEachRunOfNumbers<T, kRunSize, kRunWords>(inFirst, inEnd, wordOf, numbersOf, swap, viewInPlace,
                                                    inUse);
    };
    static constexpr std::size_t kMostRuns =
        kWordsPerNumberPart * BitSet::kWordBits / (kRunSize - BitSet::kWordBits) + 1;
    struct RunOnGrid {
        std::array<GridSum, kMostGroupsOnGrid> sums;
        std::array<std::uint32_t, kMostGroupsOnGrid> counts;
        /// The word after the run's last.
        std::size_t end;
    };
    struct PartOnGrid {
        std::array<RunOnGrid, kMostRuns> runs;
        std::size_t runCount = 0;
    };
    std::vector<PartOnGrid> parts(slots);
    // Each group's sum as last taken, and after how many parts, and what the whole parts filled so far added
    // to it, from which a filling thread guesses the group's sum at the start of its own part as
    // SumNumberParts guesses its sole sum.
    std::array<std::atomic<double>, kMostGroupsOnGrid> takenSums{};
    std::atomic<std::size_t> takenParts = 0;
    std::array<std::atomic<double>, kMostGroupsOnGrid> filledSums{};
    std::atomic<std::size_t> filledParts = 0;
    const auto pinPages = [&](const std::function<void(std::size_t inReadyParts)>& inReady) {
        const std::function<void(std::size_t)> onReady = [&](std::size_t inReadyWords) {
            inReady(inReadyWords >= inWords.size() ? partCount : inReadyWords / kWordsPerNumberPart);
        };
        pages.Pin(&onReady);
    };
    // The sums after a part, from which the parts after it guess theirs.
    const auto keepSums = [&](std::size_t inPart, const std::array<double, kMostGroupsOnGrid>& inSums) {
        for (std::size_t group = 0; group < groupCount; ++group) {
            ioSums[group].sum = inSums[group];
            takenSums[group].store(inSums[group], std::memory_order_relaxed);
        }
        takenParts.store(inPart + 1, std::memory_order_relaxed);
    };
    ShareOutInOrder(
        partCount, slots,
        [&](std::size_t inPart, std::size_t inSlot) {
            const std::size_t first = inPart * kWordsPerNumberPart;
            const std::size_t end = std::min(inWords.size(), first + kWordsPerNumberPart);
            PartOnGrid& part = parts[inSlot];
            part.runCount = 0;
            std::array<double, kMostGroupsOnGrid> guesses{};
            std::array<double, kMostGroupsOnGrid> starts{};
            std::size_t row = firstRows[inPart];
            std::array<std::uint32_t, kRunSize> widened;
            forEachRun(first, end, [&](std::span<const double> inRun, std::size_t inEnd) {
                const std::span<const std::uint32_t> groups =
                    WidenGroups(inGroups.subspan(row, inRun.size()), widened);
                if (part.runCount == 0) {
                    const std::size_t filled = filledParts.load(std::memory_order_relaxed);
                    std::array<double, kMostGroupsOnGrid> partSums{};
                    if (filled != 0) {
                        for (std::size_t group = 0; group < groupCount; ++group) {
                            partSums[group] = filledSums[group].load(std::memory_order_relaxed) /
                                              static_cast<double>(filled);
                        }
                    } else {
                        constexpr std::size_t kSampleStep = 16;
                        for (std::size_t at = 0; at < inRun.size(); at += kSampleStep) {
                            partSums[groups[at]] += inRun[at];
                        }
                        for (double& partSum : partSums) {
                            partSum = partSum * kSampleStep * static_cast<double>(end - first) /
                                      static_cast<double>(inEnd - first);
                        }
                    }
                    const std::size_t taken = takenParts.load(std::memory_order_relaxed);
                    const auto between = static_cast<double>(inPart - std::min(taken, inPart));
                    for (std::size_t group = 0; group < groupCount; ++group) {
                        guesses[group] =
                            takenSums[group].load(std::memory_order_relaxed) + partSums[group] * between;
                    }
                    starts = guesses;
                }
                std::array<int, kMostGroupsOnGrid> exponents;
                for (std::size_t group = 0; group < groupCount; ++group) {
                    if (!FindSumBinade(guesses[group], exponents[group])) {
                        exponents[group] = kNoSumBinade;
                    }
                }
                RunOnGrid& out = part.runs[part.runCount++];
                SumGroupsOnGrid(inRun, groups, std::span(exponents).first(groupCount),
                                std::span(out.sums).first(groupCount),
                                std::span(out.counts).first(groupCount));
                out.end = inEnd;
                unsigned offGrid = 0;
                for (std::size_t group = 0; group < groupCount; ++group) {
                    if (out.sums[group].isOnGrid) {
                        guesses[group] += std::ldexp(static_cast<double>(out.sums[group].total),
                                                     out.sums[group].exponent - 52);
                    } else if (out.counts[group] != 0) {
                        offGrid |= 1U << group;
                    }
                }
                if (offGrid != 0) {
                    for (std::size_t at = 0; at < inRun.size(); ++at) {
                        if ((offGrid >> groups[at] & 1U) != 0) {
                            guesses[groups[at]] += inRun[at];
                        }
                    }
                }
                row += inRun.size();
            });
            if (part.runCount != 0 && end - first == kWordsPerNumberPart) {
                for (std::size_t group = 0; group < groupCount; ++group) {
                    if (std::isfinite(guesses[group] - starts[group])) {
                        filledSums[group].fetch_add(guesses[group] - starts[group],
                                                    std::memory_order_relaxed);
                    }
                }
                filledParts.fetch_add(1, std::memory_order_relaxed);
            }
        },
        [&](std::size_t inPart, std::size_t inSlot) {
            const PartOnGrid& part = parts[inSlot];
            std::array<double, kMostGroupsOnGrid> sums{};
            for (std::size_t group = 0; group < groupCount; ++group) {
                sums[group] = ioSums[group].sum;
            }
            std::size_t row = firstRows[inPart];
            for (std::size_t run = 0; run < part.runCount; ++run) {
                const RunOnGrid& ofRun = part.runs[run];
                unsigned oneByOne = 0;
                for (std::size_t group = 0; group < groupCount; ++group) {
                    if (ofRun.counts[group] != 0 && !ContinueOrderedSum(sums[group], ofRun.sums[group])) {
                        oneByOne |= 1U << group;
                    }
                    ioSums[group].count += ofRun.counts[group];
                }
                const std::size_t runFirst = run == 0 ? inPart * kWordsPerNumberPart : part.runs[run - 1].end;
                if (oneByOne != 0) {
                    std::size_t at = row;
                    forEachRun(runFirst, ofRun.end, [&](std::span<const double> inRun, std::size_t) {
                        for (const double number : inRun) {
                            const std::uint32_t group = inGroups[at++];
                            if ((oneByOne >> group & 1U) != 0) {
                                sums[group] += number;
                            }
                        }
                    });
                }
                for (std::size_t group = 0; group < groupCount; ++group) {
                    row += ofRun.counts[group];
                }
            }
            keepSums(inPart, sums);
        },
        pinPages,
        [&](std::size_t inPart) {
            std::array<double, kMostGroupsOnGrid> sums{};
            for (std::size_t group = 0; group < groupCount; ++group) {
                sums[group] = ioSums[group].sum;
            }
            std::size_t row = firstRows[inPart];
            const std::size_t first = inPart * kWordsPerNumberPart;
            forEachRun(first, std::min(inWords.size(), first + kWordsPerNumberPart),
                       [&](std::span<const double> inRun, std::size_t) {
                           for (const double number : inRun) {
                               const std::uint32_t group = inGroups[row++];
                               sums[group] += number;
                               ++ioSums[group].count;
                           }
                       });
            keepSums(inPart, sums);
        });
    return true;
}

/// ReadNumberParts of numbers stored as they are handed over, without a filter or records kept besides: the
/// calling thread alone hands inTake the numbers of whole words as they lie in the pinned pages, as many at
/// once as lie side by side in memory, and copies only the numbers of words that are not whole. A first read
/// makes no fresh memory for them, and no worker copies what the taker could read in place.
///
/// Where the pages must first be read, the words whose pages have arrived are handed over while the kernel's
/// threads read the rest, so that a first read's fold runs beside its reads instead of after them; inTake is
/// then called under the storage lock, and must not use the cache.
template <class T>
void TakeNumbersInPlace(LogicalFile_Imp& inFile, std::span<const BitSet::Word> inWords,
                        const std::function<void(std::span<const T>)>& inTake) {
    constexpr std::uint64_t kBytesPerWord = BitSet::kWordBits * sizeof(T);
    constexpr std::size_t kWordsPerPage = kPageSize / kBytesPerWord;
    StPinnedWordPages pages = StPinnedWordPages::Of<T>(inFile, inWords, true);
    const PinnedPages& bytes = pages.get_Bytes();
    static constexpr T kZeros[BitSet::kWordBits] = {};
    const T* runStart = nullptr;
    std::size_t runCount = 0;
    const auto flush = [&] {
        if (runCount != 0) {
            inTake(std::span<const T>(runStart, runCount));
            runCount = 0;
        }
    };
    T some[BitSet::kWordBits];
    // The words before this one have been handed over.
    std::size_t taken = 0;
    const auto takeUpTo = [&](std::size_t inEnd) {
        for (; taken < inEnd; ++taken) {
            BitSet::Word word = inWords[taken];
            if (word == 0) {
                flush();
                continue;
            }
            // A page's numbers lie in the machine's order at offsets that are multiples of their size, and
            // past the last page of the file they read as 0.
            const std::size_t page = taken / kWordsPerPage;
            const T* const numbers =
                page < bytes.size()
                    ? reinterpret_cast<const T*>(bytes[page] + taken % kWordsPerPage * kBytesPerWord)
                    : kZeros;
            if (word == ~BitSet::Word{0}) {
                if (runCount != 0 && numbers != runStart + runCount) {
                    flush();
                }
                if (runCount == 0) {
                    runStart = numbers;
                }
                runCount += BitSet::kWordBits;
                continue;
            }
            flush();
            std::size_t count = 0;
            for (; word != 0; word &= word - 1) {
                some[count++] = numbers[std::countr_zero(word)];
            }
            inTake(std::span<const T>(some, count));
        }
        flush();
    };
    // Told once, with every word, where the pages were all in memory: the fold then runs after the pins,
    // outside the lock, as it always did.
    const std::function<void(std::size_t)> onReady = [&](std::size_t inReadyWords) {
        if (inReadyWords < inWords.size()) {
            takeUpTo(inReadyWords);
        }
    };
    pages.Pin(&onReady);
    takeUpTo(inWords.size());
}

/// Hands inTake the numbers of the records of a set's words, in their order, a part of the words at a time,
/// on the calling thread, while the kernel's workers copy the numbers of the parts after it out of their
/// pages, pinned first: a fold that must keep the records' order, as a sum of reals does, is left only the
/// adding. Past the end of the file numbers read as 0. Only where CanReadNumberParts. Numbers that need no
/// copy are handed over in place (TakeNumbersInPlace), a run of whole words that lie side by side at a time.
///
/// With inFilter, each part's words are first tested by it, in place, on the thread that fills the part,
/// and the numbers of the records that it keeps are handed over: a search and the fold over what it finds
/// touch each page once. With inKept, only the records that it also holds are read. inFilterPages, given with
/// inFilter, are the pages that it tests, which the read pins before it fills a part, and reads its own
/// numbers from where they are those of inFile.
///
/// With ioSum, reals are added to it and counted instead of handed to inTake, as SumNumberParts adds them.
template <class T, class Result>
void ReadNumberParts(LogicalFile_Imp& inFile, std::span<const BitSet::Word> inWords,
                     const std::function<void(std::span<const Result>)>& inTake,
                     const PartFilter* inFilter = nullptr, std::span<const BitSet::Word> inKept = {},
                     StPinnedWordPages* inFilterPages = nullptr, RealSum* ioSum = nullptr) {
    if constexpr (std::is_same_v<Result, double>) {
        if (ioSum) {
            return SumNumberParts<T>(inFile, inWords, inFilter, inKept, inFilterPages, *ioSum);
        }
    }
    if constexpr (std::is_same_v<T, Result>) {
        if (!inFilter && inKept.empty() && !inFile.get_NeedByteSwap()) {
            return TakeNumbersInPlace<T>(inFile, inWords, inTake);
        }
    }
    constexpr std::uint64_t kBytesPerWord = BitSet::kWordBits * sizeof(T);
    // Copying a part out takes a fraction of the time that adding its numbers does, so that a few tasks keep
    // ahead of the adding; more would only wait for their slots, on processors that others could use. Testing
    // each part first costs several times the adding, which every task is then needed for.
    const std::size_t slots =
        2 * (inFilter ? CountSortTasks() : std::min<std::size_t>(CountSortTasks(), kTasksToReadNumberParts));
    constexpr std::size_t kSlotSize = kWordsPerNumberPart * BitSet::kWordBits;
    // A filter often keeps a small share of each part, so its slots start at an eighth of a part, which the
    // system faults in only where they are written; a part that keeps more goes to a full slot of its own,
    // made the first time one is needed.
    constexpr std::size_t kSmallSlotSize = kSlotSize / 8;
    const std::size_t slotSize = inFilter ? kSmallSlotSize : kSlotSize;
    // The slots are new memory in a process's first read, which the system clears at its first write while
    // every task that meets it waits: a kernel thread faults the full ones in while the pages are pinned.
    LargeBuffer<Result> buffer;
    AheadJob makingBuffer;
    if (inFilter) {
        buffer = MakeLargeBuffer<Result>(slots * slotSize);
    } else {
        makingBuffer.Start([&buffer, count = slots * kSlotSize] {
            buffer = MakeLargeBuffer<Result>(count);
            FaultInMemory(buffer.get(), count * sizeof(Result));
        });
    }
    // The full slots lie in huge pages, which the system clears whole at the first touch, once for each
    // thread that meets a fresh page at the same moment, and keeps only one of them. So the slots take turns
    // over the pages, and the first part that needs one in a page faults in the whole page while the others
    // that need it wait: each page is cleared once, and the pages side by side.
    const std::size_t fullPages =
        std::max<std::size_t>(1, slots * kSlotSize * sizeof(Result) / kHugePageSize);
    const std::size_t fullPageSize = (slots + fullPages - 1) / fullPages * kSlotSize;
    LargeBuffer<Result> fullBuffer;
    std::once_flag madeFullBuffer;
    const std::unique_ptr<std::once_flag[]> faultedFullPages(new std::once_flag[fullPages]);
    const auto fullSlot = [&](std::size_t inSlot) {
        std::call_once(madeFullBuffer,
                       [&] { fullBuffer = MakeLargeBuffer<Result>(fullPages * fullPageSize); });
        Result* const page = fullBuffer.get() + inSlot % fullPages * fullPageSize;
        std::call_once(faultedFullPages[inSlot % fullPages],
                       [page, fullPageSize] { FaultInMemory(page, fullPageSize * sizeof(Result)); });
        return page + inSlot / fullPages * kSlotSize;
    };
    if (inFilterPages) {
        inFilterPages->Pin();
    }
    const bool isFilterFile = inFilterPages && &inFilterPages->get_File() == &inFile;
    std::optional<StPinnedWordPages> ownPages;
    if (!isFilterFile) {
        ownPages.emplace(inFile, inWords, kBytesPerWord, false);
    }
    makingBuffer.Finish();
    const PinnedPages& bytes = (isFilterFile ? *inFilterPages : *ownPages).get_Bytes();
    const bool swap = inFile.get_NeedByteSwap();
    std::vector<std::size_t> counts(slots);
    std::vector<const Result*> starts(slots);
    const auto keptWord = [&](std::size_t inAt) {
        return inKept.empty() ? inWords[inAt] : inWords[inAt] & (inAt < inKept.size() ? inKept[inAt] : 0);
    };
    ShareOutInOrder((inWords.size() + kWordsPerNumberPart - 1) / kWordsPerNumberPart, slots,
                    [&](std::size_t inPart, std::size_t inSlot) {
                        Result* start = buffer.get() + inSlot * slotSize;
                        const std::size_t first = inPart * kWordsPerNumberPart;
                        const std::size_t end = std::min(inWords.size(), first + kWordsPerNumberPart);
                        if (inFilter) {
                            (*inFilter)(first, end);
                            // The records that the filter kept bound those read, and the processor's own
                            // instruction counts them where it has one.
                            const auto kept = inWords.subspan(first, end - first);
                            if (BitSet::CountBitsOf(kept) > kSmallSlotSize) {
                                start = fullSlot(inSlot);
                            }
                        }
                        starts[inSlot] = start;
                        Result* out = start;
                        for (std::size_t at = first; at < end; ++at) {
                            const BitSet::Word word = keptWord(at);
                            if (word == 0) {
                                continue;
                            }
                            out += CopyNumbersOfWord<T>(word, NumbersOfWordIn<T>(bytes, at), swap, out);
                        }
                        counts[inSlot] = static_cast<std::size_t>(out - start);
                    },
                    [&](std::size_t, std::size_t inSlot) {
                        inTake(std::span<const Result>(starts[inSlot], counts[inSlot]));
                    });
}

/// The processor's unit of memory.
inline constexpr std::size_t kLineSize = 64;

/// Reads the numbers of records that follow each other a page at a time.
template <class T, class Result>
void ReadNumbersOfRun(PageBatchReader& ioPages, RecID inFirst, bool inSwap, std::span<Result> outNumbers) {
    constexpr std::uint32_t kPerPage = kPageSize / sizeof(T);
    std::uint32_t slot = inFirst - 1;
    for (std::size_t done = 0; done < outNumbers.size();) {
        const std::uint8_t* page = ioPages.View(slot / kPerPage) + slot % kPerPage * sizeof(T);
        const std::size_t count = std::min<std::size_t>(kPerPage - slot % kPerPage, outNumbers.size() - done);
        // A page in the cache lies anywhere in memory, and the processor only learns to fetch its lines
        // ahead once it has waited for a few of them: asking for all of them first overlaps those waits.
        for (std::size_t line = 0; line < count * sizeof(T); line += kLineSize) {
            __builtin_prefetch(page + line);
        }
        if constexpr (std::is_same_v<T, Result>) {
            if (!inSwap) {
                std::memcpy(&outNumbers[done], page, count * sizeof(T));
                done += count;
                slot += static_cast<std::uint32_t>(count);
                continue;
            }
        }
        // Apart, each loop widens its numbers several at a step.
        if (inSwap) {
            for (std::size_t i = 0; i < count; ++i) {
                outNumbers[done + i] = static_cast<Result>(LoadNumber<T>(page + i * sizeof(T), true));
            }
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                outNumbers[done + i] = static_cast<Result>(LoadNumber<T>(page + i * sizeof(T), false));
            }
        }
        done += count;
        slot += static_cast<std::uint32_t>(count);
    }
}

/// Reads the numbers of records a page at a time: those that follow each other in one page, as records in
/// their order do, are read without a look at which page each lies in. RecID 0 reads as 0.
template <class T, bool inSwap, class Result>
void ReadNumbersByPage(PageBatchReader& ioPages, std::span<const RecID> inRecIDs,
                       std::span<Result> outNumbers) {
    constexpr std::uint32_t kPerPage = kPageSize / sizeof(T);
    for (std::size_t i = 0; i < inRecIDs.size();) {
        if (inRecIDs[i] == 0) [[unlikely]] {
            outNumbers[i++] = 0;
            continue;
        }
        const std::uint32_t pageNumber = (inRecIDs[i] - 1) / kPerPage;
        const std::uint8_t* page = ioPages.View(pageNumber);
        const std::uint64_t first = std::uint64_t{pageNumber} * kPerPage + 1;
        // RecID 0, as any record before the page, lies past its end in 64 bits.
        for (std::uint64_t place = 0; i < inRecIDs.size() && (place = inRecIDs[i] - first) < kPerPage; ++i) {
            outNumbers[i] = static_cast<Result>(LoadNumber<T>(page + place * sizeof(T), inSwap));
        }
    }
}

/// Reads the numbers of scattered records a group at a time: the pages of the group's records are found, and
/// the lines of their headers and numbers asked for, before any number is read, so that the waits for memory
/// overlap as far as the processor allows and each record's page is looked up once. A group with a record
/// whose page is not in memory, or lies past the end of the file, reads page by page, which loads it. RecID 0
/// reads as 0.
template <class T, bool inSwap, class Result>
void ReadScatteredNumbers(PageBatchReader& ioPages, std::span<const RecID> inRecIDs,
                          std::span<Result> outNumbers) {
    constexpr std::uint32_t kPerPage = kPageSize / sizeof(T);
    // Enough for the misses that a processor keeps on their way at once, few enough that the lines asked
    // for stay in its nearest cache until they are read.
    constexpr std::size_t kGroupSize = 128;
    std::array<PageHeader*, kGroupSize> headers;
    const std::uint8_t* page = nullptr;
    std::uint32_t pageNumber = UINT32_MAX;
    std::uint64_t foundCount = 0;
    for (std::size_t first = 0; first < inRecIDs.size(); first += kGroupSize) {
        const std::span<const RecID> group =
            inRecIDs.subspan(first, std::min(kGroupSize, inRecIDs.size() - first));
        bool isInMemory = true;
        for (std::size_t at = 0; at < group.size(); ++at) {
            // RecID 0 wraps round to a slot past the end of any file.
            const std::uint32_t slot = group[at] - 1;
            PageHeader* header = ioPages.FindInMemory(slot / kPerPage);
            headers[at] = header;
            if (header) {
                __builtin_prefetch(header, 1);
                __builtin_prefetch(FindBytes(*header) + slot % kPerPage * sizeof(T));
            } else {
                isInMemory &= group[at] == 0;
            }
        }
        for (std::size_t at = 0; at < group.size(); ++at) {
            Result& number = outNumbers[first + at];
            if (group[at] == 0) [[unlikely]] {
                number = 0;
                continue;
            }
            const std::uint32_t slot = group[at] - 1;
            if (slot / kPerPage != pageNumber) {
                pageNumber = slot / kPerPage;
                foundCount += isInMemory ? 1 : 0;
                page =
                    isInMemory ? PageBatchReader::ViewFoundUncounted(*headers[at]) : ioPages.View(pageNumber);
            }
            number = static_cast<Result>(LoadNumber<T>(page + slot % kPerPage * sizeof(T), inSwap));
        }
    }
    ioPages.CountFound(foundCount);
}

/// With inFetchesAhead, the records are read as scattered ones, which costs a little for each record and pays
/// only where they change pages every few records.
template <class T, bool inFetchesAhead, class Result>
void ReadNumbersOf(LogicalFile_Imp& inFile, std::span<const RecID> inRecIDs, std::span<Result> outNumbers) {
    const bool swap = inFile.get_NeedByteSwap();
    PageBatchReader pages = inFile.BeginBatch();
    if constexpr (inFetchesAhead) {
        return swap ? ReadScatteredNumbers<T, true>(pages, inRecIDs, outNumbers)
                    : ReadScatteredNumbers<T, false>(pages, inRecIDs, outNumbers);
    }
    if (IsRunOfRecords(inRecIDs)) {
        return ReadNumbersOfRun<T>(pages, inRecIDs.front(), swap, outNumbers);
    }
    return swap ? ReadNumbersByPage<T, true>(pages, inRecIDs, outNumbers)
                : ReadNumbersByPage<T, false>(pages, inRecIDs, outNumbers);
}

/// ReadNumbersOf a batch at a time: a batch holds the cache's lock, which a long read lets go between them.
template <class T, bool inFetchesAhead, class Result>
void ReadNumbersInBatches(LogicalFile_Imp& inFile, std::span<const RecID> inRecIDs,
                          std::span<Result> outNumbers) {
    for (std::size_t first = 0; first < inRecIDs.size(); first += kRecordBatchSize) {
        const std::size_t count = std::min(kRecordBatchSize, inRecIDs.size() - first);
        ReadNumbersOf<T, inFetchesAhead>(inFile, inRecIDs.subspan(first, count),
                                         outNumbers.subspan(first, count));
    }
}

/// RecID 0 reads as 0.
template <class T, class Result>
void ReadNumbers(LogicalFile_Imp& inFile, std::span<const RecID> inRecIDs, std::span<Result> outNumbers) {
    // Records read at random, as a join's columns read those of its larger table, would wait for memory one
    // after the other. A batch whose records lie more pages apart than one for every kReadAhead records
    // fetches ahead, so that those waits overlap, and millions of them are shared out; records in order read
    // as they are. Of many records, the first thousand tell, by a few of them spread over the thousand: the
    // two ends alone of records at random lie close now and then.
    const std::span<const RecID> first = inRecIDs.first(std::min<std::size_t>(inRecIDs.size(), 1024));
    std::uint64_t apart = 0;
    if (!first.empty()) {
        constexpr std::size_t kSamples = 8;
        RecID least = first.front();
        RecID greatest = first.front();
        for (std::size_t sample = 1; sample <= kSamples; ++sample) {
            const RecID recID = first[(first.size() - 1) * sample / kSamples];
            least = std::min(least, recID);
            greatest = std::max(greatest, recID);
        }
        apart = greatest - least;
    }
    if (apart / (kPageSize / sizeof(T)) * kReadAhead <= first.size()) {
        if (inRecIDs.size() < kRecordsInOrderToReadShared ||
            !ReadNumbersShared<T, false>(inFile, inRecIDs, outNumbers, kRecordsInOrderToReadShared)) {
            ReadNumbersInBatches<T, false>(inFile, inRecIDs, outNumbers);
        }
    } else if (!ReadNumbersShared<T, true>(inFile, inRecIDs, outNumbers, kItemsToShareOut)) {
        ReadNumbersInBatches<T, true>(inFile, inRecIDs, outNumbers);
    }
}

}  // namespace ork
