#include "ORK/prot/Structure/Indexes/sort/ORK_SortMap.h"

#include <array>
#include <atomic>

#include "ORK/prot/LowLevel/Cache/ORK_PageBatchReader.h"
#include "ORK/prot/Structure/Indexes/ORK_Index.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Page.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_BuiltOrder.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_PinnedReads.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_File.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {
namespace {

/// The rank of RecID r is at place r - 1. The index's order writes the ranks all over the map, so that in
/// small pages nearly every write would also miss the processor's cache of page addresses.
using Ranks = LargeVector<std::uint32_t>;

class SM_OnArray final : public SM_Imp {
public:
    explicit SM_OnArray(Ranks inRanks) : mRanks(std::move(inRanks)) {}

    std::uint32_t get_RecordCount() const override { return static_cast<std::uint32_t>(mRanks.size()); }
    std::uint64_t get_Size() const override { return 0; }

    void GetKeys(std::span<const RecID> inRecIDs, std::span<std::uint64_t> outKeys) override {
        std::ranges::transform(inRecIDs, outKeys.begin(), [this](RecID inRecID) { return RankOf(inRecID); });
    }

    void GetKeysOfPairs(std::span<const RecID> inRecIDs, std::span<KeyedItem> ioPairs,
                        bool inComplement) override {
        const std::uint64_t flip = inComplement ? ~std::uint64_t{0} : 0;
        for (std::size_t at = 0; at < inRecIDs.size(); ++at) {
            ioPairs[at].key = RankOf(inRecIDs[at]) ^ flip;
        }
    }

private:
    std::uint64_t RankOf(RecID inRecID) const {
        return inRecID - 1 < mRanks.size() ? mRanks[inRecID - 1] : 0;
    }

    Ranks mRanks;
};

/// A file without a header that holds one Rank for each RecID, and outlives the opening of the database.
template <class Rank>
class SM_OnFile final : public SM_Imp {
public:
    /// Opens the file or, when ranks are given, creates it with them.
    SM_OnFile(smart_ptr<I_File> inFile, const Ranks* inRanks) : mFile(CreateLogicalFile(std::move(inFile))) {
        if (!inRanks) {
            mFile->Open();
            return;
        }
        mFile->Create();
        mFile->put_Length(inRanks->size() * sizeof(Rank));
        // A run of ranks at a time: a write for each would cost more than its bytes.
        constexpr std::size_t kRanksPerWrite = 16 * 1024;
        std::array<std::uint8_t, kRanksPerWrite * sizeof(Rank)> bytes;
        const bool swap = mFile->get_NeedByteSwap();
        for (std::size_t first = 0; first < inRanks->size(); first += kRanksPerWrite) {
            const std::size_t count = std::min(kRanksPerWrite, inRanks->size() - first);
            for (std::size_t at = 0; at < count; ++at) {
                StoreNumber<Rank>(&bytes[at * sizeof(Rank)], static_cast<Rank>((*inRanks)[first + at]), swap);
            }
            mFile->Write(bytes.data(), first * sizeof(Rank),
                         static_cast<std::uint32_t>(count * sizeof(Rank)));
        }
        mFile->Flush();
    }

    std::uint32_t get_RecordCount() const override {
        return static_cast<std::uint32_t>(get_Size() / sizeof(Rank));
    }
    std::uint64_t get_Size() const override { return mFile->get_Length(); }

    void GetKeys(std::span<const RecID> inRecIDs, std::span<std::uint64_t> outKeys) override {
        ReadKeys(inRecIDs, [outKeys](std::size_t inAt, Rank inRank) { outKeys[inAt] = inRank; });
    }

    void GetKeysOfPairs(std::span<const RecID> inRecIDs, std::span<KeyedItem> ioPairs,
                        bool inComplement) override {
        const std::uint64_t flip = inComplement ? ~std::uint64_t{0} : 0;
        ReadKeys(inRecIDs,
                 [ioPairs, flip](std::size_t inAt, Rank inRank) { ioPairs[inAt].key = inRank ^ flip; });
    }

private:
    /// Hands inPut each record's rank with its place. A page at a time: the records that follow in it, as
    /// records in their order do, are read without a look at which page each lies in. Past the end of the
    /// file, ranks read as 0. Many records in their order, as a sort of a whole table asks for, are copied
    /// out of the pinned pages by the kernel's workers.
    template <class Put>
    void ReadKeys(std::span<const RecID> inRecIDs, const Put& inPut) {
        if (inRecIDs.size() >= kRecordsInOrderToReadShared &&
            ReadNumbersSharedInto<Rank, false>(*mFile, inRecIDs, inPut, kRecordsInOrderToReadShared)) {
            return;
        }
        constexpr std::uint32_t kPerPage = kPageSize / sizeof(Rank);
        const bool swap = mFile->get_NeedByteSwap();
        // A batch holds the cache's lock, which a long read lets go between them.
        for (std::size_t first = 0; first < inRecIDs.size(); first += kRecordBatchSize) {
            PageBatchReader pages = mFile->BeginBatch();
            const std::size_t end = std::min(inRecIDs.size(), first + kRecordBatchSize);
            for (std::size_t at = first; at < end;) {
                if (inRecIDs[at] == 0) {
                    inPut(at++, Rank{0});
                    continue;
                }
                const std::uint32_t pageNumber = (inRecIDs[at] - 1) / kPerPage;
                const std::uint8_t* page = pages.View(pageNumber);
                const std::uint64_t firstOfPage = std::uint64_t{pageNumber} * kPerPage + 1;
                // RecID 0, as any record before the page, lies past its end in 64 bits.
                for (std::uint64_t place = 0; at < end && (place = inRecIDs[at] - firstOfPage) < kPerPage;
                     ++at) {
                    inPut(at, LoadNumber<Rank>(page + place * sizeof(Rank), swap));
                }
            }
        }
    }

    smart_ptr<LogicalFile_Imp> mFile;
};

/// Null for a field whose map is kept in memory.
smart_ptr<I_File> MakeSortMapFile(const I_FieldEx& inField) {
    const I_TableEx* table = inField.get_TablePtr();
    I_TableStorage* storage = table ? table->get_Storage() : nullptr;
    if (!storage || inField.get_BaseField() != &inField || table->get_IsTemporary() ||
        storage->get_StorageType() != EStorageType::kDisk || storage->get_IsReadOnly()) {
        return nullptr;
    }
    return storage->CreateFile(EFileKind::kSortMap, inField.get_ID());
}

/// A rank is as wide as the value where that is narrower than four bytes.
std::unique_ptr<SM_Imp> CreateSortMapOnFile(const I_FieldEx& inField, smart_ptr<I_File> inFile,
                                            const Ranks* inRanks) {
    switch (inField.get_Value()->get_FixedIndexSize()) {
        case sizeof(std::uint8_t):
            return std::make_unique<SM_OnFile<std::uint8_t>>(std::move(inFile), inRanks);
        case sizeof(std::uint16_t):
            return std::make_unique<SM_OnFile<std::uint16_t>>(std::move(inFile), inRanks);
        default: return std::make_unique<SM_OnFile<std::uint32_t>>(std::move(inFile), inRanks);
    }
}

/// Walks the index's pages in key order, entry by entry, as its iterator would, without a call for each
/// record: inOnList(isNewKey, page, listOffset, listEnd) for the list of each entry's records, where a page
/// that goes on with the key of the page before it starts with no new key. Stops, giving false, where
/// inOnList gives false.
template <class OnList>
bool WalkIndexLists(Index_Imp& inIndex, const OnList& inOnList) {
    Index_Page_imp& page = inIndex.get_Page();
    const std::uint32_t first = page.get_Begin().page;
    const std::uint32_t end = page.get_End().page;
    for (std::uint32_t number = first; number < end; ++number) {
        page.Load(number);
        std::uint32_t listEnd = 0;
        for (std::uint32_t entry = 0; entry < page.get_ValueCount(); ++entry) {
            const std::uint32_t listOffset = entry == 0 ? page.get_ListOffset(0) : listEnd;
            listEnd = page.get_ListEnd(entry, listOffset);
            const bool isNewKey = entry != 0 || number == first || !page.ContinuesKey(number);
            if (!inOnList(isNewKey, page, listOffset, listEnd)) {
                return false;
            }
        }
    }
    return true;
}

Ranks ReadRanks(Index_Imp& inIndex, std::uint32_t inRecordCount) {
    Ranks ranks = MakeLargeVector<std::uint32_t>(inRecordCount);
    std::uint32_t rank = 0;
    WalkIndexLists(inIndex,
                   [&](bool inIsNewKey, Index_Page_imp& inPage, std::uint32_t inFirst, std::uint32_t inEnd) {
                       rank += inIsNewKey ? 1 : 0;
                       for (std::uint32_t place = inFirst; place < inEnd; ++place) {
                           const RecID recID = inPage.get_RecID(place);
                           if (recID == 0 || recID > inRecordCount) {
                               inIndex.Fail(ERR_INDEX_CORRUPTED);
                           }
                           ranks[recID - 1] = rank;
                       }
                       return true;
                   });
    return ranks;
}

}  // namespace

LargeVector<KeyedItem> ReadIndexOrder(Index_Imp& inIndex, RecID inFirst, RecID inLast) {
    const std::size_t count = inLast - inFirst + 1;
    if (inFirst == 0 || inLast < inFirst || inIndex.get_RecordCount() != count) {
        return {};
    }
    // Every pair is written below, unless the walk gives up.
    auto order = MakeUnsetLargeVector<KeyedItem>(count);
    std::uint64_t rank = 0;
    std::size_t filed = 0;
    RecID before = 0;
    const bool isWhole = WalkIndexLists(inIndex, [&](bool inIsNewKey, Index_Page_imp& inPage,
                                                     std::uint32_t inFirstPlace, std::uint32_t inEndPlace) {
        // A key's records go on ascending across the pages that it continues on.
        if (inIsNewKey) {
            ++rank;
            before = 0;
        }
        if (inEndPlace - inFirstPlace > count - filed) {
            return false;
        }
        for (std::uint32_t place = inFirstPlace; place < inEndPlace; ++place) {
            const RecID recID = inPage.get_RecID(place);
            if (recID <= before || recID < inFirst || recID > inLast) {
                return false;
            }
            order[filed++] = {.key = rank, .item = recID};
            before = recID;
        }
        return true;
    });
    return isWhole && filed == count ? std::move(order) : LargeVector<KeyedItem>();
}

namespace {

/// The ranks that ReadRanks would read, from the order in which the index was filled, written by ranges on
/// the kernel's workers: each record is in one place of the order, so no two ranges write one rank. Empty
/// where the order names a record beyond the map. The records of the order lie anywhere, so each write asks
/// for the line of the one some places ahead, and the waits for memory of millions of ranks overlap.
Ranks RanksOfOrder(const BuiltOrder& inOrder, std::uint32_t inRecordCount) {
    constexpr std::size_t kAhead = 128;
    Ranks ranks = MakeLargeVector<std::uint32_t>(inRecordCount);
    std::atomic<bool> isBeyond = false;
    ShareOutRanges(inOrder.pairs.size(), [&](std::size_t inFirst, std::size_t inEnd) {
        for (std::size_t place = inFirst; place < inEnd; ++place) {
            if (place + kAhead < inEnd) {
                // A record beyond the map is caught below; its line is not asked for.
                const std::uint32_t ahead = inOrder.pairs[place + kAhead].item - 1;
                if (ahead < inRecordCount) {
                    __builtin_prefetch(ranks.data() + ahead, 1);
                }
            }
            const KeyedItem pair = inOrder.pairs[place];
            if (pair.item - 1 >= inRecordCount) [[unlikely]] {
                isBeyond.store(true, std::memory_order_relaxed);
                return;
            }
            ranks[pair.item - 1] = static_cast<std::uint32_t>(pair.key);
        }
    });
    return isBeyond.load(std::memory_order_relaxed) ? Ranks() : std::move(ranks);
}

void BuildSortMap(const I_FieldEx& inField, Index_Imp& ioIndex, std::uint32_t inRecordCount,
                  const BuiltOrder* inOrder) {
    Ranks ranks;
    if (inOrder && inOrder->index == &ioIndex) {
        ranks = RanksOfOrder(*inOrder, inRecordCount);
    }
    if (ranks.size() != inRecordCount) {
        ranks = ReadRanks(ioIndex, inRecordCount);
    }
    smart_ptr<I_File> file = MakeSortMapFile(inField);
    if (!file) {
        ioIndex.put_SortMap(std::make_unique<SM_OnArray>(std::move(ranks)));
        return;
    }
    try {
        ioIndex.put_SortMap(CreateSortMapOnFile(inField, std::move(file), &ranks));
    } catch (const xException&) {
        // A file of the right length would be taken for a whole map.
        ioIndex.ThrowOutSortMap();
        throw;
    }
}

}  // namespace

SM_Imp* GetSortMap(I_FieldEx& inField, Index_Imp& ioIndex, bool inBuild, const BuiltOrder* inOrder) {
    if (!ioIndex.get_SortMap()) {
        if (smart_ptr<I_File> file = MakeSortMapFile(inField); file && file->get_Exists()) {
            ioIndex.put_SortMap(CreateSortMapOnFile(inField, std::move(file), nullptr));
        }
    }
    const std::uint32_t recordCount = inField.get_TablePtr()->get_PhysicalRecordCount();
    if (ioIndex.get_SortMap() && ioIndex.get_SortMap()->get_RecordCount() != recordCount) {
        ioIndex.ThrowOutSortMap();
    }
    if (!ioIndex.get_SortMap() && inBuild && ioIndex.get_KeysAreWholeValues()) {
        BuildSortMap(inField, ioIndex, recordCount, inOrder);
    }
    return ioIndex.get_SortMap();
}

void ThrowOutStoredSortMap(const I_FieldEx& inField) {
    if (const smart_ptr<I_File> file = MakeSortMapFile(inField); file && file->get_Exists()) {
        file->ThrowOut();
    }
}

}  // namespace ork
