#pragma once

#include <cstdint>

#include "ORK/publ/Table/ORK_TableTypes.h"
#include "ZShared/Files/I_Storage.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_DatabaseEx;
class String;

/// A stored table with its storage and pseudo-fields. It is not registered and has no files yet.
/// ioDatabase outlives it, or calls PrepareForDestroy first.
smart_ptr<I_TableEx> MakeTable(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID,
                               ETableKind inKind, EStorageType inStorageType);

/// The same for a join table, which is always an internal temporary table in memory.
smart_ptr<I_TableEx> MakeJoinTable(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID);

/// A bare table, to be filled by ReadFromSchema.
smart_ptr<I_TableEx> MakeTableForLoading(I_DatabaseEx& ioDatabase);

}  // namespace ork
