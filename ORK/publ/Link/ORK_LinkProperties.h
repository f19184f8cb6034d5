#pragma once

#include <span>

#include "ORK/publ/Link/ORK_LinkTypes.h"
#include "ZShared/Files/I_Storage.h"
#include "ZShared/Properties/PropertyContainer.h"

namespace ork {

class I_Field;
class I_Link;
class I_Table;

/// What I_Database::CreateLink takes for ELinkKind::kBinary and kBinaryWithOrder.
smart_ptr<I_PropertyContainer> Create_Binary_Link_Properties(
    I_Table& inLeft, I_Table& inRight, ELinkType inLeftType, ELinkType inRightType,
    EOnDeletion inOnDeletion = EOnDeletion::kRestrict, EStorageType inStorageType = EStorageType::kDefault,
    ELinkStorageKind inStorageKind = ELinkStorageKind::kPermanent);

/// What a foreign-key constraint takes, and I_Database::CreateLink for ELinkKind::kOnValues.
smart_ptr<I_PropertyContainer> Create_ForeignKey_Properties(I_Field& inKey, I_Field& inPointer,
                                                            EOnDeletion inOnDeletion = EOnDeletion::kRestrict,
                                                            EOnUpdate inOnUpdate = EOnUpdate::kRestrict);

/// The same for a link over several pairs of fields, the i-th pointer field matching the i-th key field.
smart_ptr<I_PropertyContainer> Create_ForeignKey_Properties(std::span<I_Field* const> inKeys,
                                                            std::span<I_Field* const> inPointers,
                                                            EOnDeletion inOnDeletion = EOnDeletion::kRestrict,
                                                            EOnUpdate inOnUpdate = EOnUpdate::kRestrict);

// A link as the catalogue shows it. In a list each name is followed by a blank.

/// The fields of a link on values; "RecID" and the field's name for an object pointer; else empty.
String LinkKeyFieldsText(I_Link& inLink);
String LinkPtrFieldsText(I_Link& inLink);
String LinkTableNamesText(const I_Link& inLink);

}  // namespace ork
