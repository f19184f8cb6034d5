#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect_Steps.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <optional>
#include <typeinfo>

#include "ORK/prot/LowLevel/Cache/ORK_Cache.h"
#include "ORK/prot/LowLevel/Cache/ORK_File_Aspect_Cached.h"
#include "ORK/prot/LowLevel/Cache/ORK_PageBatchReader.h"
#include "ORK/prot/LowLevel/Cache/ORK_StorageLock.h"
#include "ORK/prot/Structure/Fields/ORK_ZField_Numeric.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_MirrorField.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableStorage_ArraySet.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_Table_Join.h"
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_FldStorage.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableStorage_Separate.h"
#include "ORK/publ/Index/ORK_I_TableSorter.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/Value_Imp.h"

namespace ork {
namespace {

/// Each record of a large sorted result lies on pages of its own, and the processor keeps the places of only
/// so many pages at hand: in a larger batch, those that it looked up for the first records are lost again
/// before they are read, and each read must look its page up a second time.
constexpr std::size_t kPrefetchedCount = 16;
constexpr std::size_t kFewRecords = 4;
/// Where every column is kept, the records' marks in the root's live records are told a batch of this many
/// at a time, and those of the next batch fetched meanwhile.
constexpr std::size_t kKeptCheckedCount = 64;

bool HasField(const SortOrder& inOrder, const I_FieldEx& inField) {
    return std::ranges::any_of(inOrder, [&](const SortItem& inItem) { return inItem.field == &inField; });
}

/// The pages that the process's cache has read from the store so far.
std::uint64_t CountLoadedPages() {
    const smart_ptr<Cache> cache = GetProcessCaches().data;
    return cache ? cache->get_Statistics().pageInCount : 0;
}

/// Whether the field's readers take the RecIDs of the table.
bool SharesRecIDs(I_TableEx& inTable, const I_FieldEx& inField) {
    const Table_Indirect* indirect = AsIndirect(inTable);
    return inField.get_TablePtr() == &inTable ||
           (indirect && SharesRecIDs(indirect->get_BaseTable(), inField));
}

}  // namespace

/// Reading a key's numbers for the whole result costs about as much as reading them at random for a fifth
/// of its rows. A host that shows the first page of a large result reads far fewer, and should not pay for
/// the others; one that reads on soon goes past this many, and then loses little by having waited.
constexpr std::uint32_t kReadsBeforeKeepingNumbers = 4096;
/// That holds for records whose pages are in memory. A read at random that loads its pages from the store,
/// as the first reads of a result after opening do, costs many times as much, while the pass reads the pages
/// in long runs on the kernel's workers; so the pass waits for no more pages loaded than this, which is more
/// than a host's first page of rows needs.
constexpr std::uint64_t kLoadsBeforeKeepingNumbers = 512;

smart_ptr<Table_Indirect> SelectWholeTable(I_TableEx& ioBase) {
    const auto table = MakeRef<Table_Indirect>(ioBase);
    table->AddAllBaseFields();
    table->SelectBaseRecords();
    return table;
}

Table_Indirect::Table_Indirect(I_TableEx& ioBase)
    : Table_Derived(DatabaseOf(ioBase), {}, DerivedTableID(DatabaseOf(ioBase))),
      mBase(ioBase),
      mRoot(ioBase.get_IsIndirect() ? AsIndirect(ioBase)->mRoot : ioBase),
      mJoin(mRoot.get_IsTrueTable() ? nullptr : dynamic_cast<Table_Join*>(&mRoot)),
      mRootEncryption(&static_cast<Table&>(mRoot)),
      mSelection(InitWith<TableStorage_ArraySet>(mRoot)),
      mRootValues(mJoin ? nullptr : dynamic_cast<const TableOnValues*>(&mRoot)) {}

Table_Indirect::~Table_Indirect() = default;

// Columns

I_FieldEx* Table_Indirect::ToOwnRecIDs(I_FieldEx& inField, std::uint32_t inTablePosition) {
    return mJoin && !SharesRecIDs(*this, inField) ? mJoin->ColumnFor(inField, inTablePosition) : &inField;
}

I_FieldEx* Table_Indirect::AddField(I_FieldEx& inField, const String& inAlias,
                                    std::uint32_t inTablePosition) {
    mKept.reset();
    I_FieldEx* source = ToOwnRecIDs(inField, inTablePosition);
    if (!source) {
        return nullptr;
    }
    const smart_ptr<DerivedField> column = CreateFieldLike(*source);
    AddColumn(*column);
    if (!inAlias.isEmpty()) {
        column->put_Name(inAlias);
    }
    if (auto* mirror = dynamic_cast<MirrorField*>(column.get())) {
        const ShownField& shown =
            mShownFields.emplace_back(mirror, column->get_RenameCount(), mirror->get_Method() != nullptr);
        mCalculatedShownCount += shown.isCalculated;
    }
    return column.get();
}

void Table_Indirect::AddAllBaseFields() {
    for (const auto& field : mBase->get_Fields()) {
        AddField(*field);
    }
}

void Table_Indirect::RemoveTrailingFields(std::uint32_t inCount) {
    for (; inCount != 0 && get_FieldCount() != 0; --inCount) {
        RemoveColumn(*get_Fields().back());
    }
}

void Table_Indirect::RemoveColumn(I_FieldEx& ioColumn) {
    mKept.reset();
    ioColumn.ReleaseStorage();
    get_Record()->RemoveField(ioColumn);
    const auto shown = std::ranges::find_if(
        mShownFields, [&](const ShownField& inShown) { return inShown.column == &ioColumn; });
    if (shown != mShownFields.end()) {
        mCalculatedShownCount -= shown->isCalculated;
        mShownFields.erase(shown);
    }
}

// The selection

void Table_Indirect::Install(smart_ptr<I_RowSet> inRecords) {
    mSelection.SetRecords(std::move(inRecords));
    mKept.reset();
    mFirstRead.reset();
    get_Record()->put_RecID(0);
    mPrefetchedPlace = kNotPrefetched;
}

void Table_Indirect::SelectBaseRecords() {
    const Table_Indirect* base = AsIndirect(*mBase);
    Install(base ? base->mSelection.get_RowSet().Clone() : mBase->SelectAllRecords());
}

void Table_Indirect::SelectRecords(smart_ptr<I_RowSet> inRecords) {
    if (const Table_Indirect* base = AsIndirect(*mBase); base && inRecords) {
        inRecords = Intersection(base->mSelection.get_RowSet(), *inRecords);
    }
    Install(std::move(inRecords));
}

const ArraySet& Table_Indirect::get_Selection() const {
    return mSelection.get_ArraySet();
}

smart_ptr<ArraySet> Table_Indirect::CopySelection() const {
    return MakeRef<ArraySet>(mSelection.get_RowSet());
}

void Table_Indirect::ApplyLimit(std::uint32_t inLimit, std::uint32_t inOffset) {
    if (const std::optional<RowRange> window = MakeLimitRange(get_RecordCount(), inLimit, inOffset)) {
        mSelection.SetRecordRange(*window);
        mFirstRead.reset();
        get_Record()->put_RecID(0);
        mPrefetchedPlace = kNotPrefetched;
    }
}

// Order

smart_ptr<SortOrder> Table_Indirect::ResolveOrder(const SortOrder& inOrder) {
    const auto order = MakeRef<SortOrder>();
    for (const SortItem& item : inOrder) {
        I_FieldEx* named = item.field ? QueryAs<I_FieldEx>(item.field) : get_FieldPtr(item.columnNumber);
        I_FieldEx* field = named ? ToOwnRecIDs(*named, item.joinIndex) : nullptr;
        if (!field) {
            throw xFieldError(ERR_FIELD_NOT_FOUND, named ? named->get_Name() : ToString(item.columnNumber));
        }
        order->AddItem({.field = field, .ascending = item.ascending});
    }
    return order;
}

void Table_Indirect::SortRecords(const SortOrder& inOrder, std::uint32_t inWanted) {
    const smart_ptr<SortOrder> order = ResolveOrder(inOrder);
    if (get_RecordCount() < 2) {
        return;
    }
    if (order->get_IsEmpty()) {
        for (const auto& column : get_Fields()) {
            order->AddItem({.field = column});
        }
    }
    const smart_ptr<I_TableSorter> sorter = CreateTableSorter(*this, &mSelection.get_RowSet(), order);
    sorter->put_Limit(inWanted);
    sorter->Sort();
    mRoot.get_Statistics().Increment(Table_Statistics::kSort);
    if (smart_ptr<ArraySet> sorted = sorter->GetSortedSet()) {
        Install(std::move(sorted));
        I_FieldEx* sortField = QueryAs<I_FieldEx>(order->get_Items().front().field);
        if (const I_FieldEx* rootField = sortField && !mJoin ? LocateCell(*sortField, 0).field : nullptr) {
            mSelection.KeepRunsOf(*rootField, sorter->TakeRunStarts());
        }
        ChooseKeptColumns(sortField);
    }
}

ZField_Numeric_imp* Table_Indirect::FindStoredNumbers(const ShownField& inShown) {
    auto* field = dynamic_cast<ZField_Numeric_imp*>(LocateCell(*inShown.column, 0).field);
    if (inShown.isCalculated || !field || field->get_IsMethod() || !field->get_FldStorage() ||
        !field->get_Storage().get_HasFiles() ||
        inShown.column->get_Value()->get_Type() != field->get_Value()->get_Type()) {
        return nullptr;
    }
    return field;
}

void Table_Indirect::ChooseKeptColumns(I_FieldEx* inSortField) {
    if (mJoin) {
        return;
    }
    std::vector<KeptColumns::Column> columns;
    const I_FieldEx* sortField = inSortField ? LocateCell(*inSortField, 0).field : nullptr;
    for (const bool isSortField : {true, false}) {
        for (const ShownField& shown : mShownFields) {
            if (ZField_Numeric_imp* field = FindStoredNumbers(shown);
                field && (field == sortField) == isSortField) {
                columns.push_back({shown.column, field, std::nullopt});
            }
        }
    }
    // The first column is kept whatever its size; the others while all of them take no more memory than
    // the cache, which they spare the reads at random.
    const smart_ptr<Cache> cache = GetProcessCaches().data;
    const std::uint64_t bytesPerColumn = std::uint64_t{mSelection.get_RecCount()} * sizeof(std::uint64_t);
    const std::uint64_t room = cache ? cache->get_ByteSize() : 0;
    const auto fitting =
        static_cast<std::size_t>(bytesPerColumn == 0 ? columns.size() : room / bytesPerColumn);
    columns.resize(std::min(columns.size(), std::max<std::size_t>(fitting, 1)));
    if (columns.empty()) {
        return;
    }
    // A result of few rows costs little to read whole, and takes its numbers after an eighth of them.
    const std::uint32_t readsToGo = std::min(kReadsBeforeKeepingNumbers, mSelection.get_RecCount() / 8);
    mKept = std::make_unique<KeptColumns>(std::move(columns), readsToGo, CountLoadedPages());
}

void Table_Indirect::KeepColumnNumbers() {
    std::vector<ZField_Numeric_imp*> fields;
    for (KeptColumns::Column& kept : mKept->columns) {
        ZField_Numeric_imp& field = *kept.field;
        if (!field.get_FldStorage() || !field.get_Storage().get_HasFiles()) {
            mKept.reset();
            return;
        }
        // Taken first, so that a change while they are read shows too.
        kept.stamp.emplace(field.get_Storage());
        kept.put = field.get_NumberPutter();
        kept.value = kept.column->get_Value();
        kept.putInto = field.get_NumberPutterInto(*kept.value);
        fields.push_back(&field);
    }
    mKept->shape = TableShape::get_Stamp();
    mKept->watched = File_Aspect_Cached::WatchChanges();
    mSelection.KeepNumbers(fields);
    if (mSelection.get_KeepsNumbers()) {
        for (std::size_t at = 0; at < mKept->columns.size(); ++at) {
            KeptColumns::Column& kept = mKept->columns[at];
            kept.numbers = mSelection.ViewKept(at);
            kept.fixed = kept.field->get_FixedClassOf(*kept.value);
            // Each class takes its numbers from one of the views.
            using enum ZField_Numeric_imp::EFixedClass;
            if (((kept.fixed == kReal || kept.fixed == kLong) && !kept.numbers.wide) ||
                (kept.fixed == kInteger && !kept.numbers.narrow)) {
                kept.fixed = kOther;
            }
        }
        mKept->existingTo = TellKeptRecordsExist();
    }
    mKept->isKept = true;
    mKept->areAllColumns = mKept->columns.size() == get_FieldCount();
    FindFixedColumns();
}

void Table_Indirect::FindFixedColumns() {
    std::vector<KeptColumns::FixedColumn>& fixedColumns = mKept->fixedColumns;
    fixedColumns.clear();
    if (!mSelection.get_KeepsNumbers() || !mKept->areAllColumns) {
        return;
    }
    using enum ZField_Numeric_imp::EFixedClass;
    for (const KeptColumns::Column& kept : mKept->columns) {
        if (kept.fixed == kOther) {
            fixedColumns.clear();
            return;
        }
        fixedColumns.push_back({.column = &static_cast<DerivedField&>(*kept.column),
                                .value = kept.value,
                                .reals = kept.fixed == kReal ? kept.numbers.wide : nullptr,
                                .integers = kept.fixed == kInteger ? kept.numbers.narrow : nullptr,
                                .longs = kept.fixed == kLong ? kept.numbers.wide : nullptr,
                                .nulls = kept.numbers.nulls});
    }
}

bool Table_Indirect::AreKeptStampsCurrent() {
    // Taken before the look, so that a change from then on shows.
    const std::uint64_t shape = TableShape::get_Stamp();
    const std::uint64_t watched = File_Aspect_Cached::WatchChanges();
    for (const KeptColumns::Column& kept : mKept->columns) {
        const I_FldStorage* storage = kept.field->get_FldStorage();
        if (!storage || !kept.stamp->IsCurrent(static_cast<const FldStorage&>(*storage))) {
            return false;
        }
    }
    mKept->shape = shape;
    mKept->watched = watched;
    // Records may have gone meanwhile, and are told again from the next read on.
    mKept->existingTo = 0;
    return true;
}

bool Table_Indirect::TakesKeptNumbers() {
    if (!mKept) {
        return false;
    }
    if (!mKept->isKept) {
        if (mKept->readsToGo > 0 && !HaveFirstReadsLoadedMany()) {
            --mKept->readsToGo;
            return false;
        }
        KeepColumnNumbers();
        if (!mKept) {
            return false;
        }
    }
    // A change of a field after the selection read its numbers, through this table or any other road,
    // ends their use.
    if (!mSelection.KeepsNumbersAt(mSelection.get_Position(), get_RecID()) || !AreKeptNumbersCurrent()) {
        mKept.reset();
        return false;
    }
    return true;
}

bool Table_Indirect::HaveFirstReadsLoadedMany() const {
    // The cache's count lies behind the storage lock, so it is looked at once a batch.
    if (mKept->readsToGo % kKeptCheckedCount != 0) {
        return false;
    }
    const std::uint64_t loaded = CountLoadedPages();
    // The count starts again from 0 where the cache's statistics are cleared.
    return loaded < mKept->loadedBefore || loaded - mKept->loadedBefore >= kLoadsBeforeKeepingNumbers;
}

bool Table_Indirect::IsKeptColumn(const I_FieldEx& inColumn) const {
    return std::ranges::any_of(mKept->columns,
                               [&](const KeptColumns::Column& inKept) { return inKept.column == &inColumn; });
}

smart_ptr<I_RowSet> Table_Indirect::Sort(const I_RowSet* inRecords, const SortOrder& inOrder) {
    if (inRecords) {
        Install(inRecords->Clone());
    }
    SortRecords(inOrder);
    return CopySelection();
}

void Table_Indirect::put_Distinct(const SortOrder& inOrder) {
    const smart_ptr<SortOrder> order = ResolveOrder(inOrder);
    for (const bool indexed : {true, false}) {
        for (const auto& column : get_Fields()) {
            if (column->get_Indexed() == indexed && !HasField(*order, *column)) {
                order->AddItem({.field = column});
            }
        }
    }
    const smart_ptr<I_TableSorter> sorter = CreateTableSorter(*this, &mSelection.get_RowSet(), order);
    sorter->Sort();
    const smart_ptr<ArraySet> sorted = sorter->GetSortedSet();
    if (!sorted) {
        return;
    }
    const smart_ptr<BitSet> groupStarts = sorter->GetGroupStarts();
    const auto firsts = MakeRef<ArraySet>(groupStarts->get_Count());
    for (const std::uint32_t position : *groupStarts) {
        firsts->Append(sorted->get_ItemAt(position));
    }
    Install(firsts);
}

// The current record

std::uint32_t Table_Indirect::get_RecordCount() const {
    // A table that is being destroyed has let go of its storage.
    return Table::get_Storage() ? mSelection.get_RecCount() : 0;
}

std::uint32_t Table_Indirect::get_CurrentPosition() const {
    return get_RecID() != 0 ? mSelection.get_Position() : 0;
}

/// Records in sorted order lie anywhere, and each would make the processor wait for memory once per column.
/// A lone record, as a search by a key finds, has its columns wait together.
void Table_Indirect::PrefetchRecords(bool inSkipsKept) {
    PrefetchBatch(mSelection.get_Position() - 1, inSkipsKept);
}

void Table_Indirect::PrefetchBatch(std::uint32_t inPlace, bool inSkipsKept) {
    if (inPlace % kPrefetchedCount != 0 || inPlace >= mSelection.get_RecCount() ||
        inPlace == mPrefetchedPlace) {
        return;
    }
    mPrefetchedPlace = inPlace;
    std::span<const RecID> records = get_Selection().get_Items();
    records = records.subspan(inPlace, std::min(kPrefetchedCount, records.size() - inPlace));
    // Neighbours share their pages anyway.
    const bool areNeighbours = records.back() - records.front() + 1 == records.size();
    if (records.size() > 1 && areNeighbours && !mJoin) {
        return;
    }
    if (const I_TableStorage* storage = mRoot.get_Storage()) {
        storage->PrefetchRecords(records);
    }
    // Each column's files take the storage lock in turn, and taking it once for them all makes theirs free.
    const StStorageLock lock;
    const auto prefetchColumns = [&] {
        for (const auto& column : get_Fields()) {
            if (!inSkipsKept || !IsKeptColumn(*column)) {
                static_cast<DerivedField&>(*column).Prefetch(records);
            }
        }
    };
    // The fetches for a few records start together, once every column has found its pages; in a batch of
    // many, each column's own loop keeps enough of them under way.
    if (records.size() < kFewRecords) {
        const StPrefetchTogether together;
        prefetchColumns();
    } else {
        prefetchColumns();
    }
}

std::span<const FldStorage* const> Table_Indirect::FindShownStorages() {
    const std::uint64_t shape = TableShape::get_Stamp();
    if (shape == mShownStoragesShape && mShownStorages.size() == mShownFields.size()) {
        return mShownStorages;
    }
    mShownStorages.clear();
    mShownStoragesShape = shape;
    for (const ShownField& shown : mShownFields) {
        const I_FieldEx& field = shown.column->get_Source();
        const auto* storage = static_cast<const FldStorage*>(field.get_FldStorage());
        if (field.get_TablePtr() != &mRoot || !storage) {
            mShownStorages.clear();
            break;
        }
        mShownStorages.push_back(storage);
    }
    return mShownStorages;
}

bool Table_Indirect::MayKeepFirstRead() {
    // The records after the first are read once each.
    if (mSelection.get_Position() != 1 || !get_ReadsPagesOnly() || mJoin || mKept) {
        return false;
    }
    return !FindShownStorages().empty() && AreShownColumnsAsRead();
}

bool Table_Indirect::AreShownColumnsAsRead() const {
    if (mIsHandedOut) {
        return false;
    }
    for (std::size_t column = 0; column < mShownStorages.size(); ++column) {
        // A value that the host gave a column stays until the next read replaces it.
        if (mShownFields[column].column->DerivedField::get_IsValueChanged() ||
            !mShownStorages[column]->get_HasFiles()) {
            return false;
        }
    }
    return true;
}

bool Table_Indirect::IsFirstReadCurrent() const {
    // What else MayKeepFirstRead asks for holds while the selection, the columns and TableShape's stamp stay.
    return mFirstRead && mFirstRead->recID == get_RecID() && mSelection.get_Position() == 1 &&
           mFirstRead->changes == File_Aspect_Cached::get_WatchedChanges() &&
           mFirstRead->shape == TableShape::get_Stamp() && mShownStoragesShape == mFirstRead->shape &&
           AreShownColumnsAsRead();
}

void Table_Indirect::CountReadAgain() const {
    for (const ShownField& shown : mShownFields) {
        // A field serves one thread at a time, and counts its own reads without an atomic addition.
        if (Field_Statistics* statistics = shown.column->get_Source().get_Statistics()) {
            statistics->Set(Field_Statistics::kReadValue, statistics->Get(Field_Statistics::kReadValue) + 1);
        }
    }
}

void Table_Indirect::KeepFirstRead() const {
    mRootEncryption->CheckEncryptionKeyOfOwner();
    mRoot.CheckRecordExists(get_RecID());
    CountReadAgain();
}

bool Table_Indirect::FirstRecord() {
    // The cursor's first move comes to the record that it showed as soon as it was made.
    if (IsFirstReadCurrent()) {
        KeepFirstRead();
        return true;
    }
    return Table_Derived::FirstRecord();
}

void Table_Indirect::FindShownValues() {
    mShownValuesShape = TableShape::get_Stamp();
    mShownValues.clear();
    if (&*mBase != &mRoot || mShownFields.size() != get_FieldCount()) {
        return;
    }
    for (const auto& field : get_Fields()) {
        // A column of a class of its own may show other records than its own RecIDs.
        auto* column = dynamic_cast<MirrorField*>(field.get());
        const auto* source = column && typeid(*column) == typeid(MirrorField)
                                 ? dynamic_cast<ValueField*>(&column->get_Source())
                                 : nullptr;
        if (!source || source->get_TablePtr() != &mRoot || !source->IsOfOwnClass(*column->get_Value())) {
            mShownValues.clear();
            return;
        }
        mShownValues.push_back({column, source, column->get_Value()});
    }
}

inline bool Table_Indirect::ReadsShownValues() {
    // A table that blanks what it cannot read takes the road that does so.
    if (!mRootValues || Table::get_HasMark()) {
        return false;
    }
    if (mShownValuesShape != TableShape::get_Stamp()) {
        FindShownValues();
    }
    for (const ShownValues& shown : mShownValues) {
        if (shown.column->get_Value() != shown.value) {
            FindShownValues();
            break;
        }
    }
    return !mShownValues.empty();
}

void Table_Indirect::ReadRecord() {
    // The values of a table in memory are at hand, and no check of the first read is worth its cost.
    if (ReadsShownValues()) {
        mFirstRead.reset();
        ReadShownValues(get_RecID());
        return;
    }
    if (IsFirstReadCurrent()) {
        KeepFirstRead();
        return;
    }
    mFirstRead.reset();
    // Taken before the read, so that any change from then on shows.
    const std::optional<FirstRead> firstRead =
        MayKeepFirstRead() ? std::optional(FirstRead{.recID = get_RecID(),
                                                     .shape = TableShape::get_Stamp(),
                                                     .changes = File_Aspect_Cached::WatchChanges()})
                           : std::nullopt;
    // The pass that may keep the numbers takes the storage lock for each of its batches in turn.
    const bool takesKept = TakesKeptNumbers();
    if (takesKept && mKept->areAllColumns) {
        ReadKeptRecord(get_RecID());
        return;
    }
    // Each column's pins take the storage lock in turn; where the columns only read pages, the first pin
    // keeps it for them all. A record read again finds its pages pinned, and takes it not at all.
    std::optional<StStorageLockAtFirstUse> lock;
    if (get_ReadsPagesOnly()) {
        lock.emplace();
    }
    PrefetchRecords(takesKept);
    mRootEncryption->CheckEncryptionKeyOfOwner();
    mRoot.CheckRecordExists(get_RecID());
    if (!takesKept) {
        get_Record()->ReadRecord();
        mFirstRead = firstRead;
        return;
    }
    for (const auto& column : get_Fields()) {
        if (I_FieldEx* field = column.get(); !IsKeptColumn(*field)) {
            get_Record()->ReadFields({&field, 1});
        }
    }
    PutKeptNumbers(mSelection.get_Position());
}

[[gnu::always_inline]] inline void Table_Indirect::ReadKeptRecord(RecID inRecID) {
    const std::uint32_t position = mSelection.get_Position();
    mRootEncryption->CheckEncryptionKeyOfOwner();
    if (position > mKept->existingTo) {
        CheckKeptRecordsExist(position, inRecID);
    }
    PutKeptNumbers(position);
}

bool Table_Indirect::NextRecord() {
    if (mRootValues && get_RecID() != 0 && Table::get_Storage() && ReadsShownValues()) {
        // The road of a walk over a table in memory, as the general one would take it.
        const RecID recID = mSelection.NextRecID();
        if (recID == 0) {
            return false;
        }
        get_Record()->put_RecID(recID);
        mFirstRead.reset();
        ReadShownValues(recID);
        return true;
    }
    if (!mKept || !mKept->areAllColumns || get_RecID() == 0) {
        return Table_Derived::NextRecord();
    }
    // The road of a read that finds every column kept, without the steps that only the others need.
    const RecID recID = mSelection.NextKeptRecID();
    if (recID == 0) {
        return Table_Derived::NextRecord();
    }
    get_Record()->put_RecID(recID);
    mFirstRead.reset();
    if (!AreKeptNumbersCurrent()) {
        mKept.reset();
        ReadRecord();
        return true;
    }
    ReadKeptRecord(recID);
    return true;
}

std::uint32_t Table_Indirect::TellKeptRecordsExist() const {
    const std::span<const RecID> records = get_Selection().get_Items();
    // Only a stored table's live records are safe to read from several threads at once.
    const auto* storage = dynamic_cast<const TableStorage_Separate*>(mRoot.get_Storage());
    const std::size_t ranges =
        CountRangesToShareOut(records.size(), TableStorage_ArraySet::kRowsToKeepNumbersShared);
    if (!storage || records.empty() || ranges == 1) {
        return 0;
    }
    // The first look reads the marks in, on this thread; from then on they are read in memory alone.
    storage->IsRecordExists(records.front());
    std::atomic<bool> areAll = true;
    ShareOutRanges(records.size(), ranges, [&](std::size_t, std::size_t inFirst, std::size_t inEnd) {
        if (!storage->AreRecordsExisting(records.subspan(inFirst, inEnd - inFirst))) {
            areAll.store(false, std::memory_order_relaxed);
        }
    });
    return areAll ? static_cast<std::uint32_t>(records.size()) : 0;
}

void Table_Indirect::CheckKeptRecordsExist(std::uint32_t inPosition, RecID inRecID) {
    const std::span<const RecID> records = get_Selection().get_Items();
    const std::size_t place = inPosition - std::size_t{1};
    const std::span<const RecID> batch =
        records.subspan(place, std::min(kKeptCheckedCount, records.size() - place));
    const I_TableStorage* storage = mRoot.get_Storage();
    if (!storage || !storage->AreRecordsExisting(batch)) {
        // The check alone, with its own failure where it fails.
        mRoot.CheckRecordExists(inRecID);
        mKept->existingTo = inPosition;
        return;
    }
    mKept->existingTo = static_cast<std::uint32_t>(place + batch.size());
    const std::size_t next = std::min(records.size(), place + batch.size());
    storage->PrefetchRecords(records.subspan(next, std::min(kKeptCheckedCount, records.size() - next)));
}

// Keeping the table for another selection

void Table_Indirect::PutAside() {
    if (mBase.get_IsInUse()) {
        Install(nullptr);
        mBase.put_IsInUse(false);
    }
}

bool Table_Indirect::Renew(const I_TableEx& inBase) {
    const auto isAsMade = [](const smart_ptr<I_FieldEx>& inColumn, const ShownField& inShown) {
        return inColumn == inShown.column && inShown.column->get_IsAsMade() &&
               inShown.column->get_RenameCount() == inShown.renameCount;
    };
    // A temporary table made meanwhile would give a new table another ID.
    const bool isUnchanged = get_RefCount() == 1 && !mIsHandedOut && get_ShowsFieldsOnly() &&
                             &*mBase == &inBase && get_Alias().isEmpty() && !get_HasHostData() &&
                             get_Statistics().get_IsEmpty() &&
                             get_ID() == DerivedTableID(DatabaseOf(*this)) &&
                             std::ranges::equal(get_Fields(), mShownFields, isAsMade);
    if (!isUnchanged) {
        return false;
    }
    // A table put aside holds no records, and nobody has held it since.
    if (mBase.get_IsInUse()) {
        Install(nullptr);
    }
    mBase.put_IsInUse(true);
    for (const ShownField& shown : mShownFields) {
        shown.column->RenewValue();
    }
    return true;
}

// The joined tables

std::uint32_t Table_Indirect::GetJoinedTableCount() const {
    return mJoin ? static_cast<std::uint32_t>(mJoin->get_JoinedTables().size()) : 1;
}

const String& Table_Indirect::GetJoinedTableName(std::uint32_t inTable) const {
    if (inTable == 0 || inTable > GetJoinedTableCount()) {
        return String::sEmpty;
    }
    return mJoin ? mJoin->get_JoinedTables()[inTable - 1].get_Name() : get_Name();
}

RecID Table_Indirect::JoinedRecIDAt(std::uint32_t inPosition, std::uint32_t inTable) const {
    return mJoin ? mJoin->GetRecID(mSelection.RecIDAt(inPosition), inTable) : 0;
}

RecID Table_Indirect::GetJoinedTableRecID(std::uint32_t inTable) const {
    return !mJoin && inTable == 1 ? get_RecID() : JoinedRecIDAt(get_CurrentPosition(), inTable);
}

RecID Table_Indirect::GetNextJoinedTableRecID(std::uint32_t inTable) const {
    return JoinedRecIDAt(get_CurrentPosition() + 1, inTable);
}

RecID Table_Indirect::GetPrevJoinedTableRecID(std::uint32_t inTable) const {
    return JoinedRecIDAt(get_CurrentPosition() - 1, inTable);
}

}  // namespace ork
