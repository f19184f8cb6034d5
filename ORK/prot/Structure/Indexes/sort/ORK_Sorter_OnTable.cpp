#include <optional>

#include "ORK/prot/Structure/Indexes/ORK_RecordValueReader.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_LeadingRecords.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_MapSet.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_SortKeys.h"
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_FldStorage.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_I_IndexIterator.h"
#include "ORK/publ/Index/ORK_I_TableSorter.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

/// The bounds of a column's keys, with the state of its files when they were learnt.
struct KeptKeyBounds {
    StoredValuesStamp stamp;
    RangeKeyBounds bounds;
};

namespace {

/// The picks of a stored column of numbers learn bounds of its keys, which serve the picks after them while
/// the column's files stay as they were. The files' state is taken before the keys are read, so that a change
/// meanwhile leaves nothing kept.
std::vector<RecID> PickWithKeptBounds(I_FieldEx& inField, const I_RowSet& inRecords,
                                      const RoughKeyReader& inReadKeys, bool inAscending,
                                      std::size_t inCount) {
    auto* storage = static_cast<FldStorage*>(inField.get_FldStorage());
    if (inField.get_IsMethod() || !storage || !storage->get_HasFiles() || !HasLastingRoughKeys(inField)) {
        return PickLeadingRecords(inRecords, inReadKeys, inAscending, inCount);
    }
    auto kept = std::make_shared<KeptKeyBounds>(StoredValuesStamp(*storage), RangeKeyBounds{});
    if (const std::shared_ptr<const KeptKeyBounds> before = storage->get_KeptKeyBounds();
        before && before->stamp.IsCurrent(*storage)) {
        kept->bounds.ranges = before->bounds.ranges;
    }
    std::vector<RecID> picked =
        PickLeadingRecords(inRecords, inReadKeys, inAscending, inCount, &kept->bounds);
    if (kept->bounds.learnt != 0 && kept->stamp.IsCurrent(*storage)) {
        storage->put_KeptKeyBounds(std::move(kept));
    }
    return picked;
}

/// The field's index where inRecords are all its table's records and the index's keys are the field's
/// numbers, which order as their rough keys do, so that its ends lead a sort of them. Null otherwise, and
/// where the field holds NULL, which no index entry stands for.
I_Index* FindIndexThatLeads(I_FieldEx& inField, const I_RowSet& inRecords) {
    const I_TableEx* table = inField.get_TablePtr();
    if (!table || inRecords.get_Count() != table->get_RecordCount() ||
        !IsNumeric(inField.get_Value()->get_Category()) || inField.get_IsMethod() || !inField.get_Indexed() ||
        !inField.get_FldStorage()) {
        return nullptr;
    }
    I_Index* index = inField.get_FldStorage()->get_Index(false);
    if (!index || !index->get_IsValid() || index->get_IsHashed() || index->get_IsByWords() ||
        index->get_IsCompound() || !index->get_KeysAreWholeValues()) {
        return nullptr;
    }
    const smart_ptr<I_RowSet> nulls = inField.FindNulls(nullptr, ESearch::kPreferIndexed);
    return nulls && CountOf(nulls) != 0 ? nullptr : index;
}

/// The first inCount records of the whole table by the index, from the end that leads, and those that tie
/// with the last of them, in RecID order: the records that a pick would keep, and with them those whose keys
/// tie only in the index. It reads a few of the index's pages where a pick reads the whole column.
std::vector<RecID> PickFromIndex(I_Index& inIndex, bool inAscending, std::size_t inCount) {
    const smart_ptr<I_IndexIterator> entries = inIndex.CreateIterator();
    std::vector<RecID> picked;
    bool isNewKey = false;
    for (RecID recID = inAscending ? entries->FirstRecord() : entries->LastRecord(); recID != 0;
         recID = inAscending ? entries->NextRecord(&isNewKey) : entries->PrevRecord(&isNewKey)) {
        if (picked.size() >= inCount && isNewKey) {
            break;
        }
        picked.push_back(recID);
    }
    std::ranges::sort(picked);
    return picked;
}

/// Sorts the records of a table or the rows of a join, one sort item after the other, each on a number per
/// record that stands for its value.
class Sorter_OnTable final : public I_TableSorter {
public:
    Sorter_OnTable(I_TableEx& inTable, const I_RowSet* inRecords, smart_ptr<SortOrder> inOrder,
                   bool inKeepLevels)
        : mTable(inTable),
          mRecords(inRecords ? inRecords->Clone() : inTable.SelectAllRecords()),
          mOrder(std::move(inOrder)),
          mKeepLevels(inKeepLevels) {}

    void put_Limit(std::uint32_t inCount) override { mLimit = std::max(inCount, 1U); }

    void Sort() override {
        if (!mOrder || mOrder->get_IsEmpty() || CountOf(mRecords) == 0) {
            return;
        }
        ArraySet ascending = ListCandidates();
        ascending.Sort();
        mPairs.emplace(std::move(ascending.EditItems()));
        SortFromLevel(1);
    }

    void AddSortItem(const SortOrder& inMore) override {
        if (!mOrder) {
            mOrder = MakeRef<SortOrder>();
        }
        const std::uint32_t firstNew = mOrder->get_Count() + 1;
        for (const SortItem& item : SortOrder::Items(inMore.get_Items())) {
            mOrder->AddItem(item);
        }
        if (mPairs) {
            SortFromLevel(firstNew);
        } else {
            Sort();
        }
    }

    smart_ptr<ArraySet> GetSortedSet() const override { return mPairs ? mPairs->GetSortedSet() : nullptr; }
    smart_ptr<BitSet> GetGroupStarts() const override { return mPairs ? mPairs->GetGroupStarts() : nullptr; }
    const std::vector<smart_ptr<BitSet>>& GetAllGroupStarts() const override { return mLevels; }
    LargeVector<std::uint32_t> TakeRunStarts() override {
        return mPairs ? mPairs->TakeRunStarts() : LargeVector<std::uint32_t>();
    }

private:
    /// The records or, under a small limit, those of them that the first sort item leaves a chance.
    ArraySet ListCandidates() {
        if (!IsWorthPicking(mLimit, CountOf(mRecords))) {
            return ArraySet(*mRecords);
        }
        SortItem& item = mOrder->get_Items().front();
        const ColumnSource source(&mTable, ResolveField(item), item.joinIndex);
        const RoughKeyReader readKeys = MakeRoughKeyReader(source.get_Field(), CountOf(mRecords));
        if (!readKeys) {
            return ArraySet(*mRecords);
        }
        if (I_Index* index =
                source.get_IsJoined() ? nullptr : FindIndexThatLeads(source.get_Field(), *mRecords)) {
            return ArraySet(PickFromIndex(*index, item.ascending, mLimit));
        }
        if (!source.get_IsJoined()) {
            return ArraySet(
                PickWithKeptBounds(source.get_Field(), *mRecords, readKeys, item.ascending, mLimit));
        }
        const auto readSourceKeys = [&](std::span<const RecID> inBatch, std::span<std::uint64_t> outKeys) {
            std::array<RecID, kRecordBatchSize> buffer;
            const auto sourceRecIDs = std::span(buffer).first(inBatch.size());
            source.ToSourceRecIDs(inBatch, sourceRecIDs);
            readKeys(sourceRecIDs, outKeys);
        };
        return ArraySet(PickLeadingRecords(*mRecords, readSourceKeys, item.ascending, mLimit));
    }

    void SortFromLevel(std::uint32_t inFirstLevel) {
        for (std::uint32_t level = inFirstLevel; level <= mOrder->get_Count(); ++level) {
            if (level > 1 && mKeepLevels) {
                mLevels.push_back(mPairs->GetGroupStarts());
            }
            if (level > 1 && !mPairs->get_HasTies()) {
                return;
            }
            SortByItem(mOrder->get_Items()[level - 1]);
        }
    }

    void SortByItem(SortItem& ioItem) {
        const ColumnSource source(&mTable, ResolveField(ioItem), ioItem.joinIndex);
        const auto loadKeys = [&](std::span<const RecID> inRecIDs) {
            if (!source.get_IsJoined()) {
                return LoadSortKeys(source.get_Field(), inRecIDs);
            }
            std::vector<RecID> sourceRecIDs(inRecIDs.size());
            source.ToSourceRecIDs(inRecIDs, sourceRecIDs);
            return LoadSortKeys(source.get_Field(), sourceRecIDs);
        };
        // A sort that fills the field's index takes the order that the filling found.
        const auto loadOrder = [&](std::span<const RecID> inRecIDs) {
            return TakeBuiltOrder(source.get_Field(), inRecIDs);
        };
        const auto loadPairKeys = [&](std::span<const RecID> inRecIDs, std::span<KeyedItem> ioPairs,
                                      bool inComplement) {
            return LoadSortKeysIntoPairs(source.get_Field(), inRecIDs, ioPairs, inComplement);
        };
        if (source.get_IsJoined()) {
            mPairs->SortGroupsByValues(loadKeys, ioItem.ascending, mLimit);
        } else {
            mPairs->SortGroupsByValues(loadKeys, ioItem.ascending, mLimit, loadOrder, loadPairKeys);
        }
    }

    I_FieldEx& ResolveField(SortItem& ioItem) const {
        if (!ioItem.field) {
            ioItem.field = mTable.get_Field(ioItem.columnNumber);
        }
        I_FieldEx* field = QueryAs<I_FieldEx>(ioItem.field);
        if (!field) {
            throw xFieldError(ERR_FIELD_NOT_FOUND, ToString(ioItem.columnNumber));
        }
        return *field;
    }

    I_TableEx& mTable;
    const smart_ptr<I_RowSet> mRecords;
    smart_ptr<SortOrder> mOrder;
    const bool mKeepLevels;
    std::uint32_t mLimit = kNoRecordLimit;
    std::optional<MapSet> mPairs;
    std::vector<smart_ptr<BitSet>> mLevels;
};

}  // namespace

smart_ptr<I_TableSorter> CreateTableSorter(I_TableEx& inTable, const I_RowSet* inRecords,
                                           smart_ptr<SortOrder> inOrder, bool inKeepLevels) {
    return MakeRef<Sorter_OnTable>(inTable, inRecords, std::move(inOrder), inKeepLevels);
}

smart_ptr<I_TableSorter> CreateJoinSorter(I_TableEx& inJoinTable, smart_ptr<SortOrder> inOrder,
                                          bool inKeepLevels) {
    return CreateTableSorter(inJoinTable, nullptr, std::move(inOrder), inKeepLevels);
}

}  // namespace ork
