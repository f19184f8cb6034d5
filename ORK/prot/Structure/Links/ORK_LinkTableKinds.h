#pragma once

#include "ORK/publ/Table/ORK_I_Table.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

/// A link that the schema keeps joins two user tables or two system tables.
inline void CheckTablesCanBeLinked(const I_Table& inLeft, const I_Table& inRight, const String& inLinkName) {
    if (inLeft.get_IsTemporary() || inRight.get_IsTemporary() ||
        inLeft.get_IsSystem() != inRight.get_IsSystem()) {
        throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, inLinkName);
    }
}

}  // namespace ork
