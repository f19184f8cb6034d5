#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "ORK/prot/LowLevel/Cache/ORK_StorageLock.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure_Storage/LogicalFile/ORK_LogicalFile.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Objects/ByteOrder.h"

// Reads of many records' numbers from a file of one number of type T for each record, its pages pinned on the
// calling thread and the numbers copied out of them on the kernel's workers: for the fields' readers and for
// the sorts' maps alike.

namespace ork {

// A long scan pins tens of thousands of pages. Its lists come from the blocks that queries hand on to each
// other: from the heap, or grown or copied, they would take and give back the top of the heap at every
// query, which the system then clears again, interrupting every processor that runs one of the process's
// threads.

/// The pins of a file's pages, by page.
using PagePins = LargeVector<PageRef>;
/// The bytes of a file's pages that PinPages pinned, by page.
using PinnedPages = LargeVector<const std::uint8_t*>;

/// Called with a number of pages: each page before it that PinPages is to pin has been pinned, and its bytes
/// noted.
using PagesPinnedBefore = std::function<void(std::size_t inPage)>;

/// Pins each page of the file that inIsNeeded marks, and notes where its bytes lie; the others stay null.
/// Pinned, a page stays where it is without the cache's lock, which other threads may then take. With
/// inOnPinned, it is told how far the pages are pinned as they arrive, under the storage lock (see
/// File_Aspect_Cached::PinManyForRead), and may let other threads read the bytes of those pages meanwhile.
inline void PinPages(LogicalFile_Imp& ioFile, const std::vector<bool>& inIsNeeded, PagePins& outPins,
                     PinnedPages& outBytes, const PagesPinnedBefore* inOnPinned = nullptr) {
    outPins.resize(inIsNeeded.size());
    outBytes.resize(inIsNeeded.size());
    LargeVector<std::uint64_t> offsets;
    offsets.reserve(static_cast<std::size_t>(std::ranges::count(inIsNeeded, true)));
    for (std::size_t page = 0; page < inIsNeeded.size(); ++page) {
        if (inIsNeeded[page]) {
            offsets.push_back(page * kPageSize);
        }
    }
    // The bytes are noted in their pages' places as the pins arrive, for the readers that begin meanwhile.
    std::size_t noted = 0;
    const auto noteBytes = [&](std::size_t inPinned) {
        for (; noted < inPinned; ++noted) {
            outBytes[offsets[noted] / kPageSize] = outPins[noted].get_Bytes();
        }
    };
    const std::function<void(std::size_t)> onPinned = [&](std::size_t inPinned) {
        noteBytes(inPinned);
        (*inOnPinned)(inPinned < offsets.size() ? offsets[inPinned] / kPageSize : inIsNeeded.size());
    };
    ioFile.PinPages(offsets, std::span(outPins).first(offsets.size()), EPin::kLock,
                    inOnPinned ? &onPinned : nullptr);
    noteBytes(offsets.size());
    // Pinned into the first places, then each moved to its page's place from the last down: a page's place
    // is never before its rank among those pinned, and the places it passes over are still empty.
    for (std::size_t i = offsets.size(); i-- > 0;) {
        const std::size_t page = offsets[i] / kPageSize;
        if (page != i) {
            outPins[page] = std::move(outPins[i]);
        }
    }
}

/// Lets go of pages that PinPages pinned, under one taking of the lock: each unpinning would take it by
/// itself.
inline void UnpinPages(PagePins& ioPins) {
    PageRef::ReleaseAll(ioPins);
    ioPins.clear();
}

/// PinPages for the pages that hold one of the records.
template <class T>
void PinPagesOf(LogicalFile_Imp& ioFile, std::span<const RecID> inRecIDs, PagePins& outPins,
                PinnedPages& outBytes) {
    constexpr std::uint32_t kPerPage = kPageSize / sizeof(T);
    const std::size_t pageCount = (ioFile.get_Length() + kPageSize - 1) / kPageSize;
    // Records as many as a quarter of the file's slots, spread as those of a join's larger side are, lie on
    // every page: pinning them all costs less than looking at millions of records to find which, and pins no
    // more than a read of the whole file would.
    const bool isEveryPage = inRecIDs.size() >= std::uint64_t{pageCount} * kPerPage / 4;
    std::vector<bool> isNeeded(pageCount, isEveryPage);
    for (const RecID recID : isEveryPage ? std::span<const RecID>() : inRecIDs) {
        if (const std::uint32_t page = (recID - 1) / kPerPage; page < pageCount) {
            isNeeded[page] = true;
        }
    }
    PinPages(ioFile, isNeeded, outPins, outBytes);
}

/// How many records ahead a read of scattered records asks for the page of a later one.
inline constexpr std::size_t kReadAhead = 16;
/// The same for such a read on the calling thread alone, which can keep more misses on their way at once
/// than each of several threads that share the machine's memory.
inline constexpr std::size_t kReadAheadAlone = 128;

/// Asks for the line of a record's number among pages pinned by PinPagesOf, so that the waits of records
/// read at random overlap; RecID 0 and records past the end ask for nothing. Inlined always, since the
/// compiler takes a call to a function that only fetches ahead for one without effects, and drops it: so it
/// did with a lambda that the workers' loops called.
template <class T>
[[gnu::always_inline]] inline void AskForNumber(const std::uint8_t* const* inPages, std::uint64_t inSlotCount,
                                                RecID inRecID) {
    constexpr std::uint32_t kPerPage = kPageSize / sizeof(T);
    if (const std::uint32_t slot = inRecID - 1; slot < inSlotCount) {
        __builtin_prefetch(inPages[slot / kPerPage] + slot % kPerPage * sizeof(T));
    }
}

/// Copying the number of a record in its order costs a load, so that waking the workers pays from more
/// records than for records at random, which each wait for memory.
inline constexpr std::size_t kRecordsInOrderToReadShared = std::size_t{1} << 17;

/// Records in their order that lie at most this many slots apart on the average fill the stretch from the
/// first to the last, whose pages are then all pinned.
inline constexpr std::uint64_t kMostSlotsPerRecordInOrder = 8;

/// So many records spread over a file are read from their pages pinned first on the calling thread alone too:
/// the pins cost a little for each page, where a batch would look each record's page up in the cache and
/// wait for the lines of its tables and of the page's header, and keep fewer misses on their way at once.
inline constexpr std::size_t kScatteredRecordsToPin = std::size_t{1} << 20;

/// Reads the numbers of many records, each handed to inPut with its place, on the kernel's workers as well as
/// the calling thread, from their pages pinned first. Records spread over a file (inIsScattered) each wait
/// for memory, at about one in kReadAhead with the fetches ahead, and several threads draw more from it at
/// once; records in their order are bound by the speed of memory, which one thread does not use up. False
/// where the records stay on this thread (unless they are kScatteredRecordsToPin or more spread over the
/// file), where the cache could not hold their pages beside others, or where records said to be in their
/// order were not: then they are still to be read. RecID 0 reads as 0.
template <class T, bool inIsScattered, class Put>
bool ReadNumbersSharedInto(LogicalFile_Imp& inFile, std::span<const RecID> inRecIDs, const Put& inPut,
                           std::size_t inFrom) {
    constexpr std::uint32_t kPerPage = kPageSize / sizeof(T);
    const std::size_t ranges = CountRangesToShareOut(inRecIDs.size(), inFrom);
    const bool isPinnedAlone = inIsScattered && inRecIDs.size() >= kScatteredRecordsToPin;
    if ((ranges == 1 && !isPinnedAlone) || !inFile.get_FitsCacheTwice()) {
        return false;
    }
    PagePins pins;
    PinnedPages bytes;
    if constexpr (inIsScattered) {
        PinPagesOf<T>(inFile, inRecIDs, pins, bytes);
    } else {
        // Records in their order need the pages from the first one's to the last one's, which are pinned
        // without a look at each record; one that lies on a page not pinned, as it would out of order, sends
        // the read to the calling thread after all.
        const RecID first = inRecIDs.front();
        const RecID last = inRecIDs.back();
        if (first == 0 || last < first || last - first >= kMostSlotsPerRecordInOrder * inRecIDs.size()) {
            return false;
        }
        std::vector<bool> isNeeded((inFile.get_Length() + kPageSize - 1) / kPageSize);
        for (std::size_t page = (first - 1) / kPerPage;
             page <= (last - 1) / kPerPage && page < isNeeded.size(); ++page) {
            isNeeded[page] = true;
        }
        PinPages(inFile, isNeeded, pins, bytes);
    }
    // Past the last page of the file, numbers read as 0, as a page reader gives them; RecID 0 wraps round to
    // a slot past the end of any file.
    const std::uint64_t slotCount = std::uint64_t{bytes.size()} * kPerPage;
    const bool swap = inFile.get_NeedByteSwap();
    std::atomic<bool> isMissing = false;
    const std::size_t ahead = ranges == 1 ? kReadAheadAlone : kReadAhead;
    ShareOutRanges(inRecIDs.size(), ranges, [&](std::size_t, std::size_t inFirst, std::size_t inEnd) {
        const std::uint8_t* const* const pages = bytes.data();
        if constexpr (inIsScattered) {
            for (std::size_t at = inFirst; at < std::min(inFirst + ahead, inEnd); ++at) {
                AskForNumber<T>(pages, slotCount, inRecIDs[at]);
            }
        }
        bool missed = false;
        for (std::size_t at = inFirst; at < inEnd; ++at) {
            if constexpr (inIsScattered) {
                if (at + ahead < inEnd) {
                    AskForNumber<T>(pages, slotCount, inRecIDs[at + ahead]);
                }
            }
            const std::uint32_t slot = inRecIDs[at] - 1;
            const std::uint8_t* const page = slot < slotCount ? pages[slot / kPerPage] : nullptr;
            if constexpr (!inIsScattered) {
                missed |= slot < slotCount && !page;
            }
            inPut(at, page ? LoadNumber<T>(page + slot % kPerPage * sizeof(T), swap) : T{0});
        }
        if (missed) {
            isMissing.store(true, std::memory_order_relaxed);
        }
    });
    UnpinPages(pins);
    return !isMissing.load(std::memory_order_relaxed);
}

/// How many records a part of ReadNumbersSharedInOrder holds: a slot for each of the parts that the workers
/// fill ahead of the calling thread's taking stays in the processor's larger caches.
inline constexpr std::size_t kRecordsOfPartInOrder = std::size_t{1} << 15;

/// The numbers of a list of records spread over the file, read as ReadNumbersSharedInto reads them, handed to
/// inTake a part at a time in the list's order on the calling thread, while the kernel's workers copy out
/// the parts after it; a NULL mark beside each number, set for RecID 0 alone, which reads as 0. False, having
/// read nothing, where the list is too short to share out or the cache could not hold the file's pages
/// beside others.
template <class T, class Result>
bool ReadNumbersSharedInOrder(LogicalFile_Imp& inFile, std::span<const RecID> inRecIDs,
                              const std::function<void(std::span<const Result> inNumbers,
                                                       std::span<const std::uint8_t> inNulls)>& inTake) {
    constexpr std::uint32_t kPerPage = kPageSize / sizeof(T);
    if (CountRangesToShareOut(inRecIDs.size()) == 1 || !inFile.get_FitsCacheTwice()) {
        return false;
    }
    PagePins pins;
    PinnedPages bytes;
    PinPagesOf<T>(inFile, inRecIDs, pins, bytes);
    const std::uint64_t slotCount = std::uint64_t{bytes.size()} * kPerPage;
    const bool swap = inFile.get_NeedByteSwap();
    constexpr std::size_t kSize = kRecordsOfPartInOrder;
    const std::size_t parts = (inRecIDs.size() + kSize - 1) / kSize;
    // Two slots for each task, so that every task fills one while the calling thread takes another.
    const std::size_t slots = std::min(parts, 2 * CountSortTasks());
    const LargeBuffer<Result> numbers = MakeLargeBuffer<Result>(slots * kSize);
    const LargeBuffer<std::uint8_t> nulls = MakeLargeBuffer<std::uint8_t>(slots * kSize);
    const auto fill = [&](std::size_t inPart, std::size_t inSlot) {
        const std::size_t first = inPart * kSize;
        const std::size_t end = std::min(first + kSize, inRecIDs.size());
        Result* const out = numbers.get() + inSlot * kSize;
        std::uint8_t* const marks = nulls.get() + inSlot * kSize;
        const std::uint8_t* const* const pages = bytes.data();
        for (std::size_t at = first; at < std::min(first + kReadAhead, end); ++at) {
            AskForNumber<T>(pages, slotCount, inRecIDs[at]);
        }
        for (std::size_t at = first; at < end; ++at) {
            if (at + kReadAhead < end) {
                AskForNumber<T>(pages, slotCount, inRecIDs[at + kReadAhead]);
            }
            // RecID 0 wraps round to a slot past the end of any file, where numbers read as 0.
            const std::uint32_t slot = inRecIDs[at] - 1;
            const std::uint8_t* const page = slot < slotCount ? pages[slot / kPerPage] : nullptr;
            out[at - first] =
                page ? static_cast<Result>(LoadNumber<T>(page + slot % kPerPage * sizeof(T), swap))
                     : Result{0};
            marks[at - first] = inRecIDs[at] == 0 ? 1 : 0;
        }
    };
    const auto take = [&](std::size_t inPart, std::size_t inSlot) {
        const std::size_t count = std::min(kSize, inRecIDs.size() - inPart * kSize);
        inTake(std::span<const Result>(numbers.get() + inSlot * kSize, count),
               std::span<const std::uint8_t>(nulls.get() + inSlot * kSize, count));
    };
    ShareOutInOrder(parts, slots, fill, take);
    UnpinPages(pins);
    return true;
}

/// ReadNumbersSharedInto, each number put at its place in outNumbers.
template <class T, bool inIsScattered, class Result>
bool ReadNumbersShared(LogicalFile_Imp& inFile, std::span<const RecID> inRecIDs, std::span<Result> outNumbers,
                       std::size_t inFrom) {
    return ReadNumbersSharedInto<T, inIsScattered>(
        inFile, inRecIDs,
        [outNumbers](std::size_t inAt, T inNumber) { outNumbers[inAt] = static_cast<Result>(inNumber); },
        inFrom);
}

}  // namespace ork
