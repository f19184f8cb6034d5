#pragma once

// Calculated fields and checks are stored as text, which would no longer compile after a change of a name in
// it. These throw instead: ERR_FIELD_METHOD_DEPENDS for a field, ERR_CONSTRAINT_RESTRICT_VIOLATION for a
// check.

namespace ork {
class I_FieldEx;
class I_TableEx;
}  // namespace ork

namespace ork::zsql {

/// Looks for `table.column` in the table's own expressions.
void CheckNoExpressionNamesTable(I_TableEx& inTable);

/// Looks for the field's name beside a `->`, in the expressions of every table that may lead to it.
void CheckNoPathNamesField(const I_FieldEx& inField);

}  // namespace ork::zsql
