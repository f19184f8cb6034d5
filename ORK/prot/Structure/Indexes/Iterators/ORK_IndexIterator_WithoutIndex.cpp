/*
 * Presents two sources of 32-bit numbers as if they were indexes. One walks a row set, where the
 * RecID is also the key; the other walks a file of four-byte entries, where the entry is the key
 * and its place, counted from 1, is the RecID. Both get their seeking from the base class, which
 * calls NextValue and get_Value, while the shared class turns steps by record into steps by key. A
 * RecID of 0 means that there is no record.
 */
#include "ORK/prot/Structure/Indexes/Iterators/ORK_IndexIterator_Imp.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Storage/ORK_I_LogicalFile.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Objects/ByteOrder.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

/// What the iterators without an index share: every record has a 32-bit key of its own.
class IndexIterator_WithoutIndex : public IndexIterator_Imp {
public:
    I_Index* get_Index() const final { return nullptr; }
    bool get_IsUnique() const final { return true; }
    std::uint32_t get_ValueRecIDCount() final { return 1; }

    // With one record to a key, a step by record is a step by key. The flag is set before the step
    // and stays true when the step finds nothing.
    RecID NextRecord(bool* outIsNewKey) final {
        Tell(outIsNewKey, true);
        return NextValue();
    }

    RecID PrevRecord(bool* outIsNewKey) final {
        Tell(outIsNewKey, true);
        return PrevValue();
    }

private:
    smart_ptr<I_Value> MakeKeyValue() const final { return CreateValue(EValueType::kULong); }
    virtual RecID PrevValue() = 0;
};

class IndexIterator_RecID final : public IndexIterator_WithoutIndex {
public:
    // mRecords must stay declared before mPosition, which is built from the row set that it holds;
    // inRecords is already moved from by then and must not be null.
    explicit IndexIterator_RecID(smart_ptr<I_RowSet> inRecords)
        : mRecords(std::move(inRecords)), mPosition(*mRecords) {}

    std::uint32_t get_ValueCount() const override { return mRecords->get_Count(); }
    void get_Value(I_Value& outValue) override { outValue.put_ULong(*mPosition); }
    RecID get_RecID() const override { return *mPosition; }

    RecID FirstRecord() override { return mPosition.FirstItem(); }
    RecID LastRecord() override { return mPosition.LastItem(); }
    // NextItem is called only from a valid position, so further calls after the end go on
    // returning 0.
    RecID NextValue() override { return mPosition.get_IsValid() ? mPosition.NextItem() : 0; }

    smart_ptr<I_IndexIterator> Clone() const override { return MakeRef<IndexIterator_RecID>(*this); }

    bool CopyPosition(const I_IndexIterator& inOther) override {
        const auto* other = dynamic_cast<const IndexIterator_RecID*>(&inOther);
        // The row sets must be the same object, not just equal in content, because the position
        // belongs to the row set that it walks.
        if (!other || other->mRecords != mRecords) {
            return false;
        }
        mPosition = other->mPosition;
        return true;
    }

private:
    RecID PrevValue() override { return mPosition.get_IsValid() ? mPosition.PrevItem() : 0; }

    smart_ptr<I_RowSet> mRecords;
    RowSetIterator mPosition;
};

class IndexIterator_Ulong final : public IndexIterator_WithoutIndex {
public:
    explicit IndexIterator_Ulong(smart_ptr<I_LogicalFile> inFile) : mFile(std::move(inFile)) {}

    std::uint32_t get_ValueCount() const override { return 0; }
    void get_Value(I_Value& outValue) override { outValue.put_ULong(mEntry); }
    RecID get_RecID() const override { return mPosition; }

    RecID FirstRecord() override { return StepFrom(0, 1); }

    /// Unlike the steps, it stands on a zero entry too.
    RecID LastRecord() override { return GoTo(get_EntryCount()); }
    RecID NextValue() override { return StepFrom(mPosition, 1); }

    smart_ptr<I_IndexIterator> Clone() const override { return MakeRef<IndexIterator_Ulong>(*this); }
    bool CopyPosition(const I_IndexIterator& /*inOther*/) override { return false; }

private:
    RecID PrevValue() override { return StepFrom(mPosition, -1); }

    // The division drops an incomplete entry at the end: a file of 10 bytes has 2 entries.
    std::int64_t get_EntryCount() const {
        return static_cast<std::int64_t>(mFile->get_Length() / sizeof mEntry);
    }

    // Position 3 is read from byte 8. A position outside 1 to the entry count leaves both members
    // 0. The parameter is signed and 64 bits wide, so that a step back from 0 arrives as -1 and is
    // refused instead of wrapping to a large number.
    RecID GoTo(std::int64_t inPosition) {
        mPosition = inPosition >= 1 && inPosition <= get_EntryCount() ? static_cast<RecID>(inPosition) : 0;
        mEntry = 0;
        if (mPosition != 0) {
            mFile->Read(&mEntry, std::uint64_t{mPosition - 1} * sizeof mEntry, sizeof mEntry);
            mEntry = LoadNumber<std::uint32_t>(&mEntry, mFile->get_NeedByteSwap());
        }
        return mPosition;
    }

    // Passes over zero entries. With the entries 7, 0, 0, 9, a step forward from position 1 tries
    // 2 and 3 and stops at 4. GoTo returns 0 beyond either end, which ends the loop when only
    // zeros are left.
    RecID StepFrom(std::int64_t inPosition, int inDirection) {
        do {
            inPosition += inDirection;
        } while (GoTo(inPosition) != 0 && mEntry == 0);
        return mPosition;
    }

    smart_ptr<I_LogicalFile> mFile;
    RecID mPosition = 0;
    std::uint32_t mEntry = 0;
};

}  // namespace

smart_ptr<I_IndexIterator> MakeRecIDIterator(I_FieldEx& inField) {
    smart_ptr<I_RowSet> records = inField.get_TablePtr()->SelectAllRecords();
    // The iterator's constructor dereferences the row set, so an empty one stands in for null.
    return MakeRef<IndexIterator_RecID>(records ? records : smart_ptr<I_RowSet>(MakeRef<BitSet>()));
}

smart_ptr<I_IndexIterator> MakeUlongIterator(smart_ptr<I_LogicalFile> inFile) {
    return MakeRef<IndexIterator_Ulong>(std::move(inFile));
}

}  // namespace ork
