#pragma once

#include <cstdint>
#include <string_view>

#include "ZShared/Strings/String.h"

namespace ork {

class I_DatabaseEx;

/// 1 to 128 characters, the first a letter or '_', or '#' where that is allowed.
bool IsIdentifierName(std::u16string_view inText, bool inAllowHash = false);
/// 1 to 128 characters, with no colon, comma, quote, apostrophe or backslash.
bool IsValidEnumValueText(std::u16string_view inText);

/// Each check throws its kind's ERR_..._NAME_NOT_UNIQUE when the name is taken. Tables and links share one
/// name space, and constraints that of the indexes. A table and a view may share a name, with a warning.
void CheckTableNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName);
/// What CheckTableNameIsUnique says of a name that no table or link has, such as one that MakeUniqueTableName
/// made: a warning when a view of that name would hide the table.
void WarnOfHidingView(const I_DatabaseEx& inDatabase, const String& inName);
void CheckLinkNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName);
void CheckViewNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName);
void CheckConstraintNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName);
void CheckKeyValueNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName);
void CheckSequenceNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName);
void CheckProcedureNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName);
void CheckTriggerNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName);
void CheckTypeNameIsUnique(const I_DatabaseEx& inDatabase, const String& inName);

/// Names for objects made without one: a prefix and inNumber, which is repeated until the name is free.
String MakeUniqueIndexName(const I_DatabaseEx& inDatabase, std::int32_t inNumber);
String MakeUniqueLinkName(const I_DatabaseEx& inDatabase, std::int32_t inNumber);
String MakeUniqueTmpLinkName(const I_DatabaseEx& inDatabase, std::int32_t inNumber);
String MakeUniqueSequenceName(const I_DatabaseEx& inDatabase, std::int32_t inNumber);
String MakeUniquePermanentTableName(const I_DatabaseEx& inDatabase, std::int32_t inNumber);
String MakeUniqueTableName(const I_DatabaseEx& inDatabase, std::int32_t inNumber);

/// A table whose name begins with '#' belongs to one client, and is kept under that name followed by the
/// client's user id and, for a connection, its session number.
bool IsClientTableName(std::u16string_view inName);
String AddClientSuffix(const String& inName);
/// The name under which the calling client's table inName is kept.
String ResolveClientTableName(const String& inName);
/// Cuts the calling client's suffix off ioName; false when the name does not end in it.
bool StripClientSuffix(String& ioName);

}  // namespace ork
