#pragma once

#include <span>
#include <vector>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_FieldEx;
class I_Index;
class I_Table;
class I_TableEx;

/// The first table of the list that the calling client knows by that name; null, with a warning, for none.
I_Table* FindTableByName(std::span<const smart_ptr<I_Table>> inTables, const String& inName);

/// Throws ERR_FIELD_NAME_NOT_UNIQUE when the table has a field of that name.
void CheckFieldNameIsUnique(const I_TableEx& inTable, const String& inName);

/// The names of an index's fields as the schema keeps them: a,b,c,
String MakeFieldNameList(const I_Index& inIndex);

/// The same as SQL text: "a","b","c". A name with a double quote is put in grave accents, and one with
/// both quote characters is refused with ERR_FIELD_BAD_NAME.
String MakeQuotedNameList(const I_Index& inIndex);

/// Reads what MakeFieldNameList wrote. A name may contain commas; text after the last comma is ignored.
std::vector<I_FieldEx*> ParseFieldNameList(const I_TableEx& inTable, const String& inText);

/// Empty without a primary key.
String GetPrimaryKeyName(const I_TableEx& inTable);

/// Separated by blanks; empty without a primary key.
String GetPrimaryKeyFieldNames(const I_TableEx& inTable);

/// The field is the only field of its table's primary key.
bool IsPrimaryKey(const I_FieldEx& inField);

/// The fields that a dump writes, in the connection's dump order.
std::vector<I_FieldEx*> GetDumpFields(const I_TableEx& inTable);

}  // namespace ork
