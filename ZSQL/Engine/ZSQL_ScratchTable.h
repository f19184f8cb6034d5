#pragma once

#include "ORK/publ/Table/ORK_TableTypes.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {
class I_DatabaseEx;
class I_TableEx;
class TableOnValues;
enum class EStorageType : std::uint32_t;
}  // namespace ork

namespace ork::zsql {

/// A table of the database's own list that holds a statement's result, and leaves the list when this object
/// goes. A cursor over the table holds this object, so that the table lives as long as the cursor does.
///
/// The table takes a "tmp_table_" name of its own and is an internal temporary table. inDatabase outlives
/// this object.
class ScratchTable final : public RefCounted<> {
public:
    /// A stored table, with fields that the maker creates and records that it adds: for results that may
    /// be larger than memory.
    ScratchTable(I_DatabaseEx& ioDatabase, EStorageType inStorageType);
    /// Rows in memory, which the maker writes column by column: a table in memory that costs little to
    /// make and to drop.
    explicit ScratchTable(I_DatabaseEx& ioDatabase);
    ~ScratchTable() override;

    I_TableEx& get_Table() const { return *mTable; }
    /// Only of rows in memory.
    TableOnValues& get_Rows() const { return *mRows; }

private:
    I_DatabaseEx& mDatabase;
    const smart_ptr<I_TableEx> mTable;
    TableOnValues* const mRows = nullptr;
};

}  // namespace ork::zsql
