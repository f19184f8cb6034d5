#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ZShared/Objects/WeakRef.h"

namespace ork {

/// The order of the parts of a date. The numbers are stored.
enum class EDateFormat : std::uint32_t { kMDY = 0, kDMY = 1, kYMD = 2 };

/// How a database or a connection writes and reads dates and times; by default as 2024-03-15 13:45:00.
/// Values point at the record weakly: they follow its changes, and use the default once it is gone.
struct DTFormat : WeakTarget<DTFormat> {
    char16_t dateSeparator = u'-';
    char16_t timeSeparator = u':';
    EDateFormat dateFormat = EDateFormat::kYMD;
    bool weekStartsOnMonday = false;

    /// A two-digit year above the bound lies in century1, any other in century2. 0 leaves years alone.
    std::uint16_t centuryBound = 20;
    std::int32_t century1 = 1900;
    std::int32_t century2 = 2000;

    static const DTFormat& Default();
};

/// "MDY", "DMY" or "YMD"; null for an unknown order.
const char* DateFormat2String(EDateFormat inFormat);
/// Reads those names, case aside.
std::optional<EDateFormat> String2DateFormat(std::u16string_view inName);

}  // namespace ork
