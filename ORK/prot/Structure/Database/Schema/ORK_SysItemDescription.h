#pragma once

#include "ORK/prot/Structure/Database/Schema/ORK_ItemDictionary.h"
#include "ORK/prot/Structure/Database/Schema/ORK_SysTable.h"

namespace ork {

/// The table "sysItemDescription": the database's own copy of the dictionary of schema items.
class SysItemDescription : public SysTable {
public:
    explicit SysItemDescription(I_DatabaseEx& ioDatabase);

    void Create();
    /// Adds the rows that a database made by an older kernel lacks, unless it is read-only.
    void Open();

    /// The row that describes the item; 0 when the database has none.
    RecID FindKind(ESchemaItem inItem) const { return mRows[static_cast<std::size_t>(inItem)]; }
    /// Gives the item's row the name that it has in this kernel.
    void UpdateName(ESchemaItem inItem);

private:
    void FindRows();
    void AddMissingRows();
    void RepairParentPointers();
    RecID ParentRowOf(const ItemDescription& inDescription) const;

    I_FieldEx& mKind;
    I_FieldEx& mColumnName;
    I_FieldEx& mColumnType;
    I_FieldEx& mParentPtr;
    /// By ESchemaItem.
    std::vector<RecID> mRows;
};

}  // namespace ork
