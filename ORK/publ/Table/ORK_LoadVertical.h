#pragma once

namespace ork {

class I_FieldEx;
class I_RowSet;
class I_Table;

/// Read stored values a column at a time, which brings their pages into the cache in file order. The current
/// record and the values of the fields stay as they are.
void LoadVertical_Field(I_FieldEx& inField, const I_RowSet& inRecords);

/// Does nothing for a table that only shows the records of others.
void LoadVertical_Table(I_Table& inTable);

}  // namespace ork
