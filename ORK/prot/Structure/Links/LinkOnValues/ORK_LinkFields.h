#pragma once

#include <span>
#include <vector>

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

/// Whether the field's value is the RecID, which makes it a key without any index.
bool IsRecordNumber(const I_FieldEx& inField);

/// A value for each field of one side of a link on values.
using LinkValues = std::vector<smart_ptr<I_Value>>;

bool HasNull(const LinkValues& inValues);
bool AreEqual(const LinkValues& inLeft, const LinkValues& inRight);

/// The key fields or the pointer fields of a link on values: reads their values and finds records by them.
/// The fields belong to one table, which outlives the object. A reference to values that it answers is
/// valid until the same function is called again.
class LinkFields {
public:
    explicit LinkFields(std::span<I_FieldEx* const> inFields);

    std::span<I_FieldEx* const> get_Fields() const { return mFields; }
    I_TableEx& get_Table() const { return *mFields.front()->get_TablePtr(); }
    void Replace(const I_FieldEx& inOld, I_FieldEx& inNew);

    const LinkValues& ReadStored(RecID inRecID);
    /// What the record will hold after the insert (RecID 0) or the update that is under way.
    const LinkValues& ReadPending(RecID inRecID);
    /// Whether that update gives the record other values than it has.
    bool WillChange(RecID inRecID);
    /// New values, all NULL.
    LinkValues MakeNulls() const;

    /// Appends, ascending, the records that hold the values. A NULL among them finds nothing.
    void AppendHolders(const LinkValues& inValues, std::vector<RecID>& ioRecords);
    /// Whether a record other than inExcept holds the values.
    bool HasHolder(const LinkValues& inValues, RecID inExcept = 0);
    /// The records that have no NULL in these fields; may be null or empty.
    smart_ptr<I_RowSet> FindNotNulls() const;

private:
    /// Called before each use of the buffers: a field's length or collation may have changed.
    void RefreshBuffers();
    bool HoldsLaterValues(RecID inRecID, const LinkValues& inValues);

    std::vector<I_FieldEx*> mFields;
    LinkValues mStored;
    LinkValues mPending;
    LinkValues mCandidate;
    std::vector<RecID> mHolders;
};

}  // namespace ork
