#pragma once

#include <optional>
#include <string_view>

#include "ZShared/DateTime/DTFormat.h"
#include "ZShared/DateTime/DateTime.h"
#include "ZShared/Strings/String.h"

/// The lenient reading and writing of date and time parts that the SQL functions use for text arguments.
/// Any one character separates two numbers, parts that the text lacks are 0, and no range is checked.
namespace ork {

/// Nothing when the text is no date. A time such as 10:20:30 gives the date 0.
std::optional<DateParts> ParseDateText(std::u16string_view inText, const DTFormat& inFormat);

/// Nothing when the text holds neither a time nor a date. A date alone gives the time 0.
std::optional<TimeParts> ParseTimeText(std::u16string_view inText, const DTFormat& inFormat);

/// At most 10 characters.
String FormatDateText(const DateParts& inDate, const DTFormat& inFormat);
/// Always with milliseconds, as in 09:05:00:123; at most 12 characters.
String FormatTimeText(const TimeParts& inTime, const DTFormat& inFormat);
/// At most 23 characters.
String FormatDateTimeText(const DateParts& inDate, const TimeParts& inTime, const DTFormat& inFormat);

}  // namespace ork
