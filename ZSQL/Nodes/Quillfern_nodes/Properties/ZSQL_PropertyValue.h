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

/// A moment of the local calendar, encoded as date-time values are.
struct PropertyMoment {
    std::int64_t encoded;
};

/// A property's value: none, a number, a text or a moment. SHOW PROPERTIES writes numbers in decimal and a
/// moment as "2024-3-5 9:7:2", without leading zeros.
using PropertyValue = std::variant<std::monostate, std::int64_t, std::uint64_t, String, PropertyMoment>;

/// One row of SHOW PROPERTIES.
struct PropertyRow {
    String name;
    String value;
    std::uint16_t flags;
};

}  // namespace ork::zsql
