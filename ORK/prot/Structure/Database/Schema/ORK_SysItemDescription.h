#pragma once

#include "ORK/prot/Structure/Database/Schema/ORK_ItemDictionary.h"
#include "ORK/prot/Structure/Database/Schema/ORK_SysTable.h"

namespace ork {

/// The table "sysItemDescription": the database's own copy of the dictionary of schema items.
class SysItemDescription : public SysTable {
public:
    explicit SysItemDescription(I_DatabaseEx& ioDatabase);

    /// A new database copies the files that the first new database of the process with the same key wrote
    /// for its rows, where it can (see TableFiles), instead of writing and filing each row again.
    void Create();
    /// Adds the rows that a database made by an older kernel lacks, unless it is read-only.
    void Open();

    /// The row that describes the item; 0 when the database has none.
    RecID FindKind(ESchemaItem inItem) const { return mRows[static_cast<std::size_t>(inItem)]; }
    /// Gives the item's row the name that it has in this kernel.
    void UpdateName(ESchemaItem inItem);
    /// The next new database writes its rows one by one again, and keeps their files anew. Answers how many
    /// keys had their files kept.
    static std::size_t ForgetKeptRows();

private:
    void FindRows();
    /// Refuses the database as damaged where the index of the codes holds a row that the records lack.
    void RefuseMissingRowsThatTheIndexHolds() const;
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
