#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <type_traits>

#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_NotUnique_Page.h"

namespace ork {
namespace {

/// How many entries a search for the next key of a batch steps over one by one before it bisects the rest.
constexpr std::uint32_t kSteppedEntries = 8;

}  // namespace

[[gnu::always_inline]] inline bool Index_NotUnique_Page::CannotGather(bool inIsRemoval) const {
    if (!mGathered.empty()) {
        return mGathersRemovals != inIsRemoval || mGatheredPage != mNumber;
    }
    // A chain, a list in the order given and keys of varying size are left to the changes one by one.
    return mNumber == 0 || mValueCount == 0 || mListOrder != EListOrder::kAscending || mKeyStride == 0 ||
           !mKeyOffsets.empty() || get_IsBig();
}

template <class Comparison>
[[gnu::always_inline]] inline bool Index_NotUnique_Page::FindEntryAmong(const std::byte* inKeys,
                                                                        std::size_t inStride,
                                                                        std::uint32_t inCount,
                                                                        const Comparison& inComparison,
                                                                        std::uint32_t& ioEntry) {
    // Keys of a batch come in ascending order, mostly a few entries apart. Those of a page whose changes are
    // gathered lie at equal distances.
    const auto compare = [&](std::uint32_t inEntry) {
        return inComparison.CompareWith(inKeys + inEntry * inStride);
    };
    std::uint32_t entry = ioEntry;
    const std::uint32_t stepsEnd = std::min(inCount, entry + kSteppedEntries);
    int order = 1;
    while (entry < stepsEnd && (order = compare(entry)) > 0) {
        ++entry;
    }
    ioEntry = entry;
    // A step that stopped short of the end stopped at the entry, and knows whether it holds the key.
    if (entry < stepsEnd) {
        return order == 0;
    }
    for (std::uint32_t end = inCount; entry < end;) {
        const std::uint32_t middle = entry + (end - entry) / 2;
        if (compare(middle) > 0) {
            entry = middle + 1;
        } else {
            end = middle;
        }
    }
    ioEntry = entry;
    return entry < inCount && compare(entry) == 0;
}

[[gnu::always_inline]] inline bool Index_NotUnique_Page::FindGatheredEntry(const KeySearch& inSearch,
                                                                           std::uint32_t& outEntry) {
    if (mGathered.empty()) {
        const KeyPlace place = PlaceOnPage(inSearch);
        outEntry = place.entry;
        return place.isFound;
    }
    outEntry = mGathered.back().entry;
    return inSearch.WithSettledComparison(
        [&](const auto& inComparison) { return FindEntryFrom(inComparison, outEntry); });
}

[[gnu::always_inline]] inline std::uint32_t Index_NotUnique_Page::PlaceInGatheredList(std::uint32_t inEntry,
                                                                                      std::uint32_t inFirst,
                                                                                      std::uint32_t inEnd,
                                                                                      RecID inRecID) const {
    // A batch's records of one key come in ascending order, so the search goes on from the place of the one
    // gathered before it, where the list's own records below lie below this one too.
    if (!mGathered.empty() && mGathered.back().entry == inEntry) {
        inFirst = std::clamp(mGathered.back().place, inFirst, inEnd);
    }
    // The next is mostly a few places on, and a walk there costs less than a bisection's setting out, each of
    // whose steps waits for the one before.
    const std::uint32_t walkEnd = std::min(inEnd, inFirst + 2 * kSteppedEntries);
    // The byte order is settled for the walk rather than tested at each place, and the walk keeps its
    // address in hand rather than the page's members.
    const auto walk = [&](auto inSwap) {
        const std::byte* address = RecIDAddress(inFirst);
        const std::ptrdiff_t stride = mRecIDStride;
        std::uint32_t place = inFirst;
        while (place < walkEnd && LoadNumber<std::uint32_t>(address, inSwap.value) < inRecID) {
            ++place;
            address += stride;
        }
        inFirst = place;
    };
    mSwap ? walk(std::true_type()) : walk(std::false_type());
    if (inFirst < walkEnd || inFirst == inEnd) {
        return inFirst;
    }
    return LowerBoundOfRecID(inFirst, inEnd, inRecID);
}

[[gnu::always_inline]] inline std::uint32_t Index_NotUnique_Page::GatheredListOffset(std::uint32_t inEntry) {
    if (mGathered.empty()) {
        mGatheredOffset = get_ListOffset(inEntry);
    } else if (mGatheredEntry < inEntry) {
        // The counts lie at equal distances; the sum is kept in hand until the walk ends.
        const auto walk = [&](auto inSwap) {
            const std::byte* address = EvenCountAddress(mGatheredEntry);
            const std::size_t stride = mKeyStride;
            std::uint32_t offset = mGatheredOffset;
            for (std::uint32_t entry = mGatheredEntry; entry < inEntry; ++entry) {
                offset += LoadNumber<std::uint32_t>(address, inSwap.value);
                address += stride;
            }
            mGatheredOffset = offset;
        };
        mSwap ? walk(std::true_type()) : walk(std::false_type());
    }
    if (inEntry != mGatheredEntry || mGathered.empty()) {
        mRemovedFromEntry = 0;
    }
    mGatheredEntry = inEntry;
    return mGatheredOffset;
}

[[gnu::always_inline]] inline bool Index_NotUnique_Page::GatherRemovalAt(std::uint32_t inEntry, RecID inRecID,
                                                                         bool& outRemovesKey) {
    const std::uint32_t first = GatheredListOffset(inEntry);
    const std::uint32_t count = Read32(EvenCountAddress(inEntry));
    if (count == 0 || std::uint64_t{first} + count > mRecIDCount) {
        return false;
    }
    // A record that the list lacks, or one whose removal is gathered already, is for DeleteKey to report.
    const std::uint32_t place = PlaceInGatheredList(inEntry, first, first + count, inRecID);
    if (place == first + count || get_RecID(place) != inRecID ||
        (!mGathered.empty() && mGathered.back().place >= place)) {
        return false;
    }
    // Each removal one by one is followed by a look at whether the page is to go or to be merged, which
    // nothing gathered may need.
    const bool removesKey = mRemovedFromEntry + 1 == count;
    const std::size_t freed = mFreedBytes + kRecIDSize + (removesKey ? mKeyStride : 0);
    if (mGathered.size() + 1 >= mRecIDCount ||
        (mNumber != mFile.get_FirstDataPage() && IsUnderfull(get_FreeSpace() + freed))) {
        return false;
    }
    if (mGathered.empty()) {
        mGatheredPage = mNumber;
        mGathersRemovals = true;
    }
    mGathered.push_back({inEntry, place, inRecID});
    ++mRemovedFromEntry;
    mFreedBytes = freed;
    outRemovesKey = removesKey;
    return true;
}

bool Index_NotUnique_Page::GatherRemoval(const KeySearch& inSearch, RecID inRecID, bool& outRemovesKey) {
    std::uint32_t entry = 0;
    return !CannotGather(true) && FindGatheredEntry(inSearch, entry) &&
           GatherRemovalAt(entry, inRecID, outRemovesKey);
}

std::size_t Index_NotUnique_Page::GatherMoreRemovals(std::span<const std::uint64_t> inOrdinals,
                                                     std::span<const RecID> inRecIDs, std::size_t inMost,
                                                     std::uint32_t& ioRemovedKeys) {
    std::size_t gathered = 0;
    if (mGathered.empty() || CannotGather(true)) {
        return gathered;
    }
    const std::size_t count = std::min({inOrdinals.size(), inRecIDs.size(), inMost});
    // Each key is sought as a search made from it would seek it, without the key's bytes or the search.
    KeySearch::WithSettledOrdinals(mFormat, [&](const auto& inComparisonOf) {
        const auto gather = [&](auto inSwap) {
            gathered = GatherRemovalsInLoop(inComparisonOf, inSwap, inOrdinals.first(count),
                                            inRecIDs.first(count), ioRemovedKeys);
        };
        mSwap ? gather(std::true_type()) : gather(std::false_type());
    });
    return gathered;
}

template <class ComparisonOf, class Swap>
[[gnu::always_inline]] inline std::size_t Index_NotUnique_Page::GatherRemovalsInLoop(
    const ComparisonOf& inComparisonOf, Swap inSwap, std::span<const std::uint64_t> inOrdinals,
    std::span<const RecID> inRecIDs, std::uint32_t& ioRemovedKeys) {
    // GatherRemovalAt for each in turn, with what it reads and keeps of the gathering held in locals rather
    // than in the members, which each gathered change stored in the list would make the loop read again.
    const EvenPage page{mBytes,  mValueCount,  mRecIDCount,     mKeyStride,
                        mRecIDs, mRecIDStride, get_FreeSpace(), mNumber == mFile.get_FirstDataPage()};
    RemovalState state{mGathered.back(),  mGatheredEntry, mGatheredOffset,
                       mRemovedFromEntry, mFreedBytes,    mGathered.size()};
    const std::size_t gathered =
        GatherRemovalsOn(page, inComparisonOf, inSwap, inOrdinals, inRecIDs, state, mGathered, ioRemovedKeys);
    mGatheredEntry = state.listEntry;
    mGatheredOffset = state.listOffset;
    mRemovedFromEntry = state.removedFromEntry;
    mFreedBytes = state.freedBytes;
    return gathered;
}

template <class ComparisonOf, class Swap>
[[gnu::always_inline]] inline std::size_t Index_NotUnique_Page::GatherRemovalsOn(
    const EvenPage& inPage, const ComparisonOf& inComparisonOf, Swap inSwap,
    std::span<const std::uint64_t> inOrdinals, std::span<const RecID> inRecIDs, RemovalState& ioState,
    std::vector<GatheredChange>& ioGathered, std::uint32_t& ioRemovedKeys) {
    const auto read32 = [&](const std::byte* inBytes) {
        return LoadNumber<std::uint32_t>(inBytes, inSwap.value);
    };
    const std::size_t stride = inPage.keyStride;
    const std::byte* const keys = inPage.bytes + kHeaderSize;
    const std::byte* const counts = keys + stride - kCountSize;
    // Each removal frees room, and none gathered may leave the page underfull or without a record.
    const std::size_t freeSpace = inPage.freeSpace;
    const std::uint32_t valueCount = inPage.valueCount;
    const std::uint32_t recIDCount = inPage.recIDCount;
    const std::byte* const recIDs = inPage.recIDs;
    const std::ptrdiff_t recIDStride = inPage.recIDStride;
    std::size_t size = ioState.size;
    std::uint32_t lastEntry = ioState.last.entry;
    std::uint32_t lastPlace = ioState.last.place;
    std::uint32_t listEntry = ioState.listEntry;
    std::uint32_t listOffset = ioState.listOffset;
    std::uint32_t removedFromEntry = ioState.removedFromEntry;
    std::size_t freedBytes = ioState.freedBytes;
    std::uint32_t removedKeys = 0;
    std::size_t gathered = 0;
    for (; gathered < inRecIDs.size(); ++gathered) {
        const RecID recID = inRecIDs[gathered];
        std::uint32_t entry = lastEntry;
        if (recID == 0 ||
            !FindEntryAmong(keys, stride, valueCount, inComparisonOf(inOrdinals[gathered]), entry)) {
            break;
        }
        // GatheredListOffset
        for (std::uint32_t passed = listEntry; passed < entry; ++passed) {
            listOffset += read32(counts + passed * stride);
        }
        if (entry != listEntry) {
            removedFromEntry = 0;
        }
        listEntry = entry;
        const std::uint32_t first = listOffset;
        const std::uint32_t listCount = read32(counts + entry * stride);
        if (listCount == 0 || std::uint64_t{first} + listCount > recIDCount) {
            break;
        }
        // PlaceInGatheredList
        const std::uint32_t listEnd = first + listCount;
        std::uint32_t place = entry == lastEntry ? std::clamp(lastPlace, first, listEnd) : first;
        const std::uint32_t walkEnd = std::min(listEnd, place + 2 * kSteppedEntries);
        const std::byte* address = recIDs + place * recIDStride;
        while (place < walkEnd && read32(address) < recID) {
            ++place;
            address += recIDStride;
        }
        if (place == walkEnd && place != listEnd) {
            place = LowerBoundOfRecIDIn(recIDs, recIDStride, inSwap.value, place, listEnd, recID);
            address = recIDs + place * recIDStride;
        }
        if (place == listEnd || read32(address) != recID || lastPlace >= place) {
            break;
        }
        const bool removesKey = removedFromEntry + 1 == listCount;
        const std::size_t freed = freedBytes + kRecIDSize + (removesKey ? stride : 0);
        if (size + 1 >= recIDCount || (!inPage.isFirst && IsUnderfull(freeSpace + freed))) {
            break;
        }
        ioGathered.push_back({entry, place, recID});
        ++size;
        lastEntry = entry;
        lastPlace = place;
        ++removedFromEntry;
        freedBytes = freed;
        removedKeys += removesKey ? 1 : 0;
    }
    ioState = {{lastEntry, lastPlace, gathered == 0 ? ioState.last.recID : inRecIDs[gathered - 1]},
               listEntry,
               listOffset,
               removedFromEntry,
               freedBytes,
               size};
    ioRemovedKeys += removedKeys;
    return gathered;
}

std::optional<Index_NotUnique_Page::EvenLayout> Index_NotUnique_Page::get_EvenLayout() const {
    if (mListOrder != EListOrder::kAscending || mKeyStride == 0 || !mFormat.get_IsFixed() ||
        !KeySearch::WithSettledOrdinals(mFormat, [](const auto&) {})) {
        return std::nullopt;
    }
    return EvenLayout{&mFormat, mKeyStride, mSwap};
}

Index_NotUnique_Page::EvenPage Index_NotUnique_Page::EvenPageOf(const EvenLayout& inLayout,
                                                                const std::byte* inBytes) {
    const std::size_t stride = inLayout.keyStride;
    const auto valueCount = LoadNumber<std::uint16_t>(inBytes + kValueCountOffset, inLayout.swap);
    const auto recIDCount = LoadNumber<std::uint16_t>(inBytes + kRecIDCountOffset, inLayout.swap);
    return {inBytes,
            valueCount,
            recIDCount,
            stride,
            inBytes + kPageSize - kRecIDSize,
            -static_cast<std::ptrdiff_t>(kRecIDSize),
            kPageSize - recIDCount * kRecIDSize - (kHeaderSize + valueCount * stride)};
}

template <class Comparison, class Swap>
std::optional<Index_NotUnique_Page::EntryList> Index_NotUnique_Page::FirstListOf(
    const EvenPage& inPage, const Comparison& inComparison, Swap inSwap) {
    const std::size_t stride = inPage.keyStride;
    std::uint32_t entry = 0;
    if (!FindEntryAmong(inPage.bytes + kHeaderSize, stride, inPage.valueCount, inComparison, entry)) {
        return std::nullopt;
    }
    const std::byte* const counts = inPage.bytes + kHeaderSize + stride - kCountSize;
    const auto read32 = [&](const std::byte* inAddress) {
        return LoadNumber<std::uint32_t>(inAddress, inSwap.value);
    };
    std::uint64_t first = 0;
    for (std::uint32_t passed = 0; passed < entry; ++passed) {
        first += read32(counts + passed * stride);
    }
    const std::uint32_t count = read32(counts + entry * stride);
    if (count == 0 || first + count > inPage.recIDCount) {
        return std::nullopt;
    }
    const auto listFirst = static_cast<std::uint32_t>(first);
    return EntryList{entry, listFirst, listFirst + count};
}

template <class Swap>
std::uint32_t Index_NotUnique_Page::PlaceOfRecIDIn(const EvenPage& inPage, Swap inSwap, std::uint32_t inFrom,
                                                   std::uint32_t inEnd, RecID inRecID) {
    // A few steps, then a search of the rest.
    std::uint32_t place = inFrom;
    const std::uint32_t walkEnd = std::min(inEnd, place + 2 * kSteppedEntries);
    while (place < walkEnd &&
           LoadNumber<std::uint32_t>(inPage.recIDs + place * inPage.recIDStride, inSwap.value) < inRecID) {
        ++place;
    }
    if (place == walkEnd && place != inEnd) {
        place = LowerBoundOfRecIDIn(inPage.recIDs, inPage.recIDStride, inSwap.value, place, inEnd, inRecID);
    }
    return place;
}

const std::byte* Index_NotUnique_Page::FirstKeyOf(const EvenLayout& inLayout, const std::byte* inBytes) {
    // As Attach and LoadOther check the page.
    const auto valueCount = LoadNumber<std::uint16_t>(inBytes + kValueCountOffset, inLayout.swap);
    const auto recIDCount = LoadNumber<std::uint16_t>(inBytes + kRecIDCountOffset, inLayout.swap);
    const std::size_t fixedBytes = kHeaderSize + valueCount * inLayout.keyStride + recIDCount * kRecIDSize;
    if (valueCount == 0 || recIDCount == 0 || fixedBytes > kPageSize || valueCount > recIDCount) {
        return nullptr;
    }
    return inBytes + kHeaderSize;
}

bool Index_NotUnique_Page::GatherRemovalsAhead(const EvenLayout& inLayout, const std::byte* inBytes,
                                               std::span<const std::uint64_t> inOrdinals,
                                               std::span<const RecID> inRecIDs,
                                               std::vector<GatheredChange>& ioChanges,
                                               RemovalsAhead& outAhead) {
    if (inOrdinals.empty() || inRecIDs.empty() || inRecIDs.front() == 0 || !FirstKeyOf(inLayout, inBytes)) {
        return false;
    }
    const bool swap = inLayout.swap;
    const std::size_t stride = inLayout.keyStride;
    const EvenPage page = EvenPageOf(inLayout, inBytes);
    bool isGathered = false;
    KeySearch::WithSettledOrdinals(*inLayout.format, [&](const auto& inComparisonOf) {
        const auto gather = [&](auto inSwap) {
            const auto read32 = [&](const std::byte* inAddress) {
                return LoadNumber<std::uint32_t>(inAddress, inSwap.value);
            };
            // The first change as GatherRemoval makes it on a page with nothing gathered, its place found
            // from the list's first.
            const RecID recID = inRecIDs.front();
            const std::optional<EntryList> list =
                FirstListOf(page, inComparisonOf(inOrdinals.front()), inSwap);
            if (!list) {
                return;
            }
            const std::uint32_t entry = list->entry;
            const std::uint32_t listFirst = list->first;
            const std::uint32_t listEnd = list->end;
            const std::uint32_t place = PlaceOfRecIDIn(page, inSwap, listFirst, listEnd, recID);
            if (place == listEnd || read32(page.recIDs + place * page.recIDStride) != recID) {
                return;
            }
            const bool removesKey = listEnd - listFirst == 1;
            const std::size_t freed = kRecIDSize + (removesKey ? stride : 0);
            if (page.recIDCount <= 1 || IsUnderfull(page.freeSpace + freed)) {
                return;
            }
            outAhead.bytes = inBytes;
            outAhead.begun = {{entry, place, recID}, entry, listFirst, 1, freed, 1};
            outAhead.ended = outAhead.begun;
            outAhead.changesFrom = ioChanges.size();
            outAhead.removedKeys = 0;
            GatherRemovalsOn(page, inComparisonOf, inSwap, inOrdinals.subspan(1), inRecIDs.subspan(1),
                             outAhead.ended, ioChanges, outAhead.removedKeys);
            isGathered = true;
        };
        swap ? gather(std::true_type()) : gather(std::false_type());
    });
    return isGathered;
}

std::optional<std::size_t> Index_NotUnique_Page::AdoptRemovals(const RemovalsAhead& inAhead,
                                                               std::span<const GatheredChange> inChanges,
                                                               std::size_t inMost,
                                                               std::uint32_t& ioRemovedKeys) {
    if (mGathered.size() != 1 || !mGathersRemovals || mNumber != mGatheredPage || mBytes != inAhead.bytes ||
        CannotGather(true)) {
        return std::nullopt;
    }
    const RemovalState state{mGathered.back(),  mGatheredEntry, mGatheredOffset,
                             mRemovedFromEntry, mFreedBytes,    mGathered.size()};
    // The loop that GatherMoreRemovals runs gathers no more than inMost, and stops at the same change as
    // the worker's only where it stopped before that.
    const std::size_t count = inAhead.ended.size - inAhead.begun.size;
    if (state != inAhead.begun || count > inMost || inAhead.changesFrom + count > inChanges.size()) {
        return std::nullopt;
    }
    const auto from = inChanges.begin() + static_cast<std::ptrdiff_t>(inAhead.changesFrom);
    mGathered.insert(mGathered.end(), from, from + static_cast<std::ptrdiff_t>(count));
    mGatheredEntry = inAhead.ended.listEntry;
    mGatheredOffset = inAhead.ended.listOffset;
    mRemovedFromEntry = inAhead.ended.removedFromEntry;
    mFreedBytes = inAhead.ended.freedBytes;
    ioRemovedKeys += inAhead.removedKeys;
    return count;
}

[[gnu::always_inline]] inline bool Index_NotUnique_Page::MayGatherInsertions(
    std::span<const RecID> inRecIDs) const {
    // Each insertion one by one first makes room for its RecID, which none gathered may need.
    return !inRecIDs.empty() && !CannotGather(false) &&
           get_FreeSpace() >= (mGatheredRecords + inRecIDs.size()) * kRecIDSize + mNewEntryBytes &&
           std::ranges::adjacent_find(inRecIDs, std::greater_equal<>()) == inRecIDs.end();
}

[[gnu::always_inline]] inline bool Index_NotUnique_Page::GatherInsertionsAt(std::uint32_t inEntry,
                                                                            std::span<const RecID> inRecIDs) {
    if (!mGathered.empty() && mGathered.back().entry == inEntry &&
        mGathered.back().recID >= inRecIDs.front()) {
        return false;
    }
    const std::uint32_t first = GatheredListOffset(inEntry);
    const std::uint32_t count = Read32(EvenCountAddress(inEntry));
    if (count == 0 || std::uint64_t{first} + count > mRecIDCount) {
        return false;
    }
    // Where InsertKey would put each among the list's own records; those gathered before it lie below it.
    const std::size_t gatheredBefore = mGathered.size();
    std::uint32_t lowest = mGathered.empty() ? first : mGathered.back().place;
    for (const RecID recID : inRecIDs) {
        const std::uint32_t place = PlaceInGatheredList(inEntry, first, first + count, recID);
        // The insertions move the stretches between places, which must come in order; a damaged page can
        // place one below the last, and is left to the insertions one by one.
        if (place < lowest) {
            mGathered.resize(gatheredBefore);
            return false;
        }
        mGathered.push_back({inEntry, place, recID});
        lowest = place;
    }
    if (gatheredBefore == 0) {
        mGatheredPage = mNumber;
        mGathersRemovals = false;
    }
    mGatheredRecords += inRecIDs.size();
    return true;
}

bool Index_NotUnique_Page::GatherNewKeyAt(std::uint32_t inEntry, std::span<const std::byte> inKey,
                                          std::span<const RecID> inRecIDs) {
    // InsertKey puts a key on the last page whose first key is not above it, or else on the first page; a key
    // between two pages is left to it. Its entry and records must fit as they would one by one.
    const bool isOnPage = inEntry == mValueCount ? mNumber == mFile.get_LogicalPageCount()
                                                 : inEntry != 0 || mNumber == mFile.get_FirstDataPage();
    if (!isOnPage || inKey.size() + kCountSize != mKeyStride ||
        get_FreeSpace() < (mGatheredRecords + inRecIDs.size()) * kRecIDSize + mNewEntryBytes + mKeyStride) {
        return false;
    }
    // The insertions move the stretches between places, which must come in order and lie in the page's
    // records; on a damaged page the counts before the entry can add up past them, and the key is left to
    // the insertions one by one.
    const std::uint32_t place = GatheredListOffset(inEntry);
    if (place > mRecIDCount || (!mGathered.empty() && mGathered.back().place > place)) {
        return false;
    }
    if (mGathered.empty()) {
        mGatheredPage = mNumber;
        mGathersRemovals = false;
    }
    const auto count = static_cast<std::uint32_t>(inRecIDs.size());
    mGathered.push_back({inEntry, place, inRecIDs.back(), count});
    mNewKeyRecIDs.insert(mNewKeyRecIDs.end(), inRecIDs.begin(), inRecIDs.end());
    mNewKeys.push_back({inEntry, count});
    mNewKeyBytes.insert(mNewKeyBytes.end(), inKey.begin(), inKey.end());
    mNewEntryBytes += mKeyStride;
    mGatheredRecords += count;
    return true;
}

bool Index_NotUnique_Page::GatherInsertions(const KeySearch& inSearch, std::span<const RecID> inRecIDs) {
    std::uint32_t entry = 0;
    if (!MayGatherInsertions(inRecIDs)) {
        return false;
    }
    return FindGatheredEntry(inSearch, entry) ? GatherInsertionsAt(entry, inRecIDs)
                                              : GatherNewKeyAt(entry, inSearch.get_Key(), inRecIDs);
}

std::size_t Index_NotUnique_Page::GatherMoreInsertions(std::span<const std::uint64_t> inOrdinals,
                                                       std::span<const RecID> inRecIDs,
                                                       std::span<const std::size_t> inRunEnds,
                                                       std::size_t inFirst) {
    std::size_t gathered = 0;
    if (mGathered.empty() || CannotGather(false)) {
        return gathered;
    }
    const std::size_t count = std::min(inOrdinals.size(), inRunEnds.size());
    // Each key is sought as a search made from it would seek it, without the key's bytes or the search.
    KeySearch::WithSettledOrdinals(mFormat, [&](const auto& inComparisonOf) {
        const auto gather = [&](auto inSwap) {
            gathered = GatherInsertionsInLoop(inComparisonOf, inSwap, inOrdinals.first(count), inRecIDs,
                                              inRunEnds.first(count), inFirst);
        };
        mSwap ? gather(std::true_type()) : gather(std::false_type());
    });
    return gathered;
}

template <class ComparisonOf, class Swap>
[[gnu::always_inline]] inline std::size_t Index_NotUnique_Page::GatherInsertionsInLoop(
    const ComparisonOf& inComparisonOf, Swap inSwap, std::span<const std::uint64_t> inOrdinals,
    std::span<const RecID> inRecIDs, std::span<const std::size_t> inRunEnds, std::size_t inFirst) {
    // MayGatherInsertions and GatherInsertionsAt for each run in turn, with what they read and keep of the
    // gathering held in locals, as GatherRemovalsInLoop does.
    const EvenPage page{mBytes, mValueCount, mRecIDCount, mKeyStride, mRecIDs, mRecIDStride, get_FreeSpace()};
    InsertionState state{mGathered.back(), mGatheredEntry, mGatheredOffset, mGatheredRecords,
                         mGathered.size()};
    const std::size_t gathered = GatherInsertionsOn(page, inComparisonOf, inSwap, inOrdinals, inRecIDs,
                                                    inRunEnds, inFirst, mNewEntryBytes, state, mGathered);
    if (state.listEntry != mGatheredEntry) {
        mRemovedFromEntry = 0;
    }
    mGatheredEntry = state.listEntry;
    mGatheredOffset = state.listOffset;
    mGatheredRecords = state.records;
    return gathered;
}

template <class ComparisonOf, class Swap>
[[gnu::always_inline]] inline std::size_t Index_NotUnique_Page::GatherInsertionsOn(
    const EvenPage& inPage, const ComparisonOf& inComparisonOf, Swap inSwap,
    std::span<const std::uint64_t> inOrdinals, std::span<const RecID> inRecIDs,
    std::span<const std::size_t> inRunEnds, std::size_t inFirst, std::size_t inNewEntryBytes,
    InsertionState& ioState, std::vector<GatheredChange>& ioGathered) {
    // Only known keys are gathered here, so the entries' bytes to come stay as they are.
    const auto read32 = [&](const std::byte* inBytes) {
        return LoadNumber<std::uint32_t>(inBytes, inSwap.value);
    };
    const std::size_t stride = inPage.keyStride;
    const std::byte* const keys = inPage.bytes + kHeaderSize;
    const std::byte* const counts = keys + stride - kCountSize;
    // Each insertion one by one first makes room for its RecID, which none gathered may need.
    const std::size_t freeSpace = inPage.freeSpace;
    const std::size_t roomForRecords =
        freeSpace >= inNewEntryBytes ? (freeSpace - inNewEntryBytes) / kRecIDSize : 0;
    const bool hasRoom = freeSpace >= inNewEntryBytes;
    const std::uint32_t valueCount = inPage.valueCount;
    const std::uint32_t recIDCount = inPage.recIDCount;
    const std::byte* const recIDs = inPage.recIDs;
    const std::ptrdiff_t recIDStride = inPage.recIDStride;
    GatheredChange last = ioState.last;
    std::uint32_t listEntry = ioState.listEntry;
    std::uint32_t listOffset = ioState.listOffset;
    std::size_t gatheredRecords = ioState.records;
    std::size_t size = ioState.size;
    std::size_t gathered = 0;
    for (; gathered < inRunEnds.size(); ++gathered) {
        const std::span<const RecID> run = inRecIDs.subspan(inFirst, inRunEnds[gathered] - inFirst);
        // MayGatherInsertions, for a page whose changes may be gathered.
        if (run.empty() || std::ranges::find(run, RecID{0}) != run.end() || !hasRoom ||
            gatheredRecords + run.size() > roomForRecords ||
            std::ranges::adjacent_find(run, std::greater_equal<>()) != run.end()) {
            break;
        }
        std::uint32_t entry = last.entry;
        if (!FindEntryAmong(keys, stride, valueCount, inComparisonOf(inOrdinals[gathered]), entry) ||
            (last.entry == entry && last.recID >= run.front())) {
            break;
        }
        // GatheredListOffset
        for (std::uint32_t passed = listEntry; passed < entry; ++passed) {
            listOffset += read32(counts + passed * stride);
        }
        listEntry = entry;
        const std::uint32_t first = listOffset;
        const std::uint32_t listCount = read32(counts + entry * stride);
        if (listCount == 0 || std::uint64_t{first} + listCount > recIDCount) {
            break;
        }
        // Where InsertKey would put each among the list's own records, as GatherInsertionsAt finds it.
        const std::uint32_t listEnd = first + listCount;
        const std::size_t gatheredBefore = ioGathered.size();
        const GatheredChange lastBefore = last;
        bool isInOrder = true;
        for (const RecID recID : run) {
            // PlaceInGatheredList
            std::uint32_t place = entry == last.entry ? std::clamp(last.place, first, listEnd) : first;
            const std::uint32_t walkEnd = std::min(listEnd, place + 2 * kSteppedEntries);
            const std::byte* address = recIDs + place * recIDStride;
            while (place < walkEnd && read32(address) < recID) {
                ++place;
                address += recIDStride;
            }
            if (place == walkEnd && place != listEnd) {
                place = LowerBoundOfRecIDIn(recIDs, recIDStride, inSwap.value, place, listEnd, recID);
            }
            // The insertions move the stretches between places, which must come in order.
            if (place < last.place) {
                isInOrder = false;
                break;
            }
            ioGathered.push_back({entry, place, recID});
            last = ioGathered.back();
        }
        if (!isInOrder) {
            ioGathered.resize(gatheredBefore);
            last = lastBefore;
            break;
        }
        size += run.size();
        gatheredRecords += run.size();
        inFirst = inRunEnds[gathered];
    }
    ioState = {last, listEntry, listOffset, gatheredRecords, size};
    return gathered;
}

bool Index_NotUnique_Page::GatherInsertionsAhead(const EvenLayout& inLayout, const std::byte* inBytes,
                                                 std::span<const std::uint64_t> inOrdinals,
                                                 std::span<const RecID> inRecIDs,
                                                 std::span<const std::size_t> inRunEnds, std::size_t inFirst,
                                                 std::vector<GatheredChange>& ioChanges,
                                                 InsertionsAhead& outAhead) {
    if (inOrdinals.empty() || inRunEnds.empty() || inRunEnds.front() <= inFirst ||
        !FirstKeyOf(inLayout, inBytes)) {
        return false;
    }
    const bool swap = inLayout.swap;
    const EvenPage page = EvenPageOf(inLayout, inBytes);
    // GatherRun and MayGatherInsertions on a page with nothing gathered.
    const std::span<const RecID> run = inRecIDs.subspan(inFirst, inRunEnds.front() - inFirst);
    if (std::ranges::find(run, RecID{0}) != run.end() || page.freeSpace < run.size() * kRecIDSize ||
        std::ranges::adjacent_find(run, std::greater_equal<>()) != run.end()) {
        return false;
    }
    bool isGathered = false;
    KeySearch::WithSettledOrdinals(*inLayout.format, [&](const auto& inComparisonOf) {
        const auto gather = [&](auto inSwap) {
            // The first run as GatherInsertionsAt makes it on a page with nothing gathered, each place
            // found from the one before.
            const std::optional<EntryList> list =
                FirstListOf(page, inComparisonOf(inOrdinals.front()), inSwap);
            if (!list) {
                return;
            }
            const std::uint32_t entry = list->entry;
            const std::uint32_t listFirst = list->first;
            const std::uint32_t listEnd = list->end;
            GatheredChange last{entry, listFirst, 0};
            for (const RecID recID : run) {
                const std::uint32_t place = PlaceOfRecIDIn(
                    page, inSwap, last.recID == 0 ? listFirst : std::clamp(last.place, listFirst, listEnd),
                    listEnd, recID);
                if (place < last.place) {
                    return;
                }
                last = {entry, place, recID};
            }
            outAhead.bytes = inBytes;
            outAhead.valueCount = page.valueCount;
            outAhead.recIDCount = page.recIDCount;
            outAhead.begun = {last, entry, listFirst, run.size(), run.size()};
            outAhead.ended = outAhead.begun;
            outAhead.changesFrom = ioChanges.size();
            outAhead.runs =
                GatherInsertionsOn(page, inComparisonOf, inSwap, inOrdinals.subspan(1), inRecIDs,
                                   inRunEnds.subspan(1), inRunEnds.front(), 0, outAhead.ended, ioChanges);
            isGathered = true;
        };
        swap ? gather(std::true_type()) : gather(std::false_type());
    });
    return isGathered;
}

std::optional<std::size_t> Index_NotUnique_Page::AdoptInsertions(const InsertionsAhead& inAhead,
                                                                 std::span<const GatheredChange> inChanges) {
    // A page changed since the worker read it has other counts: each gathering applied brings records, and
    // a split takes entries away.
    if (mGathered.empty() || mGathersRemovals || mNumber != mGatheredPage || mBytes != inAhead.bytes ||
        !mNewKeys.empty() || mNewEntryBytes != 0 || mValueCount != inAhead.valueCount ||
        mRecIDCount != inAhead.recIDCount || CannotGather(false)) {
        return std::nullopt;
    }
    const InsertionState state{mGathered.back(), mGatheredEntry, mGatheredOffset, mGatheredRecords,
                               mGathered.size()};
    const std::size_t count = inAhead.ended.size - inAhead.begun.size;
    if (state != inAhead.begun || inAhead.changesFrom + count > inChanges.size()) {
        return std::nullopt;
    }
    const auto from = inChanges.begin() + static_cast<std::ptrdiff_t>(inAhead.changesFrom);
    mGathered.insert(mGathered.end(), from, from + static_cast<std::ptrdiff_t>(count));
    if (inAhead.ended.listEntry != mGatheredEntry) {
        mRemovedFromEntry = 0;
    }
    mGatheredEntry = inAhead.ended.listEntry;
    mGatheredOffset = inAhead.ended.listOffset;
    mGatheredRecords = inAhead.ended.records;
    return inAhead.runs;
}

bool Index_NotUnique_Page::SplitForInsertions(const KeySearch& inSearch) {
    // The first insertion one by one would split a full page at its middle before anything else, whatever
    // the records; a chain's pages split otherwise.
    if (!mGathered.empty() || CannotGather(false) || mValueCount < 2 || get_FreeSpace() >= kRecIDSize) {
        return false;
    }
    const KeyPlace place = PlaceOnPage(inSearch);
    if (!place.isFound) {
        return false;
    }
    SplitAround(place.entry);
    return true;
}

void Index_NotUnique_Page::ApplyGathered() {
    if (mGathered.empty()) {
        return;
    }
    if (mNumber != mGatheredPage) {
        Load(mGatheredPage);
    }
    MarkDirty();
    mKnownList.page = 0;
    if (mGathersRemovals) {
        ApplyRemovals();
    } else {
        ApplyInsertions();
    }
    mGathered.clear();
    mNewKeys.clear();
    mNewKeyBytes.clear();
    mNewKeyRecIDs.clear();
    mNewEntryBytes = 0;
    mGatheredRecords = 0;
    mFreedBytes = 0;
    mRemovedFromEntry = 0;
}

void Index_NotUnique_Page::ApplyRemovals() {
    // The RecIDs behind each removed one move up over it, as each removal would move them, and the places
    // left at the bottom are cleared.
    // The moves write memory, so what they read of the members is held here.
    const std::span<const GatheredChange> gathered = mGathered;
    const auto recIDCount = static_cast<std::uint32_t>(gathered.size());
    const std::uint32_t pageRecIDCount = mRecIDCount;
    std::byte* const pageEnd = mBytes + kPageSize;
    std::uint32_t write = gathered.front().place;
    for (std::size_t at = 0; at < gathered.size(); ++at) {
        const std::uint32_t from = gathered[at].place + 1;
        const std::uint32_t to = at + 1 < gathered.size() ? gathered[at + 1].place : pageRecIDCount;
        const std::uint32_t length = to - from;
        std::memmove(pageEnd - (write + length) * kRecIDSize, pageEnd - to * kRecIDSize, length * kRecIDSize);
        write += length;
    }
    std::memset(BelowRecIDs(mRecIDCount), 0, recIDCount * kRecIDSize);

    // The counts shrink where they lie, and then the entries whose lists are gone close up.
    std::vector<std::uint32_t> removedEntries;
    for (std::size_t at = 0; at < mGathered.size();) {
        const std::uint32_t entry = mGathered[at].entry;
        std::uint32_t removed = 0;
        for (; at < mGathered.size() && mGathered[at].entry == entry; ++at) {
            ++removed;
        }
        const std::uint32_t count = Read32(EvenCountAddress(entry));
        if (removed == count) {
            removedEntries.push_back(entry);
        } else {
            Write32(EvenCountAddress(entry), count - removed);
        }
    }
    const auto entryCount = static_cast<std::uint32_t>(removedEntries.size());
    if (entryCount != 0) {
        std::uint32_t writeEntry = removedEntries.front();
        for (std::size_t at = 0; at < removedEntries.size(); ++at) {
            const std::uint32_t from = removedEntries[at] + 1;
            const std::uint32_t to = at + 1 < removedEntries.size() ? removedEntries[at + 1] : mValueCount;
            std::memmove(EntryAddress(writeEntry), EntryAddress(from), (to - from) * mKeyStride);
            writeEntry += to - from;
        }
        std::memset(EntryAddress(mValueCount - entryCount), 0, entryCount * mKeyStride);
    }
    put_Counts(mValueCount - entryCount, mRecIDCount - recIDCount);
    // The entries went one after another, each numbered as the page stood when it went.
    for (std::uint32_t at = 0; at < entryCount; ++at) {
        const std::uint32_t entry = removedEntries[at] - at;
        OnEntriesRemoved(entry, entry + 1);
        if (entry == 0) {
            OnFirstKeyChanged();
        }
    }
}

void Index_NotUnique_Page::ApplyInsertions() {
    // From the bottom up, each stretch of RecIDs moves down by the number of records inserted above its end,
    // and the inserted ones go in above it.
    const auto count = static_cast<std::uint32_t>(mGatheredRecords);
    std::uint32_t end = mRecIDCount;
    if (mNewKeys.empty()) {
        // The moves write memory, so what they read of the members is held here.
        const std::span<const GatheredChange> gathered = mGathered;
        std::byte* const pageEnd = mBytes + kPageSize;
        const bool swap = mSwap;
        for (auto at = static_cast<std::uint32_t>(gathered.size()); at-- > 0;) {
            const std::uint32_t from = gathered[at].place;
            std::memmove(pageEnd - (end + at + 1) * kRecIDSize, pageEnd - end * kRecIDSize,
                         (end - from) * kRecIDSize);
            StoreNumber<std::uint32_t>(pageEnd - (from + at + 1) * kRecIDSize, gathered[at].recID, swap);
            end = from;
        }
    } else {
        std::uint32_t above = count;
        const RecID* newKeyRecIDs = mNewKeyRecIDs.data() + mNewKeyRecIDs.size();
        for (std::size_t at = mGathered.size(); at-- > 0;) {
            const GatheredChange& change = mGathered[at];
            const std::uint32_t from = change.place;
            std::memmove(BelowRecIDs(end + above), BelowRecIDs(end), (end - from) * kRecIDSize);
            if (change.newKeyRecords == 0) {
                Write32(RecIDAddress(from + --above), change.recID);
            } else {
                above -= change.newKeyRecords;
                newKeyRecIDs -= change.newKeyRecords;
                for (std::uint32_t record = 0; record < change.newKeyRecords; ++record) {
                    Write32(RecIDAddress(from + above + record), newKeyRecIDs[record]);
                }
            }
            end = from;
        }
    }
    for (const GatheredChange& change : mGathered) {
        if (change.newKeyRecords == 0) {
            std::byte* const countAddress = EvenCountAddress(change.entry);
            Write32(countAddress, Read32(countAddress) + 1);
        }
    }
    InsertGatheredKeys();
    put_Counts(mValueCount + static_cast<std::uint32_t>(mNewKeys.size()), mRecIDCount + count);
    // The entries came one after another, each numbered as the page stood when it came.
    for (std::uint32_t at = 0; at < mNewKeys.size(); ++at) {
        const std::uint32_t entry = mNewKeys[at].entry + at;
        OnEntriesInserted(entry, 1);
        if (entry == 0) {
            OnFirstKeyChanged();
        }
    }
}

void Index_NotUnique_Page::InsertGatheredKeys() {
    // From the top down, each stretch of entries moves up by the number of new keys before its end, and the
    // new key's entry goes in below it.
    const std::size_t keySize = mKeyStride - kCountSize;
    std::uint32_t end = mValueCount;
    for (auto at = static_cast<std::uint32_t>(mNewKeys.size()); at-- > 0;) {
        const GatheredKey& key = mNewKeys[at];
        std::memmove(EntryAddress(key.entry + at + 1), EntryAddress(key.entry),
                     (end - key.entry) * mKeyStride);
        std::byte* entry = EntryAddress(key.entry + at);
        std::memcpy(entry, mNewKeyBytes.data() + at * keySize, keySize);
        Write32(entry + keySize, key.count);
        end = key.entry;
    }
}

}  // namespace ork
