#pragma once

namespace ork {

class I_TableEx;

/// Throws ERR_TABLE_IN_USE while a cursor or a schema object, such as a view, needs the table.
void CheckTableIsNotInUse(I_TableEx& inTable);

}  // namespace ork
