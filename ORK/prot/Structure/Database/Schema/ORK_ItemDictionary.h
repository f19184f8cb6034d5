#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "ORK/publ/Schema/ORK_SchemaItem.h"
#include "ZShared/Values/ValueType.h"

namespace ork {

/// One row of "sysItemDescription".
struct ItemDescription {
    ESchemaItem mItem;
    /// Identifies the row in every database, wherever it stands.
    std::int32_t mCode;
    const char16_t* mName;
    /// The type of a setting and the kind of object that has it; neither for a kind of object.
    EValueType mType = {};
    std::optional<ESchemaItem> mOwner = {};
};

/// The dictionary of this kernel, indexed by ESchemaItem.
std::span<const ItemDescription> GetItemDescriptions();

}  // namespace ork
