#pragma once

#include "ORK/prot/Structure/Tables/Derived/ORK_TableStorage_Derived.h"
#include "ORK/prot/Structure/Tables/Joins/ORK_JoinRows.h"
#include "ORK/publ/Table/ORK_I_TableStorage_Join.h"

namespace ork {

/// The rows of a join table, kept as a list of RecIDs for each joined table. Tables count from 1.
class TableStorage_Join final : public TableStorage_Derived, public I_TableStorage_Join {
public:
    TableStorage_Join(I_TableEx& inTable, std::size_t inTableCount, JoinRows inRows);

    std::span<const RecID> get_RecIDs(std::uint32_t inTable) const { return mRecIDs[inTable - 1]; }
    /// 0 for a row that there is not.
    RecID GetRecID(RecID inRow, std::uint32_t inTable) const {
        const std::span<const RecID> recIDs = get_RecIDs(inTable);
        return inRow - 1 < recIDs.size() ? recIDs[inRow - 1] : 0;
    }
    void KeepRows(std::span<const RecID> inRows);

    void put_IsReadOnly(bool) override;
    std::uint64_t get_Size() const override;
    std::uint32_t get_RecCount() const override { return mRows.get_Count(); }
    void ReadSourceRecIDs(std::span<const RecID> inRows, std::uint16_t inTablePosition,
                          std::span<RecID> outRecIDs) const override;

private:
    void SetJoinRows(JoinRows inRows);

    JoinRows mRows;
    /// The lists of mRows, by table.
    std::vector<std::span<const RecID>> mRecIDs;
};

}  // namespace ork
