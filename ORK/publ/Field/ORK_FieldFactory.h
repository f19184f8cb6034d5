#pragma once

#include "ORK/publ/Field/ORK_I_FieldEx.h"

namespace ork {

class I_Type_Enumerated;
enum class EOnDeletion : std::uint32_t;

/// A field of the class that serves inType, not yet set up in any table.
/// Throws ERR_FIELD_BAD_NAME or ERR_FIELD_WRONG_TYPE.
smart_ptr<I_FieldEx> CreateFieldByType(const String& inName, EValueType inType);

/// Checks the request, makes the field, gives it the table's encryption and sets it up with Init.
/// Creating its files, constraints and schema item is left to the table. inProperties may be null.
smart_ptr<I_FieldEx> CreateFieldFromProperties(I_TableEx& ioTable, const String& inName, EValueType inType,
                                               FieldFlags inFlags, I_PropertyContainer* inProperties);

/// A field of the derived table ioTable that shows inSource's values: it takes inSource's name, attributes
/// and current value, and its type, except that RecIDs and object pointers show as ULONG and OIDs as
/// LLONG. It is bound to the table, which decides where it stands among the table's columns. Null when
/// ioTable is a stored table: those make their fields with CreateFieldFromProperties.
smart_ptr<I_FieldEx> CreateFieldLike(I_FieldEx& inSource, I_TableEx& ioTable);

/// Throws unless the properties name a supported item type and count for an ARRAY field.
void CheckArrayProperties(const I_PropertyContainer* inProperties);

// Shortcuts that build the properties and add the field to the table. A method text that is not empty makes
// the field a calculated one.

smart_ptr<I_FieldEx> CreateFieldWithMethod(I_TableEx& ioTable, const String& inName, EValueType inType,
                                           FieldFlags inFlags, const String& inMethod = {});
smart_ptr<I_FieldEx> CreateStringField(I_TableEx& ioTable, const String& inName, std::uint32_t inMaxLength,
                                       FieldFlags inFlags, const String& inMethod = {});
smart_ptr<I_FieldEx> CreateVarCharField(I_TableEx& ioTable, const String& inName, std::uint32_t inMaxLength,
                                        FieldFlags inFlags, const String& inMethod = {});
smart_ptr<I_FieldEx> CreateTextField(I_TableEx& ioTable, const String& inName, std::uint32_t inSegmentSize,
                                     FieldFlags inFlags, const String& inMethod = {});
smart_ptr<I_FieldEx> CreateEnumField(I_TableEx& ioTable, const String& inName, I_Type_Enumerated& inType,
                                     FieldFlags inFlags);
smart_ptr<I_FieldEx> CreateObjectPtrField(I_TableEx& ioTable, const String& inName, I_Table& inTarget,
                                          EOnDeletion inOnDeletion, FieldFlags inFlags);

}  // namespace ork
