#pragma once

#include <cstdint>
#include <optional>

#include "ZShared/DateTime/DateTime.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

enum class EFormat : std::uint32_t {
    kNumberFormat = 1,
    kCurrencyFormat = 2,
    kPercentageFormat = 3,
    kScientificFormat = 4,
    kDateFormat = 5,  ///< Refused: a date needs one of the styles below.
    kRuleBasedFormat_SpellOut = 6,
    kRuleBasedFormat_Ordinal = 7,
    kRuleBasedFormat_Duration = 8,
    kRuleBasedFormat_Pattern = 9,
    kDateFormatFull = 10,
    kDateFormatLong = 11,
    kDateFormatMedium = 12,
    kDateFormatShort = 13,
    kDateFormat_Pattern = 14,
};

/// The kind that a keyword names, case aside. The keywords are the enumerators' names.
std::optional<EFormat> String2Format(std::u16string_view inKeyword);

/// Writes numbers, or dates and times, as a locale does. Used by one thread at a time.
/// A value of the other sort, and any failure of ICU, is ERR_QUILLFERN_FORMAT_ERROR.
class I_ValueFormater : public Interface<I_ValueFormater, 2209> {
public:
    /// An empty pattern is none; without a locale the calling thread's system locale is used.
    virtual void Init(const String* inPattern, EFormat inKind, const String* inLocale) = 0;

    virtual String FormatInt64(std::int64_t inNumber) = 0;
    virtual String FormatDouble(double inNumber) = 0;
    virtual String FormatDate(DateEncoded inDate) = 0;
    /// The time is placed on 1970-01-01.
    virtual String FormatTime(TimeEncoded inTime) = 0;
    virtual String FormatDateTime(DateTimeEncoded inDateTime) = 0;
};

smart_ptr<I_ValueFormater> CreateValueFormater(const String* inPattern, EFormat inKind,
                                               const String* inLocale);

}  // namespace ork
