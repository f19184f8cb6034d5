#pragma once

#include <span>
#include <vector>

#include "ZShared/Objects/Types.h"

namespace ork {

class CompoundIndex;
class I_FieldEx;
class I_Index;
class I_Value;
class xException;

/// The indexes that must follow one change of a table's records.
///
/// An index that fails is logged and discarded, to be built again from the records when it is next needed,
/// and the change goes on. Only a unique index stops the change: a duplicate is reported as
/// ERR_CONSTRAINT_UNIQUE_VIOLATION, and corruption as it was raised.
class AffectedIndexes {
public:
    /// Where a field index finds the value of a record. Compound keys are always read from storage.
    enum class ESource {
        kStored,   ///< Read into the field's old value.
        kCurrent,  ///< The field's current value, which has just been stored.
    };

    void Clear() { mEntries.clear(); }

    /// Indexes are included, and so built if they are missing, before the records change.
    void Include(I_FieldEx& ioField);
    void Include(CompoundIndex& ioIndex);

    bool get_IsEmpty() const { return mEntries.empty(); }
    bool get_HasUnique() const;

    /// When these throw, the record stands in the indexes as it did before the call.
    void AddRecord(RecID inRecID, ESource inSource);
    void RemoveRecord(RecID inRecID);
    /// These change many records, reading their keys from storage. The unique indexes take them in the
    /// order given, record by record; each other index takes them in the order of its keys where they are
    /// numbers, so that neighbouring changes find their page at hand. When these throw, the indexes are
    /// discarded.
    void AddRecords(std::span<const RecID> inRecIDs);
    void RemoveRecords(std::span<const RecID> inRecIDs);

    /// For a change that failed at a point from which the entries cannot be put right.
    void DiscardAll();

private:
    enum class EChange { kAdd, kRemove };

    /// The index of a field, or a compound one. The index is null once it has been discarded.
    struct Entry {
        I_FieldEx* field;
        CompoundIndex* compound;
        I_Index* index;
    };

    void ChangeAll(EChange inChange, RecID inRecID, ESource inSource);
    void ChangeEach(EChange inChange, std::span<const RecID> inRecIDs);
    /// The unique indexes, in the order of the records given, each record in all of them before the next.
    void ChangeUniqueInOrder(EChange inChange, std::span<const RecID> inRecIDs);
    static void Change(Entry& ioEntry, EChange inChange, RecID inRecID, ESource inSource);
    /// False, having changed nothing, where the field's values are no numbers.
    static bool ChangeInKeyOrder(Entry& ioEntry, EChange inChange, std::span<const RecID> inRecIDs);
    static void ChangeEntry(Entry& ioEntry, EChange inChange, RecID inRecID, const I_Value& inKey);
    static const I_Value& KeyOf(const Entry& inEntry, RecID inRecID, ESource inSource);
    static void HandleFailure(Entry& ioEntry, EChange inChange, RecID inRecID, const xException& inError);
    static void Discard(Entry& ioEntry);

    std::vector<Entry> mEntries;
};

}  // namespace ork
