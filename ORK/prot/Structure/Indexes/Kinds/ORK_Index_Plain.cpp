#include "ORK/prot/Structure/Indexes/Kinds/ORK_Index_Plain.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat_Hash.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Byte_Page.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Unique_Page.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/Threads/Threads.h"

namespace ork {
namespace {

/// More records than this are written as a chain of full pages instead of one by one.
constexpr std::uint32_t kBulkRecordCount = kPageSize / sizeof(RecID);

void CheckRecIDs(std::span<const RecID> inRecIDs) {
    if (std::ranges::find(inRecIDs, RecID{0}) != inRecIDs.end()) {
        throw xIndexError(ERR_INDEX_ERROR);
    }
}

/// The first of the ordinals from inFrom on, which rise with their keys, whose key is not below inKey.
template <class ComparisonOf>
std::size_t FirstOrdinalNotBelow(const ComparisonOf& inComparisonOf,
                                 std::span<const std::uint64_t> inOrdinals, std::size_t inFrom,
                                 const std::byte* inKey) {
    std::size_t end = inOrdinals.size();
    while (inFrom < end) {
        const std::size_t middle = inFrom + (end - inFrom) / 2;
        if (inComparisonOf(inOrdinals[middle]).CompareWith(inKey) < 0) {
            inFrom = middle + 1;
        } else {
            end = middle;
        }
    }
    return inFrom;
}

/// Where RemoveGatheringUpTo stopped.
enum class EStop { kAtEnd, kBeforeApply, kBeforeRemoveOne };

/// The loop of RemoveGathering from ioAt up to inEnd, which stops before it applies what is gathered where
/// inMayApply refuses, and before a removal one by one; ioAt is then the change that goes on. The same
/// loop from there goes on as if it had not stopped, but for a removal one by one, which comes first.
template <class Gather, class GatherThere, class GatherOn, class MayApply, class Apply>
EStop RemoveGatheringUpTo(std::size_t inEnd, std::size_t& ioAt, Gather inGather, GatherThere inGatherThere,
                          GatherOn inGatherOn, MayApply inMayApply, Apply inApply) {
    while (ioAt < inEnd) {
        if (inGather(ioAt)) {
            ioAt += 1 + inGatherOn(ioAt + 1);
            continue;
        }
        if (!inMayApply()) {
            return EStop::kBeforeApply;
        }
        inApply();
        if (!inGatherThere(ioAt)) {
            return EStop::kBeforeRemoveOne;
        }
        ioAt += 1 + inGatherOn(ioAt + 1);
    }
    return EStop::kAtEnd;
}

/// The removal of each record in turn from ioAt on, by inRemoveOne but for those that inGather takes, each
/// called with the place in the batch. What is gathered is made by inApply before any removal one by one. A
/// record that the gathering does not take because it lies on another page goes to inGatherThere, which
/// starts a gathering on its page, before it is removed by itself. After each record gathered, inGatherOn,
/// called with the next place, may gather those that follow on the same page at once, and answers how many
/// it took.
template <class Gather, class GatherThere, class GatherOn, class Apply, class RemoveOne>
void ContinueRemoving(std::size_t inCount, std::size_t& ioAt, Gather inGather, GatherThere inGatherThere,
                      GatherOn inGatherOn, Apply inApply, RemoveOne inRemoveOne) {
    while (RemoveGatheringUpTo(
               inCount, ioAt, inGather, inGatherThere, inGatherOn, [] { return true; }, inApply) ==
           EStop::kBeforeRemoveOne) {
        inRemoveOne(ioAt);
        ++ioAt;
    }
}

/// ContinueRemoving from the first record, with what is gathered made at the end and, since it came before,
/// before a failure goes on.
template <class Gather, class GatherThere, class GatherOn, class Apply, class RemoveOne>
void RemoveGathering(std::size_t inCount, std::size_t& outAt, Gather inGather, GatherThere inGatherThere,
                     GatherOn inGatherOn, Apply inApply, RemoveOne inRemoveOne) {
    outAt = 0;
    try {
        ContinueRemoving(inCount, outAt, inGather, inGatherThere, inGatherOn, inApply, inRemoveOne);
    } catch (...) {
        inApply();
        throw;
    }
    inApply();
}

/// A batch of removals in key order this long has its gathering shared out to the kernel's workers: a
/// shorter one would not repay waking them.
constexpr std::size_t kRemovalsGatheredShared = std::size_t{1} << 15;
/// The pages that a worker gathers on at a time, and that are pinned at a time: enough for the changes of a
/// part to outlast its handing over, and few enough that a cache of a few megabytes holds them pinned and
/// that the workers soon begin.
constexpr std::uint32_t kPagesGatheredAtOnce = 64;
constexpr std::uint32_t kPagesPinnedAtOnce = 8 * kPagesGatheredAtOnce;
/// The parts made ready at a time: each time wakes a worker, which costs the calling thread a few
/// microseconds.
constexpr std::size_t kPartsPinnedAtOnce = 8;
/// A worker gathers a page's removals in about the time that the calling thread takes to apply them, and
/// more would only take processors from it.
constexpr std::size_t kMostGatheringTasks = 4;
/// The additions' first part is taken as soon as it is filled, so their parts are made ready fewer at a time.
constexpr std::size_t kAddPartsPinnedAtOnce = 2;
/// The additions that the workers share go on alone this near to a page more of the inventory, until it has
/// it, rather than stop at each run that might split there.
constexpr std::size_t kPagesHeldBeforeInventory = 64;

}  // namespace

Index_Byte::Index_Byte(const IndexDefinition& inDefinition)
    : Index_Imp(inDefinition, std::make_unique<KeyFormat>(inDefinition.value)) {
    mPage = std::make_unique<Index_Byte_Page>(*this, *mFormat);
}

Index_Unique::Index_Unique(const IndexDefinition& inDefinition)
    : Index_Imp(inDefinition, std::make_unique<KeyFormat>(inDefinition.value)) {
    mPage = std::make_unique<Index_Unique_Page>(*this, *mFormat);
}

void Index_Unique::DeleteRecordsInKeyOrder(std::span<const RecID> inRecIDs, const BatchValue& inValueOf,
                                           std::span<const std::uint64_t> inOrdinals, std::size_t& outAt) {
    if (inRecIDs.empty()) {
        return;
    }
    const StDiagnoseLock lock;
    BeginChange();
    auto& page = static_cast<Index_Unique_Page&>(get_Page());
    const bool byOrdinals = !inOrdinals.empty() && TakesOrdinals(inOrdinals, inValueOf(0));
    const auto keyAt = [&](std::size_t inAt) {
        return byOrdinals ? &KeyOfOrdinal(inOrdinals[inAt]) : SingleKeyOf(inValueOf(inAt));
    };
    RemoveGathering(
        inRecIDs.size(), outAt, [&](std::size_t inAt) { return GatherRemoval(keyAt(inAt), inRecIDs[inAt]); },
        [&](std::size_t inAt) {
            const KeyBytes* key = keyAt(inAt);
            return key && get_RecordCount() != 0 && page.MoveToPageOfKey(KeySearch(*mFormat, *key)) &&
                   GatherRemoval(key, inRecIDs[inAt]);
        },
        [](std::size_t) { return std::size_t{0}; }, [&page] { page.ApplyGathered(); },
        [&](std::size_t inAt) { DeleteRecord(inValueOf(inAt), inRecIDs[inAt]); });
}

void Index_Unique::AddRunsInKeyOrder(std::span<const RecID> inRecIDs, std::span<const std::size_t> inRunEnds,
                                     const BatchValue& inValueOf, std::span<const std::uint64_t> inOrdinals,
                                     std::size_t& outAt) {
    // Only a key made from its ordinal is surely whole, so that no other record's value need be read.
    if (inRunEnds.empty() || inOrdinals.size() != inRunEnds.size() ||
        !TakesOrdinals(inOrdinals, inValueOf(0))) {
        Index_Imp::AddRunsInKeyOrder(inRecIDs, inRunEnds, inValueOf, inOrdinals, outAt);
        return;
    }
    const StDiagnoseLock lock;
    BeginChange();
    auto& page = static_cast<Index_Unique_Page&>(get_Page());
    std::size_t first = 0;
    for (outAt = 0; outAt < inRunEnds.size(); ++outAt) {
        const std::span<const RecID> run = inRecIDs.subspan(first, inRunEnds[outAt] - first);
        first = inRunEnds[outAt];
        if (run.size() == 1 && run.front() != 0 &&
            page.InsertAboveLoadedLastKey(KeySearch(*mFormat, KeyOfOrdinal(inOrdinals[outAt])),
                                          run.front())) {
            Count(Index_Statistics::kAddPair);
            IndexHeader& header = EditHeader();
            ++header.valueCount;
            ++header.recordCount;
            continue;
        }
        AddRecordRun(inValueOf(outAt), run);
    }
}

bool Index_Unique::GatherRemoval(const KeyBytes* inKey, RecID inRecID) {
    // DeleteRecord refuses these, and the rest of its checks come with the gathering.
    if (!inKey || inRecID == 0 || get_RecordCount() == 0 ||
        !static_cast<Index_Unique_Page&>(get_Page()).GatherRemoval(KeySearch(*mFormat, *inKey), inRecID)) {
        return false;
    }
    Count(Index_Statistics::kDeletePair);
    IndexHeader& header = EditHeader();
    --header.recordCount;
    --header.valueCount;
    return true;
}

Index_NotUnique::Index_NotUnique(const IndexDefinition& inDefinition, std::unique_ptr<KeyFormat> inFormat,
                                 EListOrder inListOrder)
    : Index_Imp(inDefinition, std::move(inFormat)) {
    mPage = std::make_unique<Index_NotUnique_Page>(*this, *mFormat, inListOrder);
}

void Index_NotUnique::AddRecords(const I_Value& inValue, const I_RowSet& inRecords) {
    if (inRecords.get_IsEmpty()) {
        throw xIndexError(ERR_INDEX_ERROR);
    }
    if (inRecords.get_Count() > kBulkRecordCount && !get_IsUnique() && !get_IsByWords() &&
        !inValue.get_IsNull()) {
        const StDiagnoseLock lock;
        BeginChange();
        const KeySearch search(*mFormat, MakeStoredKey(inValue));
        if (mPage->FindKey(search).get_IsEmpty()) {
            ArraySet ascending(inRecords);
            ascending.SortUnique();
            CheckRecIDs(ascending.get_Items());
            InsertList(search, ascending.get_Items());
            return;
        }
    }
    Index_Imp::AddRecords(inValue, inRecords);
}

void Index_NotUnique::DeleteRecordsInKeyOrder(std::span<const RecID> inRecIDs, const BatchValue& inValueOf,
                                              std::span<const std::uint64_t> inOrdinals, std::size_t& outAt) {
    if (get_IsUnique() || inRecIDs.empty()) {
        Index_Imp::DeleteRecordsInKeyOrder(inRecIDs, inValueOf, inOrdinals, outAt);
        return;
    }
    const StDiagnoseLock lock;
    BeginChange();
    Index_NotUnique_Page& page = get_ListPage();
    const bool byOrdinals = !inOrdinals.empty() && TakesOrdinals(inOrdinals, inValueOf(0));
    const auto keyAt = [&](std::size_t inAt) {
        return byOrdinals ? &KeyOfOrdinal(inOrdinals[inAt]) : SingleKeyOf(inValueOf(inAt));
    };
    const auto gather = [&](std::size_t inAt) { return GatherRemoval(keyAt(inAt), inRecIDs[inAt]); };
    const auto gatherThere = [&](std::size_t inAt) {
        const KeyBytes* key = keyAt(inAt);
        return key && get_RecordCount() != 0 && page.MoveToPageOfKey(KeySearch(*mFormat, *key)) &&
               GatherRemoval(key, inRecIDs[inAt]);
    };
    const auto gatherOn = [&](std::size_t inNext) {
        return byOrdinals ? GatherMoreRemovals(inRecIDs, inOrdinals, inNext) : 0;
    };
    const auto apply = [&page] { page.ApplyGathered(); };
    const auto removeOne = [&](std::size_t inAt) { DeleteRecord(inValueOf(inAt), inRecIDs[inAt]); };
    std::optional<Index_NotUnique_Page::EvenLayout> layout;
    // The pages pinned at a time must leave the cache room for all else.
    if (byOrdinals && inRecIDs.size() >= kRemovalsGatheredShared && inOrdinals.size() == inRecIDs.size() &&
        CanSortInParallel() && FitsCacheTwice(std::uint64_t{4} * kPagesPinnedAtOnce * kPageSize)) {
        layout = page.get_EvenLayout();
    }
    if (!layout) {
        RemoveGathering(inRecIDs.size(), outAt, gather, gatherThere, gatherOn, apply, removeOne);
        return;
    }
    outAt = 0;
    try {
        if (RemoveSharing(*layout, inRecIDs, inOrdinals, outAt, gather, gatherThere, apply)) {
            removeOne(outAt);
            ++outAt;
        }
        ContinueRemoving(inRecIDs.size(), outAt, gather, gatherThere, gatherOn, apply, removeOne);
    } catch (...) {
        apply();
        throw;
    }
    apply();
}

template <class ComparisonOf>
std::optional<std::uint32_t> Index_NotUnique::PageOfOrdinal(const Index_NotUnique_Page::EvenLayout& inLayout,
                                                            const ComparisonOf& inComparisonOf,
                                                            std::uint64_t inOrdinal) {
    std::uint32_t first = get_FirstDataPage() + 1;
    std::uint32_t end = get_LogicalPageCount() + 1;
    while (first < end) {
        const std::uint32_t middle = first + (end - first) / 2;
        const PageRef pin = PinLogicalPage(middle);
        const std::byte* key =
            Index_NotUnique_Page::FirstKeyOf(inLayout, reinterpret_cast<const std::byte*>(pin.get_Bytes()));
        if (!key) {
            return std::nullopt;
        }
        if (inComparisonOf(inOrdinal).CompareWith(key) >= 0) {
            first = middle + 1;
        } else {
            end = middle;
        }
    }
    return first - 1;
}

bool Index_NotUnique::RemoveSharing(const Index_NotUnique_Page::EvenLayout& inLayout,
                                    std::span<const RecID> inRecIDs,
                                    std::span<const std::uint64_t> inOrdinals, std::size_t& ioAt,
                                    const std::function<bool(std::size_t)>& inGather,
                                    const std::function<bool(std::size_t)>& inGatherThere,
                                    const std::function<void()>& inApply) {
    using Page = Index_NotUnique_Page;
    Page& page = get_ListPage();
    const std::size_t count = inRecIDs.size();
    const std::uint32_t firstPage = get_FirstDataPage();
    const std::uint32_t lastPage = get_LogicalPageCount();
    if (lastPage < firstPage) {
        return false;
    }
    bool waitsOneByOne = false;
    KeySearch::WithSettledOrdinals(*mFormat, [&](const auto& inComparisonOf) {
        // The first change of the batch from inFrom on whose key is not below the first key of a page.
        const auto firstNotBelow = [&](std::size_t inFrom, const std::byte* inKey) {
            return FirstOrdinalNotBelow(inComparisonOf, inOrdinals, inFrom, inKey);
        };
        const auto pageOf = [&](std::uint64_t inOrdinal) {
            return PageOfOrdinal(inLayout, inComparisonOf, inOrdinal);
        };
        const std::optional<std::uint32_t> pageOfFirst = pageOf(inOrdinals.front());
        const std::optional<std::uint32_t> pageOfLast = pageOf(inOrdinals.back());
        if (!pageOfFirst || !pageOfLast || *pageOfLast < *pageOfFirst) {
            return;
        }
        // Each part's worker writes what it gathers into a slot of its own, which its taking then reads.
        struct Slot {
            std::vector<Page::RemovalsAhead> pages;
            std::vector<Page::GatheredChange> changes;
        };
        std::vector<Slot> slots(2 * std::min(CountSortTasks(), kMostGatheringTasks));
        std::atomic<bool> isStopped = false;
        std::vector<PageRef> pins;
        std::vector<const std::byte*> bytes;
        for (std::uint32_t windowFirst = *pageOfFirst; windowFirst <= *pageOfLast && !isStopped;) {
            const std::uint32_t pinned = std::min(kPagesPinnedAtOnce, *pageOfLast - windowFirst + 1);
            const std::size_t parts = (pinned + kPagesGatheredAtOnce - 1) / kPagesGatheredAtOnce;
            const auto firstOfPart = [&](std::size_t inPart) {
                return static_cast<std::uint32_t>(inPart * kPagesGatheredAtOnce);
            };
            const auto endOfPart = [&](std::size_t inPart) {
                return std::min(firstOfPart(inPart + 1), pinned);
            };
            pins.resize(pinned);
            bytes.assign(pinned, nullptr);
            const auto prepare = [&](const std::function<void(std::size_t)>& inReady) {
                for (std::size_t part = 0; part < parts; part += kPartsPinnedAtOnce) {
                    const std::uint32_t first = firstOfPart(part);
                    const std::uint32_t end = endOfPart(std::min(part + kPartsPinnedAtOnce, parts) - 1);
                    PinLogicalPages(windowFirst + first, std::span(pins).subspan(first, end - first));
                    for (std::uint32_t at = first; at < end; ++at) {
                        bytes[at] = reinterpret_cast<const std::byte*>(pins[at].get_Bytes());
                    }
                    inReady(part + kPartsPinnedAtOnce);
                }
            };
            const auto fill = [&](std::size_t inPart, std::size_t inSlot) {
                Slot& slot = slots[inSlot];
                const std::uint32_t first = firstOfPart(inPart);
                slot.pages.assign(endOfPart(inPart) - first, {});
                slot.changes.clear();
                std::size_t from = 0;
                for (std::uint32_t at = first;
                     at < endOfPart(inPart) && !isStopped.load(std::memory_order_relaxed); ++at) {
                    const std::byte* key = Page::FirstKeyOf(inLayout, bytes[at]);
                    if (!key) {
                        continue;
                    }
                    from = windowFirst + at == *pageOfFirst ? 0 : firstNotBelow(from, key);
                    if (from >= count) {
                        break;
                    }
                    Page::RemovalsAhead& ahead = slot.pages[at - first];
                    if (Page::GatherRemovalsAhead(inLayout, bytes[at], inOrdinals.subspan(from),
                                                  inRecIDs.subspan(from), slot.changes, ahead)) {
                        ahead.first = from;
                    } else {
                        ahead.bytes = nullptr;
                    }
                }
            };
            const auto take = [&](std::size_t inPart, std::size_t inSlot) {
                if (isStopped) {
                    return;
                }
                Slot& slot = slots[inSlot];
                const std::uint32_t first = firstOfPart(inPart);
                const std::uint32_t end = endOfPart(inPart);
                // The changes of the part's pages go on here; a page of a later part is left to its taking.
                std::size_t endOfChanges = count;
                if (inPart + 1 < parts || windowFirst + pinned <= *pageOfLast) {
                    const PageRef next =
                        inPart + 1 < parts ? PageRef() : PinLogicalPage(windowFirst + pinned);
                    const std::byte* nextBytes = inPart + 1 < parts
                                                     ? bytes[end]
                                                     : reinterpret_cast<const std::byte*>(next.get_Bytes());
                    if (const std::byte* key = Page::FirstKeyOf(inLayout, nextBytes)) {
                        endOfChanges = std::max(ioAt, firstNotBelow(ioAt, key));
                    }
                }
                const auto gatherOn = [&](std::size_t inNext) {
                    const std::uint32_t number = page.get_Number();
                    const Page::RemovalsAhead* ahead = nullptr;
                    if (number >= windowFirst + first && number < windowFirst + end) {
                        const Page::RemovalsAhead& candidate = slot.pages[number - windowFirst - first];
                        if (candidate.bytes && candidate.first + 1 == inNext) {
                            ahead = &candidate;
                        }
                    }
                    return GatherMoreRemovals(inRecIDs, inOrdinals, inNext, ahead, slot.changes);
                };
                // What is gathered on a page that a later part's worker may still read waits for that part.
                const auto mayApply = [&] {
                    const void* frame = page.get_GatheringBytes();
                    if (!frame) {
                        return true;
                    }
                    const std::uint32_t number = page.get_Number();
                    if (frame == &page) {
                        isStopped = true;
                        return false;
                    }
                    if (number < windowFirst || number >= windowFirst + pinned) {
                        return true;
                    }
                    if (bytes[number - windowFirst] != frame) {
                        isStopped = true;
                        return false;
                    }
                    return number - windowFirst < end;
                };
                if (RemoveGatheringUpTo(endOfChanges, ioAt, inGather, inGatherThere, gatherOn, mayApply,
                                        inApply) == EStop::kBeforeRemoveOne) {
                    // A removal one by one may merge or delete pages that the workers read.
                    isStopped = true;
                    waitsOneByOne = true;
                }
            };
            ShareOutInOrder(parts, std::min(slots.size(), parts), fill, take, prepare);
            pins.clear();
            windowFirst += pinned;
        }
    });
    return waitsOneByOne;
}

std::size_t Index_NotUnique::GatherMoreRemovals(
    std::span<const RecID> inRecIDs, std::span<const std::uint64_t> inOrdinals, std::size_t inFrom,
    const Index_NotUnique_Page::RemovalsAhead* inAhead,
    std::span<const Index_NotUnique_Page::GatheredChange> inChanges) {
    // GatherRemoval refuses a removal once the records it counts are gone.
    std::uint32_t removedKeys = 0;
    std::optional<std::size_t> adopted;
    if (inAhead) {
        adopted = get_ListPage().AdoptRemovals(*inAhead, inChanges, get_RecordCount(), removedKeys);
    }
    const std::size_t gathered =
        adopted ? *adopted
                : get_ListPage().GatherMoreRemovals(inOrdinals.subspan(std::min(inFrom, inOrdinals.size())),
                                                    inRecIDs.subspan(inFrom), get_RecordCount(), removedKeys);
    if (gathered != 0) {
        Count(Index_Statistics::kDeletePair, static_cast<std::int64_t>(gathered));
        IndexHeader& header = EditHeader();
        header.recordCount -= static_cast<std::uint32_t>(gathered);
        header.valueCount -= removedKeys;
    }
    return gathered;
}

[[gnu::always_inline]] inline std::size_t Index_NotUnique::GatherRunOnPageOfKey(
    const KeyBytes* inKey, std::span<const RecID> inRecIDs) {
    if (!inKey || get_RecordCount() == 0) {
        return 0;
    }
    // A run past the page of those gathered starts a gathering on its own page.
    Index_NotUnique_Page& page = get_ListPage();
    const KeySearch search(*mFormat, *inKey);
    if (page.MoveToPageOfKey(search) && GatherRun(inKey, inRecIDs)) {
        return inRecIDs.size();
    }
    // Of what makes the page refuse the run, a split makes good only the want of room.
    for (std::size_t filed = 0;;) {
        const std::span<const RecID> rest = inRecIDs.subspan(filed);
        const std::size_t room = page.get_RoomForRecIDs();
        if (room >= rest.size()) {
            return filed;
        }
        if (room != 0) {
            if (!GatherRun(inKey, rest.first(room))) {
                return filed;
            }
            page.ApplyGathered();
            filed += room;
        }
        if (!page.SplitForInsertions(search)) {
            return filed;
        }
        if (GatherRun(inKey, inRecIDs.subspan(filed))) {
            return inRecIDs.size();
        }
    }
}

void Index_NotUnique::AddRunsInKeyOrder(std::span<const RecID> inRecIDs,
                                        std::span<const std::size_t> inRunEnds, const BatchValue& inValueOf,
                                        std::span<const std::uint64_t> inOrdinals, std::size_t& outAt) {
    if (get_IsUnique() || inRunEnds.empty()) {
        Index_Imp::AddRunsInKeyOrder(inRecIDs, inRunEnds, inValueOf, inOrdinals, outAt);
        return;
    }
    const StDiagnoseLock lock;
    BeginChange();
    Index_NotUnique_Page& page = get_ListPage();
    const bool byOrdinals = !inOrdinals.empty() && TakesOrdinals(inOrdinals, inValueOf(0));
    const RunBatch batch{inRecIDs, inRunEnds, inValueOf,
                         byOrdinals ? inOrdinals : std::span<const std::uint64_t>()};
    std::optional<Index_NotUnique_Page::EvenLayout> layout;
    // The pages pinned at a time must leave the cache room for all else.
    if (byOrdinals && inRecIDs.size() >= kRemovalsGatheredShared && inOrdinals.size() == inRunEnds.size() &&
        CanSortInParallel() && FitsCacheTwice(std::uint64_t{4} * kPagesPinnedAtOnce * kPageSize)) {
        layout = page.get_EvenLayout();
    }
    AddCursor cursor;
    try {
        if (layout) {
            AddSharing(*layout, batch, cursor);
        }
        AddGatheringUpTo(batch, inRunEnds.size(), cursor, nullptr);
    } catch (...) {
        outAt = cursor.at;
        page.ApplyGathered();
        throw;
    }
    outAt = cursor.at;
    page.ApplyGathered();
}

bool Index_NotUnique::AddGatheringUpTo(const RunBatch& inBatch, std::size_t inEnd, AddCursor& ioAt,
                                       const AddChecks* inChecks) {
    Index_NotUnique_Page& page = get_ListPage();
    const bool byOrdinals = !inBatch.ordinals.empty();
    while (ioAt.at < inEnd) {
        const std::size_t first = ioAt.at == 0 ? 0 : inBatch.runEnds[ioAt.at - 1];
        const std::span<const RecID> run = inBatch.recIDs.subspan(first, inBatch.runEnds[ioAt.at] - first);
        const KeyBytes* key =
            byOrdinals ? &KeyOfOrdinal(inBatch.ordinals[ioAt.at]) : SingleKeyOf(inBatch.valueOf(ioAt.at));
        bool isGathered = false;
        switch (ioAt.step) {
            case EAddStep::kGather:
                isGathered = GatherRun(key, run);
                if (isGathered) {
                    break;
                }
                ioAt.step = EAddStep::kApply;
                [[fallthrough]];
            case EAddStep::kApply:
                if (inChecks && !inChecks->mayApply()) {
                    return false;
                }
                page.ApplyGathered();
                ioAt.step = EAddStep::kGatherThere;
                [[fallthrough]];
            case EAddStep::kGatherThere:
                if (inChecks && !inChecks->mayGatherThere(run.size())) {
                    return false;
                }
                ioAt.filed = GatherRunOnPageOfKey(key, run);
                isGathered = ioAt.filed == run.size();
                if (isGathered) {
                    break;
                }
                ioAt.step = EAddStep::kAddOne;
                [[fallthrough]];
            case EAddStep::kAddOne:
                if (inChecks && !inChecks->mayAddOne(run.size())) {
                    return false;
                }
                AddRecordRun(inBatch.valueOf(ioAt.at), run.subspan(ioAt.filed));
                break;
        }
        ioAt.step = EAddStep::kGather;
        if (isGathered && byOrdinals) {
            ioAt.at += inChecks
                           ? inChecks->gatherOn(ioAt.at + 1)
                           : GatherMoreRuns(inBatch.recIDs, inBatch.runEnds, inBatch.ordinals, ioAt.at + 1);
        }
        ++ioAt.at;
    }
    return true;
}

void Index_NotUnique::AddSharing(const Index_NotUnique_Page::EvenLayout& inLayout, const RunBatch& inBatch,
                                 AddCursor& ioAt) {
    using Page = Index_NotUnique_Page;
    Page& page = get_ListPage();
    const std::span<const RecID> recIDs = inBatch.recIDs;
    const std::span<const std::size_t> runEnds = inBatch.runEnds;
    const std::span<const std::uint64_t> ordinals = inBatch.ordinals;
    const std::size_t count = runEnds.size();
    KeySearch::WithSettledOrdinals(*mFormat, [&](const auto& inComparisonOf) {
        // The first run of the batch from inFrom on whose key is not below the first key of a page.
        const auto firstNotBelow = [&](std::size_t inFrom, const std::byte* inKey) {
            return FirstOrdinalNotBelow(inComparisonOf, ordinals.first(count), inFrom, inKey);
        };
        const auto pageOf = [&](std::uint64_t inOrdinal) {
            return PageOfOrdinal(inLayout, inComparisonOf, inOrdinal);
        };
        // Each part's worker writes what it gathers into a slot of its own, which its taking then reads.
        struct Slot {
            std::vector<Page::InsertionsAhead> pages;
            std::vector<Page::GatheredChange> changes;
        };
        std::vector<Slot> slots(2 * std::min(CountSortTasks(), kMostGatheringTasks));
        std::atomic<bool> isStopped = false;
        std::size_t stoppedPart = 0;
        std::vector<PageRef> pins;
        std::vector<const std::byte*> bytes;
        // The pinned pages by their frames, since a split renumbers the pages after it.
        std::vector<std::pair<const void*, std::uint32_t>> byFrame;
        const auto pinnedAt = [&](const void* inFrame) -> std::optional<std::uint32_t> {
            const auto found = std::ranges::lower_bound(byFrame, inFrame, {},
                                                        [](const auto& inPair) { return inPair.first; });
            if (found == byFrame.end() || found->first != inFrame) {
                return std::nullopt;
            }
            return found->second;
        };
        // A new page that the inventory has no room for moves the data page behind it to the file's end and
        // clears its frame (PageFile::MakeNewLogicalPage); a run's gathering splits at most once a record.
        const auto maySplit = [&](std::size_t inRecords) {
            const std::uint64_t room = std::uint64_t{get_InventoryPageCount()} * InventoryPage::kItemsPerPage;
            return room > get_LogicalPageCount() + inRecords + 1;
        };
        while (ioAt.at < count) {
            const std::optional<std::uint32_t> pageOfFirst = pageOf(ordinals[ioAt.at]);
            const std::optional<std::uint32_t> pageOfLast = pageOf(ordinals.back());
            if (!pageOfFirst || !pageOfLast || *pageOfLast < *pageOfFirst ||
                get_LogicalPageCount() < get_FirstDataPage()) {
                return;
            }
            std::size_t windowRun = ioAt.at;
            const std::uint32_t windowFirst = *pageOfFirst;
            const std::uint32_t inventoryPages = get_InventoryPageCount();
            const std::uint32_t pinned = std::min(kPagesPinnedAtOnce, *pageOfLast - windowFirst + 1);
            const std::size_t parts = (pinned + kPagesGatheredAtOnce - 1) / kPagesGatheredAtOnce;
            const auto firstOfPart = [&](std::size_t inPart) {
                return static_cast<std::uint32_t>(inPart * kPagesGatheredAtOnce);
            };
            const auto endOfPart = [&](std::size_t inPart) {
                return std::min(firstOfPart(inPart + 1), pinned);
            };
            // The page after the window bounds the changes of its last part.
            const bool hasNext = windowFirst + pinned <= *pageOfLast;
            pins.resize(pinned + (hasNext ? 1 : 0));
            bytes.assign(pins.size(), nullptr);
            const auto prepare = [&](const std::function<void(std::size_t)>& inReady) {
                for (std::size_t part = 0; part < parts; part += kAddPartsPinnedAtOnce) {
                    const std::uint32_t first = firstOfPart(part);
                    const std::uint32_t end = endOfPart(std::min(part + kAddPartsPinnedAtOnce, parts) - 1);
                    PinLogicalPages(windowFirst + first, std::span(pins).subspan(first, end - first));
                    for (std::uint32_t at = first; at < end; ++at) {
                        bytes[at] = reinterpret_cast<const std::byte*>(pins[at].get_Bytes());
                    }
                    inReady(part + kAddPartsPinnedAtOnce);
                }
                if (hasNext) {
                    pins[pinned] = PinLogicalPage(windowFirst + pinned);
                    bytes[pinned] = reinterpret_cast<const std::byte*>(pins[pinned].get_Bytes());
                }
                byFrame.clear();
                for (std::uint32_t at = 0; at < pinned; ++at) {
                    byFrame.emplace_back(bytes[at], at);
                }
                std::ranges::sort(byFrame, {}, [](const auto& inPair) { return inPair.first; });
            };
            const auto fill = [&](std::size_t inPart, std::size_t inSlot) {
                Slot& slot = slots[inSlot];
                const std::uint32_t first = firstOfPart(inPart);
                slot.pages.assign(endOfPart(inPart) - first, {});
                slot.changes.clear();
                std::size_t from = windowRun;
                for (std::uint32_t at = first;
                     at < endOfPart(inPart) && !isStopped.load(std::memory_order_relaxed); ++at) {
                    const std::byte* key = Page::FirstKeyOf(inLayout, bytes[at]);
                    if (!key) {
                        continue;
                    }
                    from = at == 0 ? windowRun : firstNotBelow(from, key);
                    if (from >= count) {
                        break;
                    }
                    Page::InsertionsAhead& ahead = slot.pages[at - first];
                    if (Page::GatherInsertionsAhead(inLayout, bytes[at], ordinals.subspan(from), recIDs,
                                                    runEnds.subspan(from), from == 0 ? 0 : runEnds[from - 1],
                                                    slot.changes, ahead)) {
                        ahead.first = from;
                    } else {
                        ahead.bytes = nullptr;
                    }
                }
            };
            const auto take = [&](std::size_t inPart, std::size_t inSlot) {
                if (isStopped) {
                    return;
                }
                Slot& slot = slots[inSlot];
                const std::uint32_t first = firstOfPart(inPart);
                const std::uint32_t end = endOfPart(inPart);
                // The runs of the part's pages go on here; a page of a later part is left to its taking.
                std::size_t endOfRuns = count;
                if (inPart + 1 < parts || hasNext) {
                    if (const std::byte* key = Page::FirstKeyOf(inLayout, bytes[end])) {
                        endOfRuns = std::max(ioAt.at, firstNotBelow(ioAt.at, key));
                    }
                }
                const auto partOf = [&](const void* inFrame) -> std::optional<std::size_t> {
                    const std::optional<std::uint32_t> at = pinnedAt(inFrame);
                    return at ? std::optional<std::size_t>(*at / kPagesGatheredAtOnce) : std::nullopt;
                };
                AddChecks checks;
                // What is gathered on a page that a later part's worker may still read waits for that part.
                checks.mayApply = [&] {
                    const void* frame = page.get_GatheringBytes();
                    if (!frame) {
                        return true;
                    }
                    if (frame == &page) {
                        isStopped = true;
                        stoppedPart = inPart;
                        return false;
                    }
                    const std::optional<std::size_t> part = partOf(frame);
                    return !part || *part <= inPart;
                };
                checks.mayGatherThere = maySplit;
                // A run added one by one changes the page of its key, those of its key's chain before it, new
                // pages and the page after it, and splits a page for each record at most, or twice for the
                // first.
                checks.mayAddOne = [&](std::size_t inRecords) {
                    const std::optional<std::uint32_t> number = pageOf(ordinals[ioAt.at]);
                    if (!number || !maySplit(2 * inRecords + 1)) {
                        return false;
                    }
                    for (std::uint32_t at = *number; at <= std::min(*number + 1, get_LogicalPageCount());
                         ++at) {
                        const PageRef pin = PinLogicalPage(at);
                        const std::optional<std::size_t> part = partOf(pin.get_Bytes());
                        if (part && *part > inPart) {
                            return false;
                        }
                    }
                    return true;
                };
                checks.gatherOn = [&](std::size_t inFrom) {
                    const Page::InsertionsAhead* ahead = nullptr;
                    if (const std::optional<std::uint32_t> at = pinnedAt(page.get_GatheringBytes());
                        at && *at >= first && *at < end) {
                        const Page::InsertionsAhead& candidate = slot.pages[*at - first];
                        if (candidate.bytes && candidate.first + 1 == inFrom) {
                            ahead = &candidate;
                        }
                    }
                    return GatherMoreRuns(recIDs, runEnds, ordinals, inFrom, ahead, slot.changes);
                };
                if (!AddGatheringUpTo(inBatch, endOfRuns, ioAt, &checks) && ioAt.step != EAddStep::kApply) {
                    // A run added one by one may change a page that a worker reads, and a split may move one.
                    isStopped = true;
                    stoppedPart = inPart;
                }
            };
            const std::size_t before = ioAt.at;
            // After a stop, the parts from the one that stopped on are filled again from the pages as they
            // stand, which stay pinned; the workers' lists of before may be out of date.
            for (std::size_t firstPart = 0;;) {
                const auto fillFrom = [&](std::size_t inPart, std::size_t inSlot) {
                    fill(firstPart + inPart, inSlot);
                };
                const auto takeFrom = [&](std::size_t inPart, std::size_t inSlot) {
                    take(firstPart + inPart, inSlot);
                };
                const std::size_t left = parts - firstPart;
                ShareOutInOrder(left, std::min(slots.size(), left), fillFrom, takeFrom,
                                firstPart == 0 ? std::function(prepare) : nullptr);
                if (!isStopped) {
                    break;
                }
                isStopped = false;
                // The run that stopped the sharing goes on alone, and so do those after it while the
                // inventory is near to needing a page more.
                do {
                    AddGatheringUpTo(inBatch, ioAt.at + 1, ioAt, nullptr);
                } while (ioAt.at < count && !maySplit(kPagesHeldBeforeInventory + runEnds[ioAt.at] -
                                                      (ioAt.at == 0 ? 0 : runEnds[ioAt.at - 1])));
                // A page moved for the inventory may have left a pinned frame.
                if (ioAt.at >= count || get_InventoryPageCount() != inventoryPages) {
                    break;
                }
                firstPart = stoppedPart;
                windowRun = ioAt.at;
            }
            pins.clear();
            byFrame.clear();
            if (ioAt.at == before) {
                return;
            }
        }
    });
}

bool Index_NotUnique::GatherRemoval(const KeyBytes* inKey, RecID inRecID) {
    // DeleteRecord refuses these, and the rest of its checks come with the gathering.
    bool removesKey = false;
    if (!inKey || inRecID == 0 || get_RecordCount() == 0 ||
        !get_ListPage().GatherRemoval(KeySearch(*mFormat, *inKey), inRecID, removesKey)) {
        return false;
    }
    Count(Index_Statistics::kDeletePair);
    IndexHeader& header = EditHeader();
    --header.recordCount;
    if (removesKey) {
        --header.valueCount;
    }
    return true;
}

std::size_t Index_NotUnique::GatherMoreRuns(std::span<const RecID> inRecIDs,
                                            std::span<const std::size_t> inRunEnds,
                                            std::span<const std::uint64_t> inOrdinals, std::size_t inFrom,
                                            const Index_NotUnique_Page::InsertionsAhead* inAhead,
                                            std::span<const Index_NotUnique_Page::GatheredChange> inChanges) {
    const std::size_t first = inRunEnds[inFrom - 1];
    std::optional<std::size_t> adopted;
    if (inAhead) {
        adopted = get_ListPage().AdoptInsertions(*inAhead, inChanges);
    }
    const std::size_t runs =
        adopted ? *adopted
                : get_ListPage().GatherMoreInsertions(inOrdinals.subspan(std::min(inFrom, inOrdinals.size())),
                                                      inRecIDs, inRunEnds.subspan(inFrom), first);
    if (runs != 0) {
        const std::size_t records = inRunEnds[inFrom + runs - 1] - first;
        Count(Index_Statistics::kAddPair, static_cast<std::int64_t>(records));
        EditHeader().recordCount += static_cast<std::uint32_t>(records);
    }
    return runs;
}

bool Index_NotUnique::GatherRun(const KeyBytes* inKey, std::span<const RecID> inRecIDs) {
    Index_NotUnique_Page& page = get_ListPage();
    const std::size_t newKeys = page.get_GatheredKeyCount();
    if (!inKey || std::ranges::find(inRecIDs, RecID{0}) != inRecIDs.end() ||
        !page.GatherInsertions(KeySearch(*mFormat, *inKey), inRecIDs)) {
        return false;
    }
    EditHeader().valueCount += static_cast<std::uint32_t>(page.get_GatheredKeyCount() - newKeys);
    for (std::size_t count = 0; count < inRecIDs.size(); ++count) {
        Count(Index_Statistics::kAddPair);
    }
    EditHeader().recordCount += static_cast<std::uint32_t>(inRecIDs.size());
    return true;
}

bool Index_NotUnique::InsertRunOfNewKey(const KeySearch& inSearch, std::span<const RecID> inRecIDs) {
    const StDiagnoseLock lock;
    if (!mPage->FindKey(inSearch).get_IsEmpty()) {
        return false;
    }
    BeginChange();
    InsertList(inSearch, inRecIDs);
    return true;
}

void Index_NotUnique::InsertList(const KeySearch& inSearch, std::span<const RecID> inRecIDs) {
    get_ListPage().InsertList(inSearch, inRecIDs);
    ++EditHeader().valueCount;
    EditHeader().recordCount += static_cast<std::uint32_t>(inRecIDs.size());
}

Index_NotUnique_WithOrder::Index_NotUnique_WithOrder(const IndexDefinition& inDefinition)
    : Index_NotUnique(inDefinition, std::make_unique<KeyFormat>(inDefinition.value), EListOrder::kGiven) {}

void Index_NotUnique_WithOrder::AddOrderedRecords(const I_Value& inValue, std::span<const RecID> inRecords) {
    if (inValue.get_IsNull()) {
        return;
    }
    CheckRecIDs(inRecords);
    const StDiagnoseLock lock;
    BeginChange();
    const KeySearch search(*mFormat, MakeStoredKey(inValue));
    if (const std::uint32_t removed = get_ListPage().RemoveList(search); removed != 0) {
        --EditHeader().valueCount;
        EditHeader().recordCount -= removed;
    }
    if (!inRecords.empty()) {
        InsertList(search, inRecords);
    }
}

Index_Hash::Index_Hash(const IndexDefinition& inDefinition)
    : Index_NotUnique(inDefinition, std::make_unique<KeyFormat_Hash>(inDefinition.value)) {}

bool Index_Hash::get_HashesCollationKeys() {
    get_Page();
    return static_cast<EKeyForm>(get_Header().keyForm) == EKeyForm::kCollationKeys;
}

void Index_Hash::HashUnitsWhenCreated() {
    static_cast<KeyFormat_Hash&>(*mFormat).put_NewFormHashesUnits();
}

void Index_Hash::RequireOrder(const char* inOperation) const {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, String(inOperation) + " for hash-index");
}

}  // namespace ork
