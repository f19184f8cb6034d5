#pragma once

#include <memory>
#include <span>
#include <vector>

#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ZShared/Containers/LargeVector.h"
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
    AffectedIndexes();
    ~AffectedIndexes();
    AffectedIndexes(AffectedIndexes&&) noexcept;
    AffectedIndexes& operator=(AffectedIndexes&&) noexcept;

    /// Where a field index finds the value of a record. Compound keys are always read from storage.
    enum class ESource {
        kStored,   ///< Read into the field's old value.
        kCurrent,  ///< The field's current value, which has just been stored.
    };

    void Clear();

    /// Indexes are included, and so built if they are missing, before the records change.
    void Include(I_FieldEx& ioField);
    void Include(CompoundIndex& ioIndex);

    bool get_IsEmpty() const { return mEntries.empty(); }
    bool get_HasUnique() const;
    /// Whether a failure has discarded an index that was collected, which collecting again builds anew.
    bool get_HasDiscarded() const;

    /// When these throw, the record stands in the indexes as it did before the call.
    void AddRecord(RecID inRecID, ESource inSource);
    void RemoveRecord(RecID inRecID);
    /// These change many records, reading their keys from storage. The unique indexes take them in the
    /// order given, record by record, but for removals whose numbers ascend in that order, which an index
    /// takes as one batch; each other index takes them in the order of its keys where they are numbers, so
    /// that neighbouring changes find their page at hand. When these throw, the indexes are discarded.
    void AddRecords(std::span<const RecID> inRecIDs);
    void RemoveRecords(std::span<const RecID> inRecIDs);
    /// RemoveRecords, none of the indexes unique, leaving each index as the removals of inRecIDs one by one
    /// in the order given leave it: an index of one page, which merges with no other, takes them in the order
    /// of its keys, and any other in the order given, which its merges follow. inAscending holds the same
    /// records in ascending order.
    void RemoveRecordsAsGiven(std::span<const RecID> inRecIDs, std::span<const RecID> inAscending);
    /// The numbers that a change has just written into a DOUBLE field, one for each record in the order
    /// given, none of them NULL: they are the keys that its index would read back.
    struct WrittenNumbers {
        const I_FieldEx* field;
        std::span<const double> numbers;
    };
    /// AddRecords, taking the keys of those fields from inWritten instead of reading them.
    void AddRecords(std::span<const RecID> inRecIDs, std::span<const WrittenNumbers> inWritten);
    /// RemoveRecords in two halves, for a change that rewrites the records' fields in between. The first
    /// reads every index's old keys of inRecIDs and has one of the kernel's threads put them in key order
    /// while the caller writes the fields; the second waits for that and takes the keys out, in the order
    /// RemoveRecords would. Where an index cannot wait so (a unique one, a compound one, or keys that are no
    /// numbers, which are read as they go), the first half removes everything at once and the second does
    /// nothing. inRecIDs stay as they are until FinishRemovals, and no index changes in between.
    void BeginRemovals(std::span<const RecID> inRecIDs);
    void FinishRemovals();
    /// AddRecords, after FinishRemovals, of the records whose removals it finished: an index of a DOUBLE
    /// field whose new keys keep the order of its old ones takes them in the removal's order, reading each
    /// from the numbers written rather than from a list of all of them made first.
    void AddRemovedRecords(std::span<const RecID> inRecIDs, std::span<const WrittenNumbers> inWritten);

    /// For a change that failed at a point from which the entries cannot be put right.
    void DiscardAll();

private:
    enum class EChange { kAdd, kRemove };
    struct KeysInOrder;
    struct PendingRemovals;

    /// The index of a field, or a compound one. The index is null once it has been discarded.
    struct Entry {
        I_FieldEx* field;
        CompoundIndex* compound;
        I_Index* index;
        /// The old keys of the last batch taken out in key order, each with its place in the batch, in the
        /// order they went; empty when that batch held a NULL. An update that gives each record a new key
        /// in the same order, as adding a constant does, adds the batch in this order without a sort.
        LargeVector<KeyedItem> removalOrder = {};
    };

    void ChangeAll(EChange inChange, RecID inRecID, ESource inSource);
    void ChangeEach(EChange inChange, std::span<const RecID> inRecIDs,
                    std::span<const WrittenNumbers> inWritten = {});
    /// The unique indexes, in the order of the records given, each record in all of them before the next.
    void ChangeUniqueInOrder(EChange inChange, std::span<const RecID> inRecIDs);
    /// Takes the records out of a unique index as one batch where their numbers ascend in the order given,
    /// which the removals one by one would then follow too. False, having changed nothing, otherwise.
    static bool RemoveUniqueInKeyOrder(Entry& ioEntry, std::span<const RecID> inRecIDs);
    static void Change(Entry& ioEntry, EChange inChange, RecID inRecID, ESource inSource);
    /// False, having changed nothing, where the field's values are no numbers.
    static bool ChangeInKeyOrder(Entry& ioEntry, EChange inChange, std::span<const RecID> inRecIDs,
                                 std::span<const WrittenNumbers> inWritten);
    /// ChangeInKeyOrder of additions where the new keys of a whole batch, read from the numbers that
    /// inWritten holds for the field, keep the order of the old keys that its removal took away, as
    /// TakeRemovalOrder finds it. False, having changed nothing, otherwise; the removal's order is used up
    /// where the keys leave it.
    static bool AddInRemovalOrder(Entry& ioEntry, std::span<const RecID> inRecIDs,
                                  std::span<const WrittenNumbers> inWritten);
    /// The NULL records of inKeys change one by one, before the numbered ones.
    static void ChangeNulls(KeysInOrder& ioKeys, EChange inChange);
    /// The index takes the numbered records of inKeys, which PutInKeyOrder has sorted.
    static void ApplyInKeyOrder(KeysInOrder& ioKeys, EChange inChange);
    /// Puts ioItems, the new keys of a whole batch by place, in the order of the keys that its removal took
    /// away, and answers whether that is their order as a stable sort would give it. False, leaving them as
    /// they were, otherwise. Either way the removal's order is used up.
    static bool TakeRemovalOrder(Entry& ioEntry, LargeVector<KeyedItem>& ioItems);
    static void ChangeEntry(Entry& ioEntry, EChange inChange, RecID inRecID, const I_Value& inKey);
    static const I_Value& KeyOf(const Entry& inEntry, RecID inRecID, ESource inSource);
    static void HandleFailure(Entry& ioEntry, EChange inChange, RecID inRecID, const xException& inError);
    static void Discard(Entry& ioEntry);
    /// The lists of the removals' orders go to the thread's kept room for the next batch.
    void GiveBackRemovalOrders();

    std::vector<Entry> mEntries;
    /// Between BeginRemovals and FinishRemovals.
    std::unique_ptr<PendingRemovals> mPending;
};

}  // namespace ork
