#pragma once

namespace ork {
class I_FieldEx;
class String;
}  // namespace ork

namespace ork::zsql {

/// Refuses a calculated field whose formula, with the formulas of the calculated fields that it reads put in
/// place of their names, nests deeper than a statement may: such a field could not be evaluated. Throws
/// ERR_SQL_PARSER_ERROR, as a statement nested too deeply does.
void RequireMethodNestingInBounds(I_FieldEx& inField);
/// The same before a column of a table is given inFormula: for that formula and for every calculated field
/// of the table, which may read the column.
void RequireMethodNestingInBounds(I_FieldEx& inColumn, const String& inFormula);

}  // namespace ork::zsql
