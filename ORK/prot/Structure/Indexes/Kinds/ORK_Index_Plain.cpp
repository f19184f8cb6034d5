#include "ORK/prot/Structure/Indexes/Kinds/ORK_Index_Plain.h"

#include <algorithm>

#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat_Hash.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Byte_Page.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Unique_Page.h"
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

/// The removal of each record in turn, by inRemoveOne but for those that inGather takes, each called with
/// the place in the batch. What is gathered is made by inApply before any removal one by one, and, since it
/// came before, before a failure goes on. A record that the gathering does not take because it lies on
/// another page goes to inGatherThere, which starts a gathering on its page, before it is removed by itself.
/// After each record gathered, inGatherOn, called with the next place, may gather those that follow on the
/// same page at once, and answers how many it took.
template <class Gather, class GatherThere, class GatherOn, class Apply, class RemoveOne>
void RemoveGathering(std::size_t inCount, std::size_t& outAt, Gather inGather, GatherThere inGatherThere,
                     GatherOn inGatherOn, Apply inApply, RemoveOne inRemoveOne) {
    try {
        for (outAt = 0; outAt < inCount; ++outAt) {
            if (inGather(outAt)) {
                outAt += inGatherOn(outAt + 1);
                continue;
            }
            inApply();
            if (inGatherThere(outAt)) {
                outAt += inGatherOn(outAt + 1);
            } else {
                inRemoveOne(outAt);
            }
        }
    } catch (...) {
        inApply();
        throw;
    }
    inApply();
}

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
    RemoveGathering(
        inRecIDs.size(), outAt, [&](std::size_t inAt) { return GatherRemoval(keyAt(inAt), inRecIDs[inAt]); },
        [&](std::size_t inAt) {
            const KeyBytes* key = keyAt(inAt);
            return key && get_RecordCount() != 0 && page.MoveToPageOfKey(KeySearch(*mFormat, *key)) &&
                   GatherRemoval(key, inRecIDs[inAt]);
        },
        [&](std::size_t inNext) { return byOrdinals ? GatherMoreRemovals(inRecIDs, inOrdinals, inNext) : 0; },
        [&page] { page.ApplyGathered(); },
        [&](std::size_t inAt) { DeleteRecord(inValueOf(inAt), inRecIDs[inAt]); });
}

std::size_t Index_NotUnique::GatherMoreRemovals(std::span<const RecID> inRecIDs,
                                                std::span<const std::uint64_t> inOrdinals,
                                                std::size_t inFrom) {
    // GatherRemoval refuses a removal once the records it counts are gone.
    std::uint32_t removedKeys = 0;
    const std::size_t gathered =
        get_ListPage().GatherMoreRemovals(inOrdinals.subspan(std::min(inFrom, inOrdinals.size())),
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
    try {
        std::size_t first = 0;
        for (outAt = 0; outAt < inRunEnds.size(); ++outAt) {
            const std::span<const RecID> run = inRecIDs.subspan(first, inRunEnds[outAt] - first);
            const KeyBytes* key =
                byOrdinals ? &KeyOfOrdinal(inOrdinals[outAt]) : SingleKeyOf(inValueOf(outAt));
            bool isGathered = GatherRun(key, run);
            if (!isGathered) {
                page.ApplyGathered();
                const std::size_t filed = GatherRunOnPageOfKey(key, run);
                isGathered = filed == run.size();
                if (!isGathered) {
                    AddRecordRun(inValueOf(outAt), run.subspan(filed));
                }
            }
            first = inRunEnds[outAt];
            if (isGathered && byOrdinals) {
                const std::size_t runs = GatherMoreRuns(inRecIDs, inRunEnds, inOrdinals, outAt + 1);
                outAt += runs;
                first = inRunEnds[outAt];
            }
        }
    } catch (...) {
        page.ApplyGathered();
        throw;
    }
    page.ApplyGathered();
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
                                            std::span<const std::uint64_t> inOrdinals, std::size_t inFrom) {
    const std::size_t first = inRunEnds[inFrom - 1];
    const std::size_t runs = get_ListPage().GatherMoreInsertions(
        inOrdinals.subspan(std::min(inFrom, inOrdinals.size())), inRecIDs, inRunEnds.subspan(inFrom), first);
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

void Index_Hash::RequireOrder(const char* inOperation) const {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, String(inOperation) + " for hash-index");
}

}  // namespace ork
