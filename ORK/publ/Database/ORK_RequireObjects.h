#pragma once

#include "ZShared/Strings/String.h"

namespace ork {

class I_DatabaseEx;
class I_FieldEx;
class I_Link;
class I_TableEx;

/// Look an object up by name for a statement that cannot go on without it. A miss throws the object's
/// not-found error naming it as it was asked for: ERR_TABLE_NOT_FOUND, ERR_FIELD_NOT_FOUND,
/// ERR_LINK_NOT_FOUND. The object belongs to its database or table; a caller that keeps it holds a counted
/// reference.
I_TableEx& RequireTable(const I_DatabaseEx& inDatabase, const String& inName);
I_FieldEx& RequireField(const I_TableEx& inTable, const String& inName);
I_Link& RequireLink(const I_DatabaseEx& inDatabase, const String& inName);

}  // namespace ork
