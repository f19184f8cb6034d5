#pragma once

#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"

namespace ork {

enum class ESetOperation { kUnion, kUnionAll, kIntersect, kIntersectAll, kExcept, kExceptAll };

/// Combines the rows of two tables of any kind, in any order, into a result in memory that does not depend
/// on them. Its columns have the first table's names and types that hold the values of both. UNION ALL keeps
/// the operands' order; the other results ascend column by column, with NULL equal to NULL.
///
/// Throws ERR_TABLE_INCONSISTENT_FIELDS_COUNT, and ERR_FIELD_CANT_BE_CREATED for a BLOB against another type.
smart_ptr<Table_Indirect> CombineRecords(ESetOperation inOperation, const I_TableEx& inFirst,
                                         const I_TableEx& inSecond);

}  // namespace ork
