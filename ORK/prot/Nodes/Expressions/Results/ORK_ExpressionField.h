#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_DerivedField.h"

namespace ork {

class I_DatabaseEx;
class Table_Derived;

/// The type of a column for the results of a resolved expression. Text is never cut.
ColumnType ColumnTypeOf(ENode& inExpression, I_DatabaseEx& inDatabase);

/// Appends a column that evaluates the expression whenever it is read, at the RecID that it is asked for.
/// A volatile expression is evaluated only once for each RecID.
/// Over a join, rebind the expression to the join table first.
I_FieldEx& CreateExpressionField(Table_Derived& ioTable, smart_ptr<ENode> inExpression, const String& inName);

}  // namespace ork
