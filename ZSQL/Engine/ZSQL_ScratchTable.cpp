#include "ZSQL/Engine/ZSQL_ScratchTable.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

ScratchTable::ScratchTable(I_DatabaseEx& ioDatabase, EStorageType inStorageType)
    : mDatabase(ioDatabase),
      mTable(ioDatabase.CreateTableEx({}, ETableKind::kInternalTemporary, inStorageType)) {}

ScratchTable::ScratchTable(I_DatabaseEx& ioDatabase)
    : mDatabase(ioDatabase),
      mTable(ioDatabase.CreateTableEx({}, ETableKind::kInternalTemporary, EStorageType::kRAM,
                                      ETableLayout::kValues)),
      mRows(&dynamic_cast<TableOnValues&>(*mTable)) {}

ScratchTable::~ScratchTable() {
    try {
        mDatabase.DropTable(mTable);
    } catch (const xException& error) {
        LogWarning("Can not drop a temporary table", error.get_ErrorString());
    }
}

}  // namespace ork::zsql
