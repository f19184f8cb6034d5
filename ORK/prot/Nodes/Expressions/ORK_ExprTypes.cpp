/*
 * Relates the types of stored values to the coarser types that expressions compute in, and picks
 * the type in which two operands are compared. ExprTypeOf and ValueTypeOf map in opposite
 * directions, but not as inverses: integers of any width become kInt, which comes back as kLLong.
 * CommonExprType only chooses a type, while the functions after it turn texts and encoded dates or
 * times into the form wanted.
 */
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"

#include <array>

#include "ZShared/DateTime/DateTime.h"
#include "ZShared/Strings/NumberText.h"
#include "ZShared/Strings/String.h"

namespace ork {
namespace {

using enum EExprType;

struct TypeFacts {
    std::u16string_view name;
    EValueType valueType;
};

/// By EExprType.
constexpr std::array<TypeFacts, 12> kTypeFacts{{
    {u"NULL", EValueType::kLLong},
    {u"INT", EValueType::kLLong},
    {u"DOUBLE", EValueType::kDouble},
    {u"STRING", EValueType::kText},
    {u"DATETIME", EValueType::kDateTime},
    {u"DATE", EValueType::kDate},
    {u"TIME", EValueType::kTime},
    {u"POINTER", EValueType::kLLong},
    {u"", EValueType::kLLong},
    {u"MONEY", EValueType::kMoney},
    {u"ARRAY", EValueType::kArray},
    {u"", EValueType::kVariant},
}};

bool BeginsWithTrue(std::u16string_view inText) {
    // The test of the first letter spares most texts the case-blind comparison. Only the beginning
    // counts, so "Trueish" passes and " true" does not.
    return !inText.empty() && (inText[0] == u't' || inText[0] == u'T') && CaseStartWith(inText, u"true");
}

/// What a date, a time or a date-time has in common with another type.
EExprType CommonWithTemporal(EExprType inTemporal, EExprType inOther) {
    // Two values of the same temporal type compare as their encoded numbers, and a plain number is
    // compared with that encoding too.
    if (inOther == inTemporal || inOther == kInt || IsReal(inOther)) {
        return kInt;
    }
    // DATE with TIME, or DATE with a text, meets in kDateTime; an enumeration has nothing in
    // common with a temporal type.
    return inOther == kEnum ? kNull : kDateTime;
}

}  // namespace

EExprType ExprTypeOf(EValueType inType) {
    // Tested before the category, so that these types give kNull whatever category they belong to.
    if (IsBlobType(inType) || inType == EValueType::kJSON || inType == EValueType::kJSONB) {
        return kNull;
    }
    switch (GetTypeCategory(inType)) {
        case EValueCategory::kSigned:
        case EValueCategory::kUnsigned:
        case EValueCategory::kEnum: return kInt;
        case EValueCategory::kFloat: return kDouble;
        case EValueCategory::kMoney: return kMoney;
        case EValueCategory::kString:
        case EValueCategory::kBinary: return kString;
        case EValueCategory::kDate: return kDate;
        case EValueCategory::kTime: return kTime;
        case EValueCategory::kDateTime: return kDateTime;
        case EValueCategory::kVariant: return kVariant;
        case EValueCategory::kArray: return kArray;
        default: return kNull;
    }
}

EValueType ValueTypeOf(EExprType inType) {
    // The index is not checked, so the table needs a row for each enumerator, in the enumeration's
    // order.
    return kTypeFacts[static_cast<std::size_t>(inType)].valueType;
}

std::u16string_view ExprTypeName(EExprType inType) {
    return kTypeFacts[static_cast<std::size_t>(inType)].name;
}

EExprType CommonExprType(EExprType inLeft, EExprType inRight) {
    const auto either = [&](EExprType inType) { return inLeft == inType || inRight == inType; };
    // The order of the tests from here on decides the result: each one may assume that the types
    // handled above it are gone.
    if (either(kNull) || either(kPointer) || either(kVariant)) {
        return kNull;
    }
    if (either(kArray)) {
        return inLeft == inRight ? kArray : kNull;
    }
    if (IsTemporal(inLeft) || IsTemporal(inRight)) {
        return IsTemporal(inLeft) ? CommonWithTemporal(inLeft, inRight) : CommonWithTemporal(inRight, inLeft);
    }
    if (either(kMoney)) {
        return kMoney;
    }
    if (either(kString)) {
        // A text and a number meet as doubles, so "12" against the integer 12 compares 12.0 with
        // 12.0; against an enumeration the text yields to kEnum.
        return inLeft == inRight ? kString : either(kEnum) ? kEnum : kDouble;
    }
    return either(kDouble) ? kDouble : kInt;
}

std::int64_t TextToInteger(std::u16string_view inText) {
    return BeginsWithTrue(inText) ? 1 : ParseLeadingLLong(inText);
}

double TextToDouble(std::u16string_view inText) {
    return BeginsWithTrue(inText) ? 1 : ParseLeadingDouble(inText);
}

std::int64_t ConvertTemporal(std::int64_t inEncoded, EExprType inFrom, EExprType inTo) {
    DateTimeEncoded whole = inEncoded;
    // A source that is not temporal is taken as encoded in the target type: an INT converted to
    // kDate is read as an encoded date.
    const EExprType from = IsTemporal(inFrom) ? inFrom : inTo;
    // Everything is first brought to a full date-time, from which the target's part is then taken.
    // DATE to TIME thus gives the zero time set here.
    if (from == kDate) {
        whole = EncodeDateTime(static_cast<DateEncoded>(inEncoded), 0);
    } else if (from == kTime) {
        whole = TimeOf(inEncoded);
    }
    if (inTo == kDate) {
        return DateOf(whole);
    }
    return inTo == kTime ? TimeOf(whole) : whole;
}

}  // namespace ork
