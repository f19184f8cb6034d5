/*
 * Turns the arguments of the date functions into whole moments and supplies their part names and
 * week rule. CheckDateArg vets an argument's type on resolving, and ReadDateTimeArg then reads it
 * for each record: temporal values go straight to CompleteMoment, texts through ReadTextArg and
 * ParseMoment. Parsed constant texts and the week rule are kept in the node until Reset.
 */
#include "ORK/prot/Nodes/Functions/DateTime/ORK_ENode_Func_DateTime.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ZShared/DateTime/DateTimeParts.h"
#include "ZShared/DateTime/DateTimeText.h"

namespace ork {
namespace {

/// By EDatePart.
constexpr std::array<std::u16string_view, 10> kDatePartNames = {
    u"second", u"minute", u"hour", u"day", u"weekday", u"dayofyear", u"week", u"quarter", u"month", u"year"};

constexpr DateEncoded kDefaultDate = EncodeDate({1900, 1, 1});

/// A valid date and time at the start of a text that may go on with anything.
Moment ParseLeniently(std::u16string_view inText, const DTFormat& inFormat) {
    // Cuts the text to the longest date-time, so a long tail costs nothing. Both parsers get the
    // same start of the text, and both results must be present and within limits.
    const std::u16string_view text = inText.substr(0, kMaxDateTimeTextLength);
    const auto date = ParseDateText(text, inFormat);
    const auto time = ParseTimeText(text, inFormat);
    if (!date || !time || !CheckDateValueLimits(*date) || !CheckTimeValueLimits(*time)) {
        return std::nullopt;
    }
    return EncodeDateTime(*date, *time);
}

/// A text that a column would take means what it would mean there.
Moment ParseMoment(std::u16string_view inText, const DTFormat& inFormat) {
    if (Trimmed(inText).empty()) {
        return std::nullopt;
    }
    // The strict parser goes first; the lenient one sees only what it refuses, so it cannot change
    // the meaning of a text that is already valid.
    Moment moment = TryParseDateTime(inText, inFormat);
    if (!moment) {
        moment = ParseLeniently(inText, inFormat);
    }
    return moment ? Moment(CompleteMoment(*moment, EExprType::kDateTime)) : std::nullopt;
}

}  // namespace

std::optional<EDatePart> ParseDatePart(std::u16string_view inName) {
    const auto found = std::ranges::find(kDatePartNames, inName);
    if (found == kDatePartNames.end()) {
        return std::nullopt;
    }
    // The position in kDatePartNames is the enum value, so the two must keep the same order: "day"
    // is at index 3, which is kDay.
    return static_cast<EDatePart>(found - kDatePartNames.begin());
}

DateTimeEncoded CompleteMoment(std::int64_t inEncoded, EExprType inType) {
    const DateTimeEncoded moment = ConvertTemporal(inEncoded, inType, EExprType::kDateTime);
    // Only the empty date word is no date: the year 0, the one before the year 1, has days of its own.
    return DateOf(moment) == 0 ? EncodeDateTime(kDefaultDate, TimeOf(moment)) : moment;
}

template <class Result>
void ENode_Func_DateTime<Result>::Reset() {
    // What is cached depends on the settings and on the constants of one execution, so it must not
    // reach the next.
    Result::Reset();
    mParsedTexts = {};
    mWeekRule.reset();
}

template <class Result>
void ENode_Func_DateTime<Result>::CheckDateArg(std::size_t inIndex) const {
    const ENode& argument = this->Arg(inIndex);
    // A field is judged by the type of its column, any other expression by the type of its result.
    const bool isText = argument.get_Kind() == EExprKind::kField
                            ? argument.get_ValueType() == EValueType::kString
                            : argument.get_Type() == EExprType::kString;
    if (!isText && !IsTemporal(argument.get_Type())) {
        RefuseArg(inIndex);
    }
}

template <class Result>
Moment ENode_Func_DateTime<Result>::ReadDateTimeArg(std::size_t inIndex, RecID inRecID) {
    ENode& argument = this->Arg(inIndex);
    const EExprType type = argument.get_Type();
    if (!IsTemporal(type)) {
        return ReadTextArg(inIndex, inRecID);
    }
    const auto encoded = argument.TryLLong(inRecID);
    return encoded ? Moment(CompleteMoment(*encoded, type)) : std::nullopt;
}

template <class Result>
Moment ENode_Func_DateTime<Result>::ReadTextArg(std::size_t inIndex, RecID inRecID) {
    // There are two slots, so inIndex must be 0 or 1.
    std::optional<ParsedText>& parsed = mParsedTexts[inIndex];
    if (parsed && parsed->isConstant) {
        return parsed->moment;
    }
    ENode& argument = this->Arg(inIndex);
    const auto text = argument.TryString(inRecID);
    const Moment moment = text ? ParseMoment(*text, *this->get_DateTimeSettings()) : std::nullopt;
    // The first record fills the slot. If the argument is not constant, the stored moment is never
    // reused and each record is parsed anew.
    if (!parsed) {
        parsed = ParsedText{argument.get_IsConstant(), moment};
    }
    return moment;
}

template <class Result>
EDatePart ENode_Func_DateTime<Result>::GetLiteralPart(std::size_t inIndex) const {
    const auto* literal = dynamic_cast<const ENode_Str*>(&this->Arg(inIndex));
    const auto part = literal ? ParseDatePart(literal->get_Text()) : std::nullopt;
    if (!part) {
        RefuseArg(inIndex);
    }
    return *part;
}

template <class Result>
const WeekRule& ENode_Func_DateTime<Result>::get_WeekRule() {
    if (!mWeekRule) {
        // Built on first use; only the first day comes from the settings, 1 for Monday or 0 for
        // Sunday.
        mWeekRule = WeekRule{.firstDay = this->get_DateTimeSettings()->weekStartsOnMonday ? 1 : 0};
    }
    return *mWeekRule;
}

template <class Result>
void ENode_Func_DateTime<Result>::RefuseArg(std::size_t inIndex) const {
    this->ThrowWrongArgument(ToString(inIndex + 1));
}

// The member bodies are visible only here, and the header declares these two instantiations
// extern, so another Result needs a line in both places.
template class ENode_Func_DateTime<ENode_Func_Int>;
template class ENode_Func_DateTime<ENode_Func_String>;

}  // namespace ork
