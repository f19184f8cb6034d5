#pragma once

#include <cstdint>
#include <variant>

#include "ZShared/Strings/String.h"

namespace ork::zsql {

/// The flags of a property, as SHOW PROPERTIES shows them. The bits combine.
enum EPropertyFlags : std::uint16_t {
    kPropertySystem = 0x1,
    kPropertyReadOnly = 0x2,
    kPropertyTemporary = 0x4,
    kPropertyInherited = 0x8,
};

/// A property's value: none, a number or a text. SHOW PROPERTIES writes numbers in decimal.
using PropertyValue = std::variant<std::monostate, std::int64_t, std::uint64_t, String>;

/// One row of SHOW PROPERTIES.
struct PropertyRow {
    String name;
    String value;
    std::uint16_t flags;
};

}  // namespace ork::zsql
