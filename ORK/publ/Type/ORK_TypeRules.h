#pragma once

#include "ORK/publ/Type/ORK_I_Type.h"

namespace ork {

class I_DatabaseEx;

/// A built-in type with its name, or a nameless enumeration. Throws ERR_TYPE_UNKNOWN_CATEGORY.
/// The type does not hold the database.
smart_ptr<I_Type> CreateTypeOfKind(std::uint32_t inID, I_DatabaseEx& inDatabase, ETypeCategory inCategory);

/// Whether users can neither create nor drop types of the category.
bool IsInternalTypeCategory(ETypeCategory inCategory);
/// The category as SHOW and GET PROPERTY name it, such as "zcEnumeratedType8".
String TypeKindToText(I_Type& inType);

/// Throws ERR_TYPE_IN_USE, naming the first object that uses the type.
void CheckTypeIsNotUsed(I_Type& inType);
/// Whether no type derived from inType is used; otherwise outUser describes the first user found.
bool IsTypeTreeNotUsed(I_Type& inType, String& outUser);
/// Drops every type derived from inType, deepest first.
void DropTypeDescendants(I_DatabaseEx& ioDatabase, I_Type& inType);

}  // namespace ork
