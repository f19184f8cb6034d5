#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"

namespace ork {

/// The type that MakeTableOnENodes gives the column at an index from 0.
ColumnType ColumnTypeOfRows(I_DatabaseEx& ioDatabase, std::span<const Children<ENode>> inRows,
                            std::size_t inIndex);

/// A table of rows of resolved expressions, all of one width, each evaluated once and now. A column has the
/// type of its first expression that is not the NULL literal, or DOUBLE where integers and doubles mix.
smart_ptr<TableOnValues> MakeTableOnENodes(I_DatabaseEx& ioDatabase, std::span<const Children<ENode>> inRows,
                                           std::span<const String> inColumnNames = {});

}  // namespace ork
