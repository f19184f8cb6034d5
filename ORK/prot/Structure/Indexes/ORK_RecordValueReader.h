#pragma once

#include <span>
#include <vector>

#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_FieldEx;
class I_TableEx;
class I_TableStorage_Join;
class I_Value;

/// Says which field holds the values of a table's column, and under which RecIDs. They differ from the
/// column and the table's own RecIDs where the table is a join.
class ColumnSource {
public:
    /// inJoinIndex is used for a field that does not know its own place in the join.
    ColumnSource(const I_TableEx* inTable, I_FieldEx& inField, std::uint16_t inJoinIndex = 0);

    I_FieldEx& get_Field() const { return mField; }
    bool get_IsJoined() const { return mJoin != nullptr; }
    /// 0 stands for the missing side of an outer join.
    void ToSourceRecIDs(std::span<const RecID> inRecIDs, std::span<RecID> outRecIDs) const;

private:
    I_FieldEx& mField;
    /// Null when the RecIDs stay as they are.
    const I_TableStorage_Join* mJoin = nullptr;
    std::uint16_t mTablePosition = 0;
};

/// Reads the value that an index keeps for a record: that of one field, or the compound of several.
class RecordValueReader {
public:
    RecordValueReader(std::span<I_FieldEx* const> inFields, const I_Value& inPattern);

    /// Valid until the next call.
    const I_Value& Read(RecID inRecID);

private:
    struct Part {
        ColumnSource source;
        I_Value& value;
    };

    smart_ptr<I_Value> mValue;
    std::vector<Part> mParts;
};

}  // namespace ork
