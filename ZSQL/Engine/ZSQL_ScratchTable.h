#pragma once

#include "ORK/publ/Table/ORK_TableTypes.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {
class I_DatabaseEx;
class I_TableEx;
enum class EStorageType : std::uint32_t;
}  // namespace ork

namespace ork::zsql {

/// A table of the database's own list that holds a statement's result, and leaves the list when this object
/// goes. A cursor over the table holds this object, so that the table lives as long as the cursor does.
class ScratchTable final : public RefCounted<> {
public:
    /// The table takes a "tmp_table_" name of its own. inDatabase outlives this object.
    ScratchTable(I_DatabaseEx& ioDatabase, EStorageType inStorageType);
    ~ScratchTable() override;

    I_TableEx& get_Table() const { return *mTable; }

private:
    I_DatabaseEx& mDatabase;
    const smart_ptr<I_TableEx> mTable;
};

}  // namespace ork::zsql
