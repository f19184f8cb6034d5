#pragma once

#include <array>

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"
#include "ZShared/DateTime/Calendar.h"

namespace ork {

/// A date with a time of day, or none for NULL.
using Moment = std::optional<DateTimeEncoded>;

/// The units that the date functions are told by name.
enum class EDatePart { kSecond, kMinute, kHour, kDay, kWeekDay, kDayOfYear, kWeek, kQuarter, kMonth, kYear };

/// Only the whole name in lower case is known.
std::optional<EDatePart> ParseDatePart(std::u16string_view inName);

/// An encoded date, time or date-time as a whole moment: without a date it lies on 1900-01-01, and without a
/// time at midnight.
DateTimeEncoded CompleteMoment(std::int64_t inEncoded, EExprType inType);

constexpr FunctionDescriptor DescribeDateFunction(std::string_view inName, std::uint32_t inArgCount,
                                                  std::string_view inParams, std::string_view inHelp) {
    return {inName, EFuncCategory::kDateTime, inArgCount, inArgCount, inParams, inHelp};
}

/// Base of the functions whose first or second argument is a date, a time, a date-time or a text that holds
/// one. Result is ENode_Func_Int or ENode_Func_String. Arguments are indexed from 0.
template <class Result = ENode_Func_Int>
class ENode_Func_DateTime : public Result {
public:
    using Result::Result;

    void Reset() override;

protected:
    /// Throws unless the argument can hold a date or a time. Of the text columns only STRING can.
    void CheckDateArg(std::size_t inIndex) const;

    /// Evaluates the argument once and completes it. A text that is no valid date or time gives none.
    Moment ReadDateTimeArg(std::size_t inIndex, RecID inRecID);

    /// The part that the argument names; throws unless it is a text literal that names one.
    EDatePart GetLiteralPart(std::size_t inIndex) const;

    /// The weeks of the date and time settings.
    const WeekRule& get_WeekRule();

    [[noreturn]] void RefuseArg(std::size_t inIndex) const;

private:
    /// What is known of a text argument during one execution.
    struct ParsedText {
        bool isConstant;
        Moment moment;
    };

    Moment ReadTextArg(std::size_t inIndex, RecID inRecID);

    std::array<std::optional<ParsedText>, 2> mParsedTexts;
    std::optional<WeekRule> mWeekRule;
};

extern template class ENode_Func_DateTime<ENode_Func_Int>;
extern template class ENode_Func_DateTime<ENode_Func_String>;

}  // namespace ork
