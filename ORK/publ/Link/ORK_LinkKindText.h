#pragma once

#include "ORK/publ/Link/ORK_LinkTypes.h"

namespace ork {

/// The name of the kind, as messages show it.
constexpr const char* LinkKind2String(ELinkKind inKind) {
    switch (inKind) {
        case ELinkKind::kObjectPtr: return "ObjectPtr";
        case ELinkKind::kObjectsPtr: return "ObjectsPtr";
        case ELinkKind::kBinary:
        case ELinkKind::kBinaryWithOrder: return "BinaryLink";
        case ELinkKind::kOnValues: return "RdbLink";
        case ELinkKind::kOnPredicate: return "PredicateLink";
    }
    return "Unknown";
}

}  // namespace ork
