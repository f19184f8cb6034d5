#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ork::zsql {

/// What users are told about an aggregate function.
struct AggregateInfo {
    std::string_view name;  ///< In lower case.
    std::uint32_t argCount;
    std::string_view params;
    std::string_view resultType;  ///< Empty where none is promised.
    std::string_view help;
};

/// All aggregates, in the order of their names.
std::span<const AggregateInfo> GetAggregateCatalogue();

}  // namespace ork::zsql
