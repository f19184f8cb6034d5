#pragma once

#include "ZShared/Objects/Types.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_DatabaseEx;
class I_Link;

/// Makes and registers the link that a stored item describes, once the tables are loaded; null for a kind
/// that is never stored. A link on values keeps the IDs of its fields as comma-separated lists.
smart_ptr<I_Link> CreateLinkFromSchemaItem(I_DatabaseEx& ioDatabase, RecID inItemID, const String& inName);

}  // namespace ork
