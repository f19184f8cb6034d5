#pragma once

#include "ORK/publ/Link/ORK_LinkFactory.h"

namespace ork {

/// Throws unless the pointer field can refer to the key field under these rules, and every value that it
/// holds is a key.
void CheckLinkOnValuesFields(I_FieldEx& inKey, I_FieldEx& inPointer, LinkRules inRules);

}  // namespace ork
