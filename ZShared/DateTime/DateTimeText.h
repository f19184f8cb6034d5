#pragma once

#include <optional>
#include <string_view>

#include "ZShared/DateTime/DTFormat.h"
#include "ZShared/DateTime/DateTime.h"

/// The text form of date and time values: what is written here reads back as the same value.
namespace ork {

class String;

inline constexpr int kMaxDateTextLength = 11;
inline constexpr int kMaxTimeTextLength = 12;
inline constexpr int kMaxDateTimeTextLength = 24;

/// Milliseconds follow the seconds as a three-digit fraction unless they are 0.
void AppendDate(DateEncoded inDate, const DTFormat& inFormat, String& ioText);
void AppendTime(TimeEncoded inTime, const DTFormat& inFormat, String& ioText);
void AppendDateTime(DateTimeEncoded inDateTime, const DTFormat& inFormat, String& ioText);

/// The room that the writers below need for any encoded value, a damaged one too: the bits of a date hold a
/// year of at most seven digits, a month and a day of two, and those of a time two digits for each part but
/// the milliseconds, which hold five.
inline constexpr int kDateTimeTextRoom = 32;
/// Write what those append at outUnits, which has room for kDateTimeTextRoom units, and answer the end of
/// what they wrote.
char16_t* WriteDate(DateEncoded inDate, const DTFormat& inFormat, char16_t* outUnits);
char16_t* WriteTime(TimeEncoded inTime, const DTFormat& inFormat, char16_t* outUnits);
char16_t* WriteDateTime(DateTimeEncoded inDateTime, const DTFormat& inFormat, char16_t* outUnits);

/// Each parser reads a date, a time, or a date and a time, and keeps the half that it is asked for; a missing
/// half is 0, and so is an empty text. Seconds may be left out. A date that begins with four digits is read
/// year first under every format. Other text is refused with xValueError: ERR_..._VALUE_NOT_MATCH_FORMAT,
/// or ERR_..._VALUE_HAVE_WRONG_NUMBERS for a day or a time that does not exist.
DateEncoded ParseDate(std::u16string_view inText, const DTFormat& inFormat);
TimeEncoded ParseTime(std::u16string_view inText, const DTFormat& inFormat);
DateTimeEncoded ParseDateTime(std::u16string_view inText, const DTFormat& inFormat);

/// ParseDateTime without the exception.
std::optional<DateTimeEncoded> TryParseDateTime(std::u16string_view inText, const DTFormat& inFormat);

}  // namespace ork
