#include "ORK/prot/Structure/Tables/ORK_Table.h"

#include <algorithm>

#include "ORK/prot/Structure/Tables/ORK_CompoundIndex.h"
#include "ORK/prot/Structure/Tables/ORK_Record.h"
#include "ORK/prot/Structure/Tables/ORK_SavedValues.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Storage/ORK_I_DatabaseStorage.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

namespace {

using FieldSpan = std::span<I_FieldEx* const>;

/// A smaller set gains nothing from changing its indexes all at once.
constexpr std::uint32_t kMinSetUpdate = 16;

bool IsOnAnyField(const I_Constraint& inConstraint, FieldSpan inFields) {
    return std::ranges::any_of(inFields,
                               [&](I_FieldEx* inField) { return inConstraint.IsOnField(*inField); });
}

bool ReadsAnyField(I_FieldEx& inCalculated, FieldSpan inFields) {
    I_Method* method = inCalculated.get_Method();
    return method && method->Prepare() &&
           std::ranges::any_of(inFields, [&](I_FieldEx* inField) { return method->DependsOn(*inField); });
}

using ColumnNumbers = std::span<const std::span<const double>>;

/// Writes a column of DOUBLE values with no NULL among them in one call of the field. False, having written
/// nothing, where a value is NULL or of another kind, or the field takes them only one by one.
bool WriteDoublesAtOnce(I_FieldEx& ioField, std::span<const RecID> inRecords, std::size_t inField,
                        const I_TableEx::ColumnValues& inValues, ColumnNumbers inNumbers) {
    if (ioField.get_Type() != EValueType::kDouble) {
        return false;
    }
    if (!inNumbers.empty() && !inNumbers[inField].empty()) {
        return ioField.WriteDoubles(inRecords, inNumbers[inField]);
    }
    std::vector<double> numbers(inRecords.size());
    for (std::size_t place = 0; place < inRecords.size(); ++place) {
        const I_Value& value = inValues(inField, place);
        if (value.get_IsNull() || value.get_Type() != EValueType::kDouble) {
            return false;
        }
        numbers[place] = value.get_Double();
    }
    return ioField.WriteDoubles(inRecords, numbers);
}

/// The fields that have values of their own come first in a list of changed fields.
FieldSpan StoredFieldsOf(FieldSpan inFields) {
    return {inFields.begin(), std::ranges::find_if(inFields, &I_FieldEx::get_IsMethod)};
}

}  // namespace

/// Borrows the table's spare list for the fields that one update changes.
class Table::StUpdate : noncopyable {
public:
    explicit StUpdate(Table& ioTable) : mTable(ioTable) {
        fields.swap(mTable.mSpareFieldList);
        fields.clear();
    }
    ~StUpdate() { fields.swap(mTable.mSpareFieldList); }

    FieldList fields;

private:
    Table& mTable;
};

void Table::CollectChangedFields(FieldList& outFields) const {
    outFields.clear();
    for (const auto& field : get_Fields()) {
        if (!field->get_IsMethod() && field->get_IsValueChanged()) {
            outFields.push_back(field.get());
        }
    }
    AppendDependentFields(outFields);
}

void Table::AppendDependentFields(FieldList& ioFields) const {
    // One calculated field may read another, in any order.
    for (std::size_t known = 0; known != ioFields.size();) {
        known = ioFields.size();
        for (const auto& field : get_Fields()) {
            if (field->get_IsMethod() && !field->get_Identity() &&
                std::ranges::find(ioFields, field.get()) == ioFields.end() &&
                ReadsAnyField(*field, ioFields)) {
                ioFields.push_back(field.get());
            }
        }
    }
}

void Table::ClearChangedMarks() {
    for (const auto& field : get_Fields()) {
        field->put_IsValueChanged(false);
    }
}

// One record

void Table::UpdateRecord(RecID inRecID) {
    const HeldForChange held = HoldForChange();
    CheckCanChangeRecords();
    // The marks of the changed fields are gone once the record is written.
    FieldList changed;
    if (mTriggers.Find(kOnUpdate, ETriggerTime::kBefore, false) ||
        mTriggers.Find(kOnUpdate, ETriggerTime::kAfter, false)) {
        CollectChangedFields(changed);
    }
    const auto isChanged = [&](std::int32_t inID) { return IsAmong(changed, inID); };
    mTriggers.FireForUpdateStatement(ETriggerTime::kBefore, isChanged);
    UpdateRecord_Notified(inRecID);
    mTriggers.FireForUpdateStatement(ETriggerTime::kAfter, isChanged);
    Count(Table_Statistics::kUpdateRecord);
}

void Table::UpdateRecord_Notified(RecID inRecID) {
    // The table's triggers, and the rules of its links that change other tables, may run code of the host.
    const HeldForChange held = HoldForChange();
    const RecID recID = inRecID != 0 ? inRecID : mRecord->get_RecID();
    if (mStorage->IsRecordExists(recID)) {
        DoUpdateRecord(recID);
        ClearChangedMarks();
    }
}

void Table::UpdateRecordField(I_FieldEx& ioField) {
    const HeldForChange held = HoldForChange();
    const RecID recID = mRecord->get_RecID();
    if (mStorage->IsRecordExists(recID)) {
        DoUpdateRecord(recID, &ioField);
    }
    ioField.put_IsValueChanged(false);
}

void Table::DoUpdateRecord(RecID inRecID, I_FieldEx* inOnlyField) {
    StUpdate update(*this);
    if (inOnlyField) {
        update.fields.push_back(inOnlyField);
        AppendDependentFields(update.fields);
    } else {
        CollectChangedFields(update.fields);
    }
    if (update.fields.empty()) {
        return;
    }

    if (mTriggers.Find(kOnUpdate, ETriggerTime::kBefore, true)) {
        for (I_FieldEx* field : update.fields) {
            field->ReadValueAt(inRecID);
        }
        FireRowUpdateTrigger(ETriggerTime::kBefore, inRecID, update.fields);
        // The trigger may have closed the database.
        CheckStorageIsOpen();
        if (!inOnlyField) {
            CollectChangedFields(update.fields);
        }
    }

    {
        const StRecordPosition position(*mRecord);
        mRecord->put_RecID(inRecID);
        for (const auto& constraint : mConstraints) {
            if (IsOnAnyField(*constraint, update.fields)) {
                constraint->CheckUpdate(inRecID);
            }
        }
        CheckUpdateAllowedByLinks(inRecID);
        UpdateLinkedRecordsOfLinks(inRecID);
        WriteChangedFields(inRecID, update.fields);
    }
    FireRowUpdateTrigger(ETriggerTime::kAfter, inRecID, update.fields);
}

bool Table::IsAmong(FieldSpan inFields, std::int32_t inFieldID) {
    return std::ranges::any_of(inFields,
                               [&](const I_FieldEx* inField) { return inField->get_ID() == inFieldID; });
}

void Table::FireRowUpdateTrigger(ETriggerTime inTime, RecID inRecID, FieldSpan inChanged) {
    I_Trigger* trigger = mTriggers.Find(kOnUpdate, inTime, true);
    if (!trigger) {
        return;
    }
    // The changed fields already hold both rows; the body may read others.
    trigger->Prepare();
    if (!FiresForUpdateOf(*trigger, [&](std::int32_t inID) { return IsAmong(inChanged, inID); })) {
        return;
    }
    TriggerRowFields& read = mUpdateTriggerFields[inTime == ETriggerTime::kBefore ? 0 : 1];
    read.Update(*trigger, mDatabase->get_SchemaChangesCounter(),
                [&](std::uint16_t inID) { return GetFieldByID(inID); });
    for (I_FieldEx* field : read.get_NewFields()) {
        if (!field->get_IsValueChanged()) {
            field->ReadRecord(inRecID);
        }
    }
    for (I_FieldEx* field : read.get_OldFields()) {
        if (!field->get_IsValueChanged()) {
            field->ReadValueAt(inRecID);
        }
    }
    trigger->Fire(inRecID, false);
}

void Table::WriteChangedFields(RecID inRecID, FieldSpan inFields) {
    const FieldSpan stored = StoredFieldsOf(inFields);
    for (I_FieldEx* field : inFields) {
        field->ReadValueAt(inRecID);
    }
    CollectIndexes(inFields);
    // The old value of a BLOB only points at data that the write frees. Copying those is worth it only
    // when an index may yet refuse the change.
    SavedValues blobs;
    for (I_FieldEx* field : stored) {
        if (HoldsReference(*field) && mAffectedIndexes.get_HasUnique()) {
            blobs.Save(*field, {&inRecID, 1});
        }
    }
    mAffectedIndexes.RemoveRecord(inRecID);

    std::size_t written = 0;
    try {
        for (; written < stored.size(); ++written) {
            stored[written]->WriteRecord(inRecID);
        }
        for (I_FieldEx* calculated : inFields.subspan(stored.size())) {
            calculated->ReadRecord(inRecID);
        }
        mAffectedIndexes.AddRecord(inRecID, AffectedIndexes::ESource::kCurrent);
    } catch (...) {
        RestoreOldValues(inRecID, stored.first(written), blobs);
        throw;
    }
}

void Table::RestoreOldValues(RecID inRecID, FieldSpan inWritten, const SavedValues& inBlobs) {
    try {
        for (I_FieldEx* field : inWritten) {
            if (!HoldsReference(*field)) {
                field->WriteOldValue(inRecID);
            }
        }
        inBlobs.Restore();
        mAffectedIndexes.AddRecord(inRecID, AffectedIndexes::ESource::kStored);
    } catch (...) {
        mAffectedIndexes.DiscardAll();
        throw;
    }
}

// A set of records updated one by one

bool Table::BeginSetUpdate(const I_RowSet& inRecords, FieldSpan inFields) {
    if (inRecords.get_Count() < kMinSetUpdate || !mIndexChanges || !mLinks.empty() ||
        mTriggers.HasAny(kOnUpdate, true) || !mDeferredFields.empty()) {
        return false;
    }
    // A check or a foreign key of a changed field runs for each record and may search anything; a key
    // searches only its own unique index, which changes record by record.
    const bool mightSearch = std::ranges::any_of(mConstraints, [&](const auto& inConstraint) {
        const EConstraintKind kind = inConstraint->get_Kind();
        return (kind == EConstraintKind::kCheck || kind == EConstraintKind::kForeignKey) &&
               IsOnAnyField(*inConstraint, inFields);
    });
    if (mightSearch) {
        return false;
    }
    FieldList fields;
    for (I_FieldEx* field : inFields) {
        const FieldFlags flags = field->get_Flags();
        if ((flags & kFieldIndexed) != 0 && (flags & kFieldUnique) == 0 && !field->get_IsMethod() &&
            std::ranges::find(fields, field) == fields.end()) {
            fields.push_back(field);
        }
    }
    // A calculated field computes its value while the record is written, and might search.
    FieldList dependent = fields;
    AppendDependentFields(dependent);
    if (fields.empty() || dependent.size() != fields.size()) {
        return false;
    }

    mDeferredIndexes.Clear();
    for (I_FieldEx* field : fields) {
        mDeferredIndexes.Include(*field);
    }
    std::vector<RecID> records;
    for (const RecID recID : inRecords) {
        if (mStorage->IsRecordExists(recID)) {
            records.push_back(recID);
        }
    }
    mDeferredIndexes.RemoveRecords(records);
    mDeferredRecords = std::move(records);
    mDeferredFields = std::move(fields);
    TableShape::NoteChange();
    return true;
}

void Table::EndSetUpdate() {
    const StOnExit forget([this] {
        mDeferredFields.clear();
        TableShape::NoteChange();
        mDeferredRecords.clear();
        mDeferredIndexes.Clear();
    });
    mDeferredIndexes.AddRecords(mDeferredRecords);
}

std::optional<std::uint32_t> Table::UpdateColumns(std::span<const RecID> inRecords, FieldSpan inFields,
                                                  const ColumnValues& inValues, ColumnNumbers inNumbers) {
    if (inRecords.size() < kMinSetUpdate || !mIndexChanges || !mLinks.empty() ||
        mTriggers.HasAnyFor(kOnUpdate) || !mDeferredFields.empty()) {
        return std::nullopt;
    }
    const bool isRefusable = std::ranges::any_of(inFields, [&](I_FieldEx* inField) {
        return inField->get_IsMethod() || (inField->get_Flags() & (kFieldUnique | kFieldIdentity)) != 0 ||
               std::ranges::any_of(mConstraints, [&](const auto& inConstraint) {
                   // A plain index refuses nothing, and a unique one flags its field.
                   return inConstraint->get_Kind() != EConstraintKind::kIndex &&
                          inConstraint->IsOnField(*inField);
               });
    });
    FieldList dependent(inFields.begin(), inFields.end());
    AppendDependentFields(dependent);
    if (isRefusable || dependent.size() != inFields.size()) {
        return std::nullopt;
    }
    // A compound index changes record by record on that road, and might refuse one of them.
    const bool isInCompound = std::ranges::any_of(mCompoundIndexes, [&](const auto& inIndex) {
        return std::ranges::any_of(inFields,
                                   [&](const I_FieldEx* inField) { return inIndex->HasField(*inField); });
    });
    if (isInCompound) {
        return std::nullopt;
    }
    const auto hasNumbers = [&](std::size_t inField) {
        return !inNumbers.empty() && !inNumbers[inField].empty();
    };
    for (std::size_t field = 0; field < inFields.size(); ++field) {
        if (inFields[field]->get_Nullable() || hasNumbers(field)) {
            continue;
        }
        for (std::size_t place = 0; place < inRecords.size(); ++place) {
            if (inValues(field, place).get_IsNull()) {
                return std::nullopt;
            }
        }
    }

    const HeldForChange held = HoldForChange();
    CheckCanChangeRecords();
    CheckEncryptionKeyOfOwner();
    if (mStorage->AreRecordsExisting(inRecords)) {
        WriteColumns(inRecords, inFields, inValues, inNumbers);
        return static_cast<std::uint32_t>(inRecords.size());
    }
    std::vector<RecID> records;
    std::vector<std::uint32_t> places;
    for (std::size_t place = 0; place < inRecords.size(); ++place) {
        if (mStorage->IsRecordExists(inRecords[place])) {
            records.push_back(inRecords[place]);
            places.push_back(static_cast<std::uint32_t>(place));
        }
    }
    // The numbers follow the records that are written, without those that are gone.
    std::vector<std::vector<double>> kept;
    std::vector<std::span<const double>> numbers(inNumbers.begin(), inNumbers.end());
    for (std::size_t field = 0; field < numbers.size(); ++field) {
        if (hasNumbers(field)) {
            std::vector<double>& column = kept.emplace_back(records.size());
            for (std::size_t place = 0; place < records.size(); ++place) {
                column[place] = inNumbers[field][places[place]];
            }
            numbers[field] = column;
        }
    }
    WriteColumns(
        records, inFields,
        [&](std::size_t inField, std::size_t inPlace) -> const I_Value& {
            return inValues(inField, places[inPlace]);
        },
        numbers);
    return static_cast<std::uint32_t>(records.size());
}

// A set of records

void Table::UpdateAllRecords(const I_RowSet* inRecords) {
    const HeldForChange held = HoldForChange();
    CheckCanChangeRecords();
    const StOnExit clearMarks([this] { ClearChangedMarks(); });
    StUpdate update(*this);
    CollectChangedFields(update.fields);
    const smart_ptr<I_RowSet> records = SelectExisting(inRecords);
    const bool hasWork = !update.fields.empty() && !records->get_IsEmpty();

    // A trigger that runs before each record may change what is written, so its records are checked singly.
    if (hasWork && !mTriggers.Find(kOnUpdate, ETriggerTime::kBefore, true)) {
        CheckUpdateOfRecords(*records, update.fields);
    }
    const auto isChanged = [&](std::int32_t inID) { return IsAmong(update.fields, inID); };
    mTriggers.FireForUpdateStatement(ETriggerTime::kBefore, isChanged);
    if (hasWork && mTriggers.HasAny(kOnUpdate, true)) {
        UpdateByRows(*records, StoredFieldsOf(update.fields));
    } else if (hasWork) {
        UpdateByColumns(*records, update.fields);
    }
    ClearChangedMarks();
    mTriggers.FireForUpdateStatement(ETriggerTime::kAfter, isChanged);
}

void Table::CheckUpdateOfRecords(const I_RowSet& inRecords, FieldSpan inFields) {
    const StRecordPosition position(*mRecord);
    for (const auto& constraint : mConstraints) {
        if (IsOnAnyField(*constraint, inFields)) {
            constraint->CheckUpdateAll(inRecords);
        }
    }
    if (!mLinks.empty()) {
        for (const RecID recID : inRecords) {
            CheckUpdateAllowedByLinks(recID);
        }
    }
}

void Table::UpdateByRows(const I_RowSet& inRecords, FieldSpan inFields) {
    std::vector<smart_ptr<I_Value>> values;
    for (I_FieldEx* field : inFields) {
        values.push_back(CopyCurrentValue(*field));
    }
    for (const RecID recID : inRecords) {
        // An earlier record's trigger may have closed the database.
        CheckStorageIsOpen();
        ClearChangedMarks();
        for (std::size_t i = 0; i < inFields.size(); ++i) {
            inFields[i]->put_Value(*values[i]);
        }
        // An earlier record's trigger may have deleted this one.
        if (mStorage->IsRecordExists(recID)) {
            DoUpdateRecord(recID);
        }
    }
}

void Table::UpdateByColumns(const I_RowSet& inRecords, FieldSpan inFields) {
    if (!mLinks.empty()) {
        for (const RecID recID : inRecords) {
            UpdateLinkedRecordsOfLinks(recID);
        }
    }
    WriteColumns(
        ArraySet(inRecords).get_Items(), inFields,
        [&](std::size_t inField, std::size_t) -> const I_Value& { return *inFields[inField]->get_Value(); });
}

void Table::AssignFieldValue(I_FieldEx& ioField, std::span<const RecID> inRecords, const I_Value& inValue) {
    CheckCanChangeRecords();
    StUpdate update(*this);
    update.fields.push_back(&ioField);
    AppendDependentFields(update.fields);

    // The value may be one of the field's own objects, which the indexes use as they work.
    const smart_ptr<I_Value> value = MakeDetachedValue(ioField);
    value->Assign(inValue);
    WriteColumns(inRecords, update.fields,
                 [&](std::size_t, std::size_t) -> const I_Value& { return *value; });
}

void Table::WriteColumns(std::span<const RecID> inRecords, FieldSpan inFields, const ColumnValues& inValues,
                         ColumnNumbers inNumbers) {
    const FieldSpan stored = StoredFieldsOf(inFields);
    CollectIndexes(inFields);
    const std::span<const RecID> indexed =
        inRecords.first(mAffectedIndexes.get_IsEmpty() ? 0 : inRecords.size());
    SavedValues saved;
    if (mAffectedIndexes.get_HasUnique()) {
        for (I_FieldEx* field : stored) {
            saved.Save(*field, inRecords);
        }
    }

    try {
        // All the old keys go first: a record may take over the key that another one gives up. They are read
        // before the fields change, and sorted while the fields are written.
        mAffectedIndexes.BeginRemovals(indexed);
        // The numbers given for a field and written at once are its new keys, which the indexes then need not
        // read back; a record 0 keeps its value.
        std::vector<AffectedIndexes::WrittenNumbers> written;
        const bool isEachWritten = std::ranges::find(inRecords, RecID{0}) == inRecords.end();
        for (std::size_t field = 0; field < stored.size(); ++field) {
            if (!WriteDoublesAtOnce(*stored[field], inRecords, field, inValues, inNumbers)) {
                for (std::size_t place = 0; place < inRecords.size(); ++place) {
                    stored[field]->WriteValue(inRecords[place], inValues(field, place));
                }
            } else if (isEachWritten && !inNumbers.empty() && !inNumbers[field].empty()) {
                written.push_back({stored[field], inNumbers[field].first(inRecords.size())});
            }
        }
        // The journal's images of the rewritten pages, and then those pages, reach the disk while the indexes
        // change, which leaves the commit little to write and its sync little to wait for.
        if (I_DatabaseStorage* storage = mDatabase->get_Storage(); storage && !indexed.empty()) {
            storage->WriteChangesAhead();
        }
        mAffectedIndexes.FinishRemovals();
        mAffectedIndexes.AddRemovedRecords(indexed, written);
    } catch (...) {
        mAffectedIndexes.DiscardAll();
        saved.Restore();
        throw;
    }
}

}  // namespace ork
